#pragma once
// A database of the benchmarks' own on the Firebird server the tests use.
#include <QString>
#include <QUuid>
#include <cstdio>
#include <cstdlib>

#include "support/servidor_firebird.h"

// The server the tests use (started for the run when none is named); a
// benchmark without it ends.
inline const ServidorFirebird& servidor_do_bench() {
    const ServidorFirebird& servidor = servidor_firebird();
    if (!servidor.ok()) {
        std::fprintf(stderr, "no Firebird server: %s\n", servidor.erro.toLocal8Bit().constData());
        std::exit(1);
    }
    return servidor;
}

// A new database from the project's schema in the server's folder; its path
// on the server. A benchmark without it ends, having nothing to measure.
inline QString cria_banco_no_servidor(const ServidorFirebird& servidor) {
    const QString remoto = servidor.pasta + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    const QString erro = cria_banco_servidor(remoto);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toLocal8Bit().constData());
        std::exit(1);
    }
    return remoto;
}
