#include "shell/u_janelas.h"

#include <QWidget>

JanelaDesabilitada::JanelaDesabilitada(QWidget* janela) : janela_(janela) {
    if (!janela_) return;
    foco_ = janela_->window()->focusWidget();
    janela_->setEnabled(false);
}

JanelaDesabilitada::~JanelaDesabilitada() {
    if (!janela_) return;
    janela_->setEnabled(true);
    if (foco_) foco_->setFocus(Qt::OtherFocusReason);
}
