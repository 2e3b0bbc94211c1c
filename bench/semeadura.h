#pragma once
// What the benchmarks share to build their databases.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "shell/u_dm.h"

// Runs one seeding statement on the data module's connection; a seed that
// fails ends the benchmark, whose figures would mean nothing.
// A writable copy of the project's empty database at `destino`; a benchmark
// without it ends, having nothing to measure.
inline void copia_banco_modelo(const QString& destino) {
    if (!QFile::copy(QStringLiteral(ZIRMO_TEMPLATE_DB), destino)) {
        std::fprintf(stderr, "template database missing: %s\n", ZIRMO_TEMPLATE_DB);
        std::exit(1);
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
}

inline void executa(const QString& texto) {
    QSqlQuery q(dm->Conn());
    if (!q.exec(texto)) {
        std::fprintf(stderr, "seed failed: %s\n", q.lastError().text().toLocal8Bit().constData());
        std::exit(1);
    }
}
