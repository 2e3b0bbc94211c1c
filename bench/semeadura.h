#pragma once
// What the benchmarks share to build their databases.
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "shell/u_dm.h"

// Runs one seeding statement on the data module's connection; a seed that
// fails ends the benchmark, whose figures would mean nothing.
inline void executa(const QString& texto) {
    QSqlQuery q(dm->Conn());
    if (!q.exec(texto)) {
        std::fprintf(stderr, "seed failed: %s\n", q.lastError().text().toLocal8Bit().constData());
        std::exit(1);
    }
}
