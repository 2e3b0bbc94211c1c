#pragma once
// A Firebird server on loopback for the tests where stations share one
// database through it, as the stations of a shop do.
//
// ZIRMO_FB_HOST ("host" or "host/port"), ZIRMO_FB_SENHA (the administrator's
// password) and ZIRMO_FB_PASTA (a folder, on the server's machine, for the
// test databases) name a server that is already running. Without them the
// first call starts a private one (scripts/fbserver.sh) in a temporary folder,
// on a free loopback port, with a password of its own; it ends with the test
// process, also when that process dies.
#include <QString>

struct ServidorFirebird {
    QString host;   // as the settings file's HostDB: "127.0.0.1/port"
    QString senha;  // the administrator's password, as the settings file's PassDB
    QString pasta;  // where the test databases go
    QString erro;   // why there is no server; empty when there is one
    // Started by this process: the tests may stop it and start it again.
    bool proprio = false;
    bool ok() const { return erro.isEmpty(); }
};

const ServidorFirebird& servidor_firebird();

// Creates `arquivo` (a path in servidor_firebird().pasta) from the project's
// schema, through the server. The error text; empty when it worked.
QString cria_banco_servidor(const QString& arquivo);

// Why a test that must stop and restart the server skips on one that is not
// this process's own.
inline constexpr const char* SEM_SERVIDOR_PROPRIO =
    "stops and restarts the Firebird server, and ZIRMO_FB_HOST names one these tests did not start";

// The private server going away and coming back on the same port, for the
// tests of a lost server. False when the server is not this process's own.
bool para_servidor_firebird();
bool inicia_servidor_firebird();

// The private server's process stopped, as a server that hangs (its port
// still open, the system queuing connections that nobody takes), or let go
// on again. False when the server is not this process's own.
bool suspende_servidor_firebird(bool suspenso);
