#pragma once
// The program's own version, as the about box, the version window and the
// synchronisation's requests show and send it.
#include <QString>

struct versao_programa {
    int maior = 0;
    int menor = 0;
    int release = 0;
};
// The first three numbers of the program's own version.
versao_programa versao_instalada();
// "%d.%d.%d"
QString texto_versao(const versao_programa& v);
// The 8-digit key: "00" major, "000" minor, "000" release (1.2.3 -> 01002003).
QString chave_versao(const versao_programa& v);
