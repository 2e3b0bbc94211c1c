#pragma once
// Which address of the database server takes the connection, found before
// the client library attaches to it, and the bound on the library's own
// connect to that address.
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/u_sonda.h"

// The server the settings' HostDB names: "host", "host/port", "[ipv6]" or
// "[ipv6]/port" (the port a number or a service name; 3050 when none). Finds
// the address of it that takes a TCP connection now. The name is looked up
// at every call, so a server whose name was pointed at another machine is
// followed at the next attach; `lembrado` (the address the last attach went
// through) is tried first while the name still gives it, and never when it
// does not. The addresses then race as primeiro_que_aceita says. The look-up
// and the attempts end by `prazo`. Nothing when no address took it, with the
// failure in the client library's words in `erro`.
std::optional<EnderecoTcp> endereco_que_aceita(const QString& host_db, const std::optional<EnderecoTcp>& lembrado,
                                               std::chrono::steady_clock::time_point prazo, QString& erro);

// While one lives on a thread, a TCP connect made on that thread is given up
// at `prazo` (failing as for a server out of reach, ETIMEDOUT), instead of
// waiting for the system's retries, over two minutes; and each connection so
// made gets `espera_respostas` from the moment the server took it for every
// answer the attach waits for: past that it is shut down, so the client
// library's wait on it ends as for a connection lost, and termina() says so.
// The data module holds one while the client library attaches to the
// address it has just found: a server whose process hangs, whose queue of
// connections is full or whose machine went off since that check would
// otherwise drop the library's own connect, and one that answers and then
// falls silent (its engine hung, its machine gone right after answering)
// would hold the library's wait for its next answer without end. A connect
// that is taken and a server that answers go on at once, and when it ends
// nothing of it stays on the connection: a statement or a lock wait of the
// attached connection waits as long as it waits.
class PrazoConexaoTcp {
public:
    PrazoConexaoTcp(std::chrono::steady_clock::time_point prazo, std::chrono::milliseconds espera_respostas);
    ~PrazoConexaoTcp();
    PrazoConexaoTcp(const PrazoConexaoTcp&) = delete;
    PrazoConexaoTcp& operator=(const PrazoConexaoTcp&) = delete;

    // Ends the watch on the connections made so far: none is shut down after
    // it returns. Whether one was shut down at its bound for the answers.
    bool termina();

    struct Vigilancia;

private:
    std::optional<std::chrono::steady_clock::time_point> anterior_;
    Vigilancia* vigilancia_anterior_;
    std::unique_ptr<Vigilancia> vigilancia_;
};

// The host of the connection string that attaches through `e`:
// "192.168.0.10/3050", "[2001:db8::10]/3050".
QString host_conexao(const EnderecoTcp& e);
