/*
 * Measures, with each widget's font and style, the room a text needs against the room it has, and
 * returns a readable entry for each text that does not fit; an empty result means everything fits.
 * textos_cortados walks a window's labels, push and tool buttons and table widgets through the
 * per-widget checks, while controles_mal_postos checks named controls for presence, visibility,
 * bounds and overlap. Hidden widgets and empty texts are skipped. Only edit_cortado changes its
 * widget, moving the caret and then restoring it.
 */
#include "support/cabe_texto.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QStyle>
#include <QTableWidget>
#include <utility>
#include <vector>

namespace {

// The caption as drawn: a single "&" marks the accelerator and takes no room.
QString sem_acelerador(QString t) {
    // Example: "Save && &Quit" becomes "Save & Quit": doubled ampersands are parked as \x01 so
    // removing the single ones spares them, then turned back into one.
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QChar(u'&'));
    t.replace(QChar(u'\x01'), QChar(u'&'));
    return t;
}

QString nome(const QWidget* w) {
    // Falls back to the class name so unnamed widgets still get a label in the report.
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

}  // namespace

QString rotulo_cortado(const QLabel* l) {
    if (l->text().isEmpty() || !l->isVisible()) return {};
    const int m = l->margin();
    // The margin comes off every side; the indent is taken only from the left edge here.
    QRect r = l->contentsRect().adjusted(m, m, -m, -m);
    if (l->indent() > 0) r.adjust(l->indent(), 0, 0, 0);
    const QString t = sem_acelerador(l->text());
    // A plain text's line breaks start lines of their own, as the label
    // draws them.
    const int flags = static_cast<int>(l->alignment()) |
                      (l->wordWrap() ? Qt::TextWordWrap : t.contains(u'\n') ? 0 : Qt::TextSingleLine);
    const QRect precisa = l->fontMetrics().boundingRect(r, flags, t);
    // Both width and height must fit; a wrapped text that grows taller than the label counts as
    // cut.
    if (precisa.width() <= r.width() && precisa.height() <= r.height()) return {};
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(nome(l), l->text())
        .arg(precisa.width())
        .arg(precisa.height())
        .arg(r.width())
        .arg(r.height());
}

QString botao_cortado(const QAbstractButton* b) {
    if (b->text().isEmpty() || !b->isVisible()) return {};
    // The size the style asks for the caption, picture and margins.
    const int precisa = b->sizeHint().width();
    // Example: a sizeHint width of 90 against a width of 80 reports "needs 90, has 80".
    if (precisa <= b->width()) return {};
    return QStringLiteral("%1 \"%2\" needs %3, has %4").arg(nome(b), b->text()).arg(precisa).arg(b->width());
}

QString edit_cortado(QLineEdit* e) {
    const QString t = e->displayText();
    if (t.isEmpty() || !e->isVisible()) return {};
    // What the edit itself does: where the caret stands at the text's start
    // and at its end once painted. Scrolled text leaves them closer than
    // the text is wide.
    const int cursor = e->cursorPosition();
    const int sel_inicio = e->selectionStart();
    const int sel_tamanho = static_cast<int>(e->selectedText().size());
    // Each probe moves the caret and grabs the widget so the edit lays out and scrolls as when
    // painting; the caret rectangle's x is then read through the input method query.
    const auto x_do_cursor = [e](int pos) {
        e->setCursorPosition(pos);
        e->grab();
        return e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    const int x_inicio = x_do_cursor(0);
    const int x_fim = x_do_cursor(static_cast<int>(t.size()));
    // A selection is restored with setSelection, which also places the caret; otherwise only the
    // saved caret position returns.
    if (sel_inicio >= 0)
        e->setSelection(sel_inicio, sel_tamanho);
    else
        e->setCursorPosition(cursor);
    // Grabbing again repaints with the restored caret or selection.
    e->grab();

    // The room by the style's measures: inside the frame, the text margins
    // and the 2 pixels the edit keeps on each side; the caret after the text.
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->rect();
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    o.features = QStyleOptionFrame::None;
    const QRect dentro = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    const QMargins m = e->textMargins();
    // Example: contents 120 wide with no text margins leave 120 - 4 = 116 pixels.
    const int sala = dentro.width() - m.left() - m.right() - 2 * 2;
    const int largura = e->fontMetrics().horizontalAdvance(t);
    const int precisa = largura + e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e);
    // Both tests must pass, since the measure and the scrolling can each reveal a cut on their
    // own.
    if (precisa <= sala && x_fim - x_inicio >= largura) return {};
    return QStringLiteral("%1 \"%2\" needs %3, has %4%5")
        .arg(nome(e), t)
        .arg(precisa)
        .arg(sala)
        .arg(x_fim - x_inicio < largura ? QStringLiteral(" (scrolled)") : QString());
}

