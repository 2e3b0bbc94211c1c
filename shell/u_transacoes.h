#pragma once
// The parameters every database transaction of the program starts with.
#include <QString>

// How long a statement waits for a row that another station's transaction
// holds before it fails (seconds).
inline constexpr int SEGUNDOS_ESPERA_BLOQUEIO = 5;

// How long opening the connection to a server waits for the server to take
// it (seconds): a server machine that is off behind a router, or a firewall
// that drops the attempt, never answers it, and the system would wait over
// two minutes.
inline constexpr int SEGUNDOS_ESPERA_ACEITE = 10;

// How long opening the connection then waits for the server's answers
// (seconds, from the moment the server took the connection): a server that
// takes the connection and never answers, or answers and then falls silent
// (stopped, hung), gives the clerk its message after this time instead of
// freezing the station.
inline constexpr int SEGUNDOS_ESPERA_CONEXAO = 10;

// Shown ahead of the database's own text when a row was held by another
// station.
inline constexpr const char* MSG_REGISTRO_EM_USO =
    "Registro em uso por outra estação; tente novamente em instantes.";

// What a database message says about a row another transaction wrote.
enum class conflito_linha {
    nenhum,
    // Still held by a transaction that is open: a write that did not wait
    // met it, or the wait for it ran out as a lock time-out.
    presa,
    // Met after waiting for it: the server gives the same words for a row
    // another transaction changed and committed during the wait and for one
    // it held the whole wait, so only running the work again without waiting
    // tells them apart (Tdm::com_conflito_conferido). A key another
    // transaction inserted is met the same way.
    a_conferir,
};
// `transacao_sem_espera`: the message came from a transaction that did not
// wait for locks, where every conflict is a row still held.
conflito_linha classifica_conflito(const QString& texto_banco, bool transacao_sem_espera);

// While one lives on a thread, the transactions the program starts on that
// thread do not wait for a row another transaction holds: the write fails at
// once. Only the work run again after a conflict uses it.
class SemEsperaBloqueio {
public:
    SemEsperaBloqueio();
    ~SemEsperaBloqueio();
    SemEsperaBloqueio(const SemEsperaBloqueio&) = delete;
    SemEsperaBloqueio& operator=(const SemEsperaBloqueio&) = delete;

private:
    bool anterior_;
};
// Whether a SemEsperaBloqueio lives on this thread.
bool sem_espera_bloqueio();

// Shown ahead of the database's own text when the server did not answer,
// when the connection to it was lost, and when it could not be reached.
inline constexpr const char* MSG_SERVIDOR_NAO_RESPONDE = "O servidor do banco de dados não está respondendo.";
inline constexpr const char* MSG_CONEXAO_PERDIDA = "A conexão com o servidor do banco de dados foi perdida.";
inline constexpr const char* MSG_SERVIDOR_INACESSIVEL = "Não foi possível conectar ao servidor do banco de dados.";

// The sentence that says what failed when a database message tells of the
// server not answering, lost or out of reach; empty for any other message.
QString frase_falha_servidor(const QString& texto_banco);
