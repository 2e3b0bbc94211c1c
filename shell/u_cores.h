#pragma once
// Colour texts as the web service and the grid give them ("#rrggbb").
#include <QChar>
#include <QColor>
#include <QString>

// A letter A-Z or a-z, a digit or "_".
bool eh_char_nome(QChar c);
// 0-9, A-F, a-f.
bool eh_digito_hex(QChar c);
// "#rrggbb" or "#rgb" (the "#" optional, the text cut at its first character
// that is not eh_char_nome) as a colour red + green*256 + blue*65536; the
// default when it does not parse. `tamanho` gets the length of the cut text.
int hex_para_cor(const QString& texto, int& tamanho, int padrao);
// A colour value of hex_para_cor as a QColor.
QColor cor_de_valor(int valor);
