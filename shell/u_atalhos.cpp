/*
 * Two event filters. FiltroAcelerador, installed on a button and on a second widget claiming the
 * same Alt+letter, turns Qt's ambiguous Shortcut event for that key into a click.
 * FiltroAtalhosJanela, one object shared by every child of a window, answers ShortcutOverride by
 * declining it when an enabled, visible action of the window owns the key. The shortcut then fires
 * instead of the field's own editing key. Each filter is parented to its button or window.
 */
#include "shell/u_atalhos.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcutEvent>
#include <QWidget>

namespace {

class FiltroAcelerador : public QObject {
public:
    // The QPointer turns null when the button is deleted, so a Shortcut event reaching the other
    // owner afterwards is passed on.
    FiltroAcelerador(QAbstractButton* botao) : QObject(botao), botao_(botao) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Shortcut || !botao_) return false;
        auto* se = static_cast<QShortcutEvent*>(e);
        // Qt calls the key ambiguous and would only move the focus; the
        // key is the button's while the clerk can see and use it.
        if (!se->isAmbiguous() || se->key() != botao_->shortcut()) return false;
        if (!botao_->isVisible() || !botao_->isEnabled()) return false;
        botao_->click();
        return true;
    }

private:
    QPointer<QAbstractButton> botao_;
};

class FiltroAtalhosJanela : public QObject {
public:
    FiltroAtalhosJanela(QWidget* janela) : QObject(janela), janela_(janela) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad modifier is dropped, so a key from the numeric keypad matches an action's
        // shortcut defined without it.
        const QKeySequence tecla(QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key())));
        // Actions are searched at each key press, so actions added after installation still count.
        const auto acoes = janela_->findChildren<QAction*>();
        for (QAction* a : acoes) {
            if (!a->isEnabled() || !a->isVisible()) continue;
            if (a->shortcuts().contains(tecla)) {
                // Declining the override hands the key to the shortcut.
                e->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* janela_;
};

}  // namespace

void acelerador_do_botao(QAbstractButton* botao, QWidget* outro_dono) {
    auto* filtro = new FiltroAcelerador(botao);
    botao->installEventFilter(filtro);
    outro_dono->installEventFilter(filtro);
}

void atalhos_da_janela_primeiro(QWidget* janela) {
    auto* filtro = new FiltroAtalhosJanela(janela);
    // One shared filter goes on each child present now; widgets created later are not filtered.
    for (QWidget* w : janela->findChildren<QWidget*>()) w->installEventFilter(filtro);
}
