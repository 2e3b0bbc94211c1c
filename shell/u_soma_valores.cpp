/*
 * Builds SQL that sums a money column in two parts, its whole millions and the rest, and turns the
 * two values read back into cents and text. Example: 2500000.75 splits into 2 and 500000.75; read
 * back as 2 and 50000075 cents, it gives 2·100000000 + 50000075 = 250000075 cents, shown as
 * "2.500.000,75".
 */
#include "shell/u_soma_valores.h"

#include "shell/u_dm.h"

#include <cmath>
#include <cstdio>

namespace {
// COALESCE gives 0 for an order with no items (the LEFT JOIN yields NULL). TRUNC cuts toward zero,
// so -2500000.75 splits into -2 and -500000.75, both with the same sign.
QString soma_milhoes(const QString& coluna) { return QStringLiteral("COALESCE(SUM(TRUNC(%1 / 1000000)),0)").arg(coluna); }
QString soma_resto(const QString& coluna) {
    return QStringLiteral("COALESCE(SUM(%1 - TRUNC(%1 / 1000000) * 1000000),0)").arg(coluna);
}
}  // namespace

QString sql_colunas_total(const QString& coluna) {
    return QStringLiteral("%1 AS VLTOTALMILHOES, %2 AS VLTOTALRESTO").arg(soma_milhoes(coluna), soma_resto(coluna));
}

QString sql_colunas_total_itens(const QString& id_pedven) {
    const QString coluna = QStringLiteral("PP.VL_TOTAL_FINAL");
    // The closing parenthesis belongs to `de`, which closes each of the two subselects over the
    // same items.
    const QString de = QStringLiteral(" FROM PEDVEN_PRODSERV PP WHERE PP.ID_PEDVEN_L = %1)").arg(id_pedven);
    return "(SELECT " + soma_milhoes(coluna) + de + " AS VLTOTALMILHOES, (SELECT " + soma_resto(coluna) + de +
           " AS VLTOTALRESTO";
}

// One million reais is 100000000 cents; llround removes any fraction the double picked up when
// read.
long double soma_centavos(double milhoes, int64_t resto_centavos) {
    return static_cast<long double>(std::llround(milhoes)) * 100000000.0L + static_cast<long double>(resto_centavos);
}

long double le_total_centavos(const TConsulta& q) {
    return soma_centavos(q.campo_double("VLTOTALMILHOES"), q.campo_centavos("VLTOTALRESTO"));
}

QString formata_soma_centavos(long double centavos, bool milhares) {
    // Whole numbers are exact in extended precision up to 2^64.
    char digitos[64];
    std::snprintf(digitos, sizeof digitos, "%.0Lf", std::fabs(centavos));
    // At least three digits, so 5 cents becomes "005" and then "0,05".
    const QString d = QString::fromLatin1(digitos).rightJustified(3, u'0');
    const QString reais = d.left(d.size() - 2);
    QString s;
    for (qsizetype i = 0; i < reais.size(); ++i) {
        // A dot before each group of three counted from the right: "1234567" becomes "1.234.567".
        if (milhares && i > 0 && (reais.size() - i) % 3 == 0) s += u'.';
        s += reais.at(i);
    }
    s += u',' + d.right(2);
    return centavos < 0 ? u'-' + s : s;
}
