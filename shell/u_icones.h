#pragma once
// The program's own pictures, compiled in as resources.
#include <QIcon>
#include <QPixmap>
#include <QString>

// Window, menu and grid icons by their index in the general 16-pixel list
// (128 pick-up, 132 delivery, 135 awaiting upload, 136 uploaded, ...). An
// index without a picture gives an empty icon.
QIcon icone_geral_16(int indice);
// The 32-pixel pictures of the top tool bar (same indexes).
QIcon icone_geral_32(int indice);
// A picture of the resources by its path (":/..."); empty when missing.
QPixmap imagem_recurso(const QString& caminho);