QStringList celulas_cortadas(const QTableWidget* t) {
    QStringList r;
    if (!t->isVisible()) return r;
    // The item view leaves this margin on both sides of a cell's text.
    const int margem = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    for (int c = 0; c < t->columnCount(); ++c) {
        if (t->isColumnHidden(c)) continue;
        const int largura = t->columnWidth(c);
        if (t->horizontalHeader()->isVisible()) {
            if (const QTableWidgetItem* h = t->horizontalHeaderItem(c)) {
                const QFontMetrics fm(t->horizontalHeader()->font());
                // Titles use the header's own font and the header margin on each side.
                const int precisa = fm.horizontalAdvance(h->text()) +
                                    2 * t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t);
                if (precisa > largura)
                    r << QStringLiteral("%1 title %2 \"%3\" needs %4, has %5")
                             .arg(nome(t))
                             .arg(c)
                             .arg(h->text())
                             .arg(precisa)
                             .arg(largura);
            }
        }
        for (int l = 0; l < t->rowCount(); ++l) {
            const QTableWidgetItem* i = t->item(l, c);
            if (!i || i->text().isEmpty()) continue;
            // An item's own font counts only when the item sets one; otherwise the table's font
            // applies.
            const QFontMetrics fm(i->data(Qt::FontRole).isValid() ? i->font() : t->font());
            const int precisa = fm.horizontalAdvance(i->text()) + 2 * margem;
            if (precisa > largura)
                r << QStringLiteral("%1 cell %2,%3 \"%4\" needs %5, has %6")
                         .arg(nome(t))
                         .arg(l)
                         .arg(c)
                         .arg(i->text())
                         .arg(precisa)
                         .arg(largura);
        }
    }
    return r;
}

QStringList textos_cortados(const QWidget* janela) {
    QStringList r;
    for (const QLabel* l : janela->findChildren<QLabel*>()) {
        const QString c = rotulo_cortado(l);
        if (!c.isEmpty()) r << c;
    }
    for (const QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
        // Radio buttons and check boxes size themselves to their text.
        if (!b->inherits("QPushButton") && !b->inherits("QToolButton")) continue;
        const QString c = botao_cortado(b);
        if (!c.isEmpty()) r << c;
    }
    for (const QTableWidget* t : janela->findChildren<QTableWidget*>()) r << celulas_cortadas(t);
    return r;
}

QStringList controles_mal_postos(const QWidget* janela, const QStringList& nomes) {
    QStringList r;
    std::vector<std::pair<QString, QRect>> lugares;
    for (const QString& n : nomes) {
        const QWidget* w = janela->findChild<QWidget*>(n);
        if (!w) {
            r << n + " missing";
            continue;
        }
        if (!w->isVisible()) {
            r << n + " hidden";
            continue;
        }
        // The control's rectangle in the window's coordinates, so controls in nested containers
        // compare on the same footing.
        const QRect lugar(w->mapTo(janela, QPoint(0, 0)), w->size());
        if (!janela->rect().contains(lugar)) r << n + " outside the window";
        // Each control is compared only with those before it in nomes, so an overlapping pair is
        // reported once, under the later name.
        for (const auto& [outro, o] : lugares)
            if (lugar.intersects(o)) r << n + " over " + outro;
        lugares.emplace_back(n, lugar);
    }
    return r;
}
