#include "shell/u_visual.h"

#include <QCoreApplication>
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
