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
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QChar(u'&'));
    t.replace(QChar(u'\x01'), QChar(u'&'));
    return t;
}
}  // namespace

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
    double pt = projeto.toDouble();
    if (pt <= 0) return;
    QFont f = w->font();
    f.setPointSizeF(pt);
    w->setFont(f);
    // Not placed yet: nothing to measure against.
    if (w->width() <= 0 || w->height() <= 0) return;
    while (!texto_cabe(w) && pt > 4.0) {
        pt -= 0.5;
        f.setPointSizeF(pt);
        w->setFont(f);
    }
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
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() == QEvent::Polish) {
            if (auto* l = qobject_cast<QLabel*>(alvo)) l->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};
}  // namespace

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
