/*
 * Keeps a list of panels (text, width, centred, owner-drawn) and paints them left to right, each
 * ending in a separator line. Ordinary panels show their text elided to fit; owner-drawn panels
 * are handed to ao_desenhar. retangulo and painel_em derive positions by summing widths in the
 * same order paint does, so they match what is drawn. A double click is emitted with its point,
 * which painel_em can map to a panel.
 */
#include "shell/u_barrastatus.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

TBarraStatus::TBarraStatus(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusBar1");
    // Layout widths; 5 and 6 are painted by the window.
    paineis_ = {
        {QString(), 115, true, false}, {QString(), 115, true, false}, {QString(), 115, true, false},
        {QString(), 115, true, false}, {QString(), 115, true, false}, {QString(), 200, true, true},
        {QString(), 55, false, true},  {QString(), 200, true, false}, {QString(), 50, false, false},
    };
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::gray);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TBarraStatus::define_texto(int i, const QString& t) {
    // at() throws std::out_of_range for a bad index instead of writing past the vector.
    paineis_.at(i).texto = t;
    update();
}

void TBarraStatus::define_largura(int i, int largura) {
    // A negative width becomes 0, which hides the panel: paint skips it and painel_em never
    // returns it.
    paineis_.at(i).largura = largura < 0 ? 0 : largura;
    update();
}

int TBarraStatus::largura_texto(const QString& t) const { return fontMetrics().horizontalAdvance(t); }

QRect TBarraStatus::retangulo(int i) const {
    int x = 0;
    // Zero-width panels add nothing to x; at(i) rejects an index at or past the end.
    for (int k = 0; k < i; ++k) x += paineis_[k].largura;
    return QRect(x, 0, paineis_.at(i).largura, height());
}

int TBarraStatus::painel_em(int x) const {
    const int n = quantidade();
    // With the nine initial widths, x=200 gives 1 (115 < 200 ≤ 230). x=5000 gives 7, the last
    // nonzero panel before the last one.
    if (n <= 1) return 0;
    int soma = 0;
    int achado = -1;
    for (int i = 0; i < n - 1; ++i) {
        soma += paineis_[i].largura;
        if (paineis_[i].largura > 0 && x <= soma) return i;
        if (paineis_[i].largura > 0) achado = i;
    }
    return achado < 0 ? 0 : achado;
}

QSize TBarraStatus::sizeHint() const { return QSize(600, fontMetrics().height() + 8); }

void TBarraStatus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = 0;
    for (int i = 0; i < quantidade(); ++i) {
        const auto& pn = paineis_[i];
        // A zero-width panel gets no separator and moves x by nothing.
        if (pn.largura <= 0) continue;
        const QRect r(x, 0, pn.largura, height());
        x += pn.largura;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.right(), r.top() + 2, r.right(), r.bottom() - 2);
        if (pn.do_dono) {
            if (ao_desenhar) {
                p.save();
                // The inset keeps the callback off the separator at r.right(), and save/restore
                // stops its pen or clip changes from reaching the next panel.
                ao_desenhar(p, i, r.adjusted(1, 1, -2, -1));
                p.restore();
            }
            continue;
        }
        p.setPen(palette().color(QPalette::WindowText));
        // 4 pixels of margin on each side; the text is elided with a trailing ellipsis to that
        // inner width.
        const QRect rt = r.adjusted(4, 0, -4, 0);
        p.drawText(rt, Qt::AlignVCenter | (pn.centrado ? Qt::AlignHCenter : Qt::AlignLeft),
                   fontMetrics().elidedText(pn.texto, Qt::ElideRight, rt.width()));
    }
}

void TBarraStatus::mouseDoubleClickEvent(QMouseEvent* e) {
    emit duplo_clique(e->position().toPoint());
    // Passed on to the base class so its default double-click handling still runs.
    QWidget::mouseDoubleClickEvent(e);
}
