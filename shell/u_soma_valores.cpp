#include "shell/u_soma_valores.h"

#include <cmath>
#include <cstdio>

QString sql_soma_milhoes(const QString& coluna) {
    return QStringLiteral("COALESCE(SUM(TRUNC(%1 / 1000000)),0)").arg(coluna);
}

QString sql_soma_resto(const QString& coluna) {
    return QStringLiteral("COALESCE(SUM(%1 - TRUNC(%1 / 1000000) * 1000000),0)").arg(coluna);
}

long double soma_centavos(double milhoes, int64_t resto_centavos) {
    return static_cast<long double>(std::llround(milhoes)) * 100000000.0L + static_cast<long double>(resto_centavos);
}

QString formata_soma_centavos(long double centavos, bool milhares) {
    // Whole numbers are exact in extended precision up to 2^64.
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%.0Lf", std::fabs(centavos));
    const QString d = QString::fromLatin1(digitos).rightJustified(3, u'0');
    const QString reais = d.left(d.size() - 2);
    QString s;
    for (qsizetype i = 0; i < reais.size(); ++i) {
        if (milhares && i > 0 && (reais.size() - i) % 3 == 0) s += u'.';
        s += reais.at(i);
    }
    s += u',' + d.right(2);
    return centavos < 0 ? u'-' + s : s;
}
