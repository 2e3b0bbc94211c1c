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

// How long opening the connection then waits for the server's answer
// (seconds): a server that takes the connection and never answers (stopped,
// hung) gives the clerk its message after this time instead of freezing the
// station.
inline constexpr int SEGUNDOS_ESPERA_CONEXAO = 10;

// Shown ahead of the database's own text when a row was held or changed by
// another station.
inline constexpr const char* MSG_REGISTRO_EM_USO =
    "Registro em uso por outra estação; tente novamente em instantes.";

// Whether a database message tells of a row held or changed by another
// transaction (a lock wait that timed out, an update conflict, a deadlock).
bool eh_conflito_bloqueio(const QString& texto_banco);
// Only the update conflict: the other transaction is over (committed), so
// the statement may run again at once; a lock time-out is not.
bool eh_conflito_atualizacao(const QString& texto_banco);

// Shown ahead of the database's own text when the server did not answer,
// when the connection to it was lost, and when it could not be reached.
inline constexpr const char* MSG_SERVIDOR_NAO_RESPONDE = "O servidor do banco de dados não está respondendo.";
inline constexpr const char* MSG_CONEXAO_PERDIDA = "A conexão com o servidor do banco de dados foi perdida.";
inline constexpr const char* MSG_SERVIDOR_INACESSIVEL = "Não foi possível conectar ao servidor do banco de dados.";

// The sentence that says what failed when a database message tells of the
// server not answering, lost or out of reach; empty for any other message.
QString frase_falha_servidor(const QString& texto_banco);
