/*
 * Scoped guards note and give back the keyboard focus, or disable a window and enable it again,
 * and an event filter fits a window onto its screen each time it is shown. The QPointer members
 * let a guard end harmlessly when its widget has been destroyed in the meantime.
 */
#include "shell/u_janelas.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

FocoGuardado::FocoGuardado(QWidget* janela) {
    // Takes the focus field of the top-level window, which may be null; then the destructor does
    // nothing.
    if (janela) foco_ = janela->window()->focusWidget();
}

FocoGuardado::~FocoGuardado() {
    if (foco_) foco_->setFocus(Qt::OtherFocusReason);
}

JanelaDesabilitada::JanelaDesabilitada(QWidget* janela) : janela_(janela), foco_(janela) {
    if (janela_) janela_->setEnabled(false);
}

JanelaDesabilitada::~JanelaDesabilitada() {
    if (janela_) janela_->setEnabled(true);
}

namespace {

void encaixa_na_tela(QWidget* janela) {
    const QRect moldura = janela->frameGeometry();
    QScreen* tela = QGuiApplication::screenAt(moldura.center());
    if (!tela) tela = janela->screen();
    if (!tela) return;
    const QRect area = tela->availableGeometry();
    // What the desktop's frame adds around the window's own area.
    const QSize borda = moldura.size() - janela->size();

    // The size is capped to the area minus the frame and then raised to the minimum, so the
    // minimum wins when it is larger than the screen.
    const QSize tamanho = janela->size().boundedTo(area.size() - borda).expandedTo(janela->minimumSize());
    const QSize fora = tamanho + borda;
    // A frame larger than the area starts at its left or top edge.
    const QPoint canto(std::max(area.left(), std::min(moldura.left(), area.left() + area.width() - fora.width())),
                       std::max(area.top(), std::min(moldura.top(), area.top() + area.height() - fora.height())));
    if (tamanho != janela->size()) janela->resize(tamanho);
    if (canto != moldura.topLeft()) janela->move(canto);
}

class MantemNaTela : public QObject {
public:
    explicit MantemNaTela(QWidget* janela) : QObject(janela) { setObjectName(QStringLiteral("mantem_na_tela")); }
    bool eventFilter(QObject* alvo, QEvent* e) override {
        // Reacts only to Show events of the window it belongs to, and returns false so the event
        // still goes on to the window.
        if (e->type() == QEvent::Show && alvo == parent()) encaixa_na_tela(static_cast<QWidget*>(alvo));
        return false;
    }
};

}  // namespace

void mantem_na_tela(QWidget* janela) {
    // The object name marks the filter, so a second call on the same window installs nothing; the
    // filter is the window's child and goes away with it.
    if (!janela || janela->findChild<MantemNaTela*>(QStringLiteral("mantem_na_tela"), Qt::FindDirectChildrenOnly))
        return;
    janela->installEventFilter(new MantemNaTela(janela));
}
