#include "shell/u_visual.h"

#include <QFrame>
#include <QLabel>

void pinta_rotulo(QLabel* rotulo, const QColor& cor, bool negrito) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
    QFont f = rotulo->font();
    f.setBold(negrito);
    rotulo->setFont(f);
}

QFrame* painel_nomeado(const QString& nome, QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}
