/*
 * Qt widget helpers: a message label shown in a colour with a timer and a reserved height, a font
 * that shrinks until the text fits, the width a line edit needs, and application set-up (labels as
 * plain text, the Brazilian Portuguese locale and Qt's own translations). encaixa_fonte keeps the
 * widget's first point size in the property "pt_projeto" and starts from it on every call, so
 * after a resize the font can grow back.
 */
#include "shell/u_visual.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QStyle>
#include <QVariant>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTranslator>

#include <algorithm>

void pinta_rotulo(QLabel* rotulo, const QColor& cor, bool negrito) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
    QFont f = rotulo->font();
    f.setBold(negrito);
    rotulo->setFont(f);
}

// Stopping before starting makes each new message count its interval from now.
void mostra_linha_msg(QLabel* lbl_msg, QTimer& timer, const QString& texto, const QColor& cor, bool negrito) {
    lbl_msg->setText(texto);
    pinta_rotulo(lbl_msg, cor, negrito);
    lbl_msg->setVisible(true);
    timer.stop();
    timer.start();
}

void esconde_linha_msg(QLabel* lbl_msg, QTimer& timer) {
    timer.stop();
    lbl_msg->clear();
    lbl_msg->setVisible(false);
}

// Keeping the size while hidden stops the layout from moving when the message hides, and Ignored
// keeps long text from widening the window. The height uses a bold font, since messages may be
// bold: two lines when word wrap is on, plus 2 pixels.
void reserva_linha_msg(QLabel* lbl_msg) {
    QSizePolicy sp = lbl_msg->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    sp.setHorizontalPolicy(QSizePolicy::Ignored);
    lbl_msg->setSizePolicy(sp);
    QFont f = lbl_msg->font();
    f.setBold(true);
    const int linhas = lbl_msg->wordWrap() ? 2 : 1;
    lbl_msg->setMinimumHeight(std::max(lbl_msg->minimumHeight(), QFontMetrics(f).lineSpacing() * linhas + 2));
}

namespace {
// The caption as drawn: a single "&" marks the accelerator and takes no room.
QString sem_acelerador(QString t) {
    // "&&" is parked as \x01 so that removing single "&" leaves it alone: "Sa&&ve &Now" becomes
    // "Sa&ve Now".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QChar(u'&'));
    t.replace(QChar(u'\x01'), QChar(u'&'));
    return t;
}
}  // namespace

// A label is measured inside its contents rect less margin and indent, using its alignment and
// wrapping. A button is measured by its size hint, and any other widget counts as fitting.
bool texto_cabe(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty()) return true;
        const int m = l->margin();
        QRect r = l->contentsRect().adjusted(m, m, -m, -m);
        if (l->indent() > 0) r.adjust(l->indent(), 0, 0, 0);
        const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
        const QRect precisa = l->fontMetrics().boundingRect(r, flags, sem_acelerador(l->text()));
        return precisa.width() <= r.width() && precisa.height() <= r.height();
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // The style's own size for the caption, picture and margins.
        return b->text().isEmpty() || b->sizeHint().width() <= b->width();
    }
    return true;
}

void encaixa_fonte(QWidget* w) {
    QVariant projeto = w->property("pt_projeto");
    if (!projeto.isValid()) {
        projeto = w->font().pointSizeF();
        w->setProperty("pt_projeto", projeto);
    }
    // Any size that is not positive (a pixel-sized font, for one) leaves the font as it is.
    double pt = projeto.toDouble();
    if (pt <= 0) return;
    QFont f = w->font();
    f.setPointSizeF(pt);
    w->setFont(f);
    // Not placed yet: nothing to measure against.
    if (w->width() <= 0 || w->height() <= 0) return;
    // Steps of half a point down to a floor of 4: a 10-point text that never fits stops at 4.0
    // after 12 steps.
    while (!texto_cabe(w) && pt > 4.0) {
        pt -= 0.5;
        f.setPointSizeF(pt);
        w->setFont(f);
    }
}

// The frame's share is the width of a 1000-pixel frame option less the style's contents rect
// inside it. The text's advance, the cursor, 2·2 pixels and the text margins are added to it.
int largura_edit_para(const QLineEdit* e, const QString& texto) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = QRect(0, 0, 1000, std::max(e->height(), 23));
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    o.midLineWidth = 0;
    o.state |= QStyle::State_Sunken;
    o.features = QStyleOptionFrame::None;
    const int moldura = o.rect.width() - e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width();
    const QMargins m = e->textMargins();
    const int cursor = e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e);
    return e->fontMetrics().horizontalAdvance(texto) + cursor + 2 * 2 + m.left() + m.right() + moldura;
}

// Every digit becomes this font's widest one, so a width measured from the model fits any digits
// of the same count; on a tie the lower digit stays.
QString com_digito_mais_largo(const QString& modelo, const QFontMetrics& fm) {
    QChar largo(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(largo)) largo = QChar(d);
    QString r = modelo;
    for (QChar& c : r)
        if (c >= u'0' && c <= u'9') c = largo;
    return r;
}

QColor cor_borda_inativa() { return QGuiApplication::palette().color(QPalette::Inactive, QPalette::Window); }

QFrame* painel_nomeado(const QString& nome, QWidget* pai) {
    auto* f = new QFrame(pai);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

namespace {
class FiltroRotulos : public QObject {
public:
    using QObject::QObject;
    // Forces plain text at polish time, so label text that looks like rich text shows as typed;
    // returning false lets the event go on.
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() == QEvent::Polish) {
            if (auto* l = qobject_cast<QLabel*>(alvo)) l->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};
}  // namespace

// A second call with the same application installs nothing more.
void rotulos_sem_marcacao() {
    static QObject* instalado = nullptr;
    auto* app = QCoreApplication::instance();
    if (!app || (instalado && instalado->parent() == app)) return;
    instalado = new FiltroRotulos(app);
    app->installEventFilter(instalado);
}

void prepara_aplicacao() {
    rotulos_sem_marcacao();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Looks in Qt's translations folder for a file built from the "qtbase" prefix, the "_" separator
// and the locale. With no application, or when no file loads, it returns null and installs
// nothing. The translator's parent is the application.
QTranslator* traducoes_qt_ptbr() {
    auto* app = QCoreApplication::instance();
    if (!app) return nullptr;
    auto* t = new QTranslator(app);
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return nullptr;
    }
    QCoreApplication::installTranslator(t);
    return t;
}
