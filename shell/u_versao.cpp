/*
 * Parses the build's dotted version text into three numbers; a missing or non-numeric part becomes
 * 0.
 */
#include "shell/u_versao.h"

#include <QStringList>

versao_programa versao_instalada() {
    const QStringList p = QStringLiteral(ZIRMO_VERSAO_TEXTO).split('.');
    versao_programa v;
    v.maior = p.value(0).toInt();
    v.menor = p.value(1).toInt();
    v.release = p.value(2).toInt();
    return v;
}

QString texto_versao(const versao_programa& v) {
    return QStringLiteral("%1.%2.%3").arg(v.maior).arg(v.menor).arg(v.release);
}

// Widths are minimums: a minor of 1000 lengthens the key past eight digits.
QString chave_versao(const versao_programa& v) {
    return QStringLiteral("%1%2%3")
        .arg(v.maior, 2, 10, QChar('0'))
        .arg(v.menor, 3, 10, QChar('0'))
        .arg(v.release, 3, 10, QChar('0'));
}
