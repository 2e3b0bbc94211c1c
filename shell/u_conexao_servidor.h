#pragma once
// Which address of the database server takes the connection, found before
// the client library attaches to it.
#include <QString>
#include <optional>

#include "platform/u_sonda.h"

// The server the settings' HostDB names: "host", "host/port", "[ipv6]" or
// "[ipv6]/port" (the port a number or a service name; 3050 when none). Finds
// the address of it that takes a TCP connection now: `lembrado` (the address
// the last attach went through) alone first, when there is one, for half the
// bound at most; when it does not take the connection, the name is looked up
// afresh and its addresses race as primeiro_que_aceita says. The look-up and
// the attempts share SEGUNDOS_ESPERA_ACEITE seconds. Nothing when no address
// took it, with the failure in the client library's words in `erro`.
std::optional<EnderecoTcp> endereco_que_aceita(const QString& host_db, const std::optional<EnderecoTcp>& lembrado,
                                               QString& erro);

// The host of the connection string that attaches through `e`:
// "192.168.0.10/3050", "[2001:db8::10]/3050".
QString host_conexao(const EnderecoTcp& e);
