/*
 * Turns a colour text of three or six hex digits, with an optional "#", into one integer holding
 * red in the low byte, green in the next and blue above, and turns that integer back into a
 * QColor. hex_para_cor cuts the text at its first character that is not a letter, digit or "_",
 * and gives the caller's default for any other length or a non-hex digit.
 */
#include "shell/u_cores.h"

bool eh_char_nome(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool eh_digito_hex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

int hex_para_cor(const QString& texto, int& tamanho, int padrao) {
    tamanho = 0;
    QString s = texto;
    if (s.startsWith(u'#')) s.remove(0, 1);
    if (s.isEmpty()) return padrao;
    int n = 0;
    while (n < s.size() && eh_char_nome(s.at(n))) ++n;
    s = s.left(n);
    tamanho = static_cast<int>(s.size());
    if (tamanho != 3 && tamanho != 6) return padrao;
    for (const QChar c : s)
        if (!eh_digito_hex(c)) return padrao;
    // Each digit is doubled, so "a1f" becomes "aa11ff".
    if (tamanho == 3) s = QString(s[0]) + s[0] + s[1] + s[1] + s[2] + s[2];
    const int r = s.mid(0, 2).toInt(nullptr, 16);
    const int g = s.mid(2, 2).toInt(nullptr, 16);
    const int b = s.mid(4, 2).toInt(nullptr, 16);
    // For example, "ff8000" gives 255 + 128*256 = 33023.
    return r + g * 256 + b * 65536;
}

QColor cor_de_valor(int valor) { return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF); }
