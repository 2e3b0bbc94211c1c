#include "shell/u_icones.h"

#include <QFile>

// The pictures are compiled into the static library; a static library's
// resources must be registered by hand before the first use.
static void registra_recursos() {
    static const bool feito = [] {
        Q_INIT_RESOURCE(icones);
        return true;
    }();
    (void)feito;
}

QIcon icone_geral_16(int indice) {
    registra_recursos();
    const QString c = QStringLiteral(":/icones/16/%1.png").arg(indice);
    return QFile::exists(c) ? QIcon(c) : QIcon();
}

QIcon icone_geral_32(int indice) {
    registra_recursos();
    const QString c = QStringLiteral(":/icones/32/%1.png").arg(indice);
    return QFile::exists(c) ? QIcon(c) : QIcon();
}

QPixmap imagem_recurso(const QString& caminho) {
    registra_recursos();
    QPixmap p;
    if (QFile::exists(caminho)) p.load(caminho);
    return p;
}
