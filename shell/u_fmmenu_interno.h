#pragma once
// Helpers shared by the main window's source files, and by nothing else.
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>
#include <stdexcept>

#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"

namespace janela_principal {

inline const char* const MSG_REFRESH_PADRAO = "F5 - Atualizar dados";

// Rounding of the layout formulas: to the nearest integer, ties to even.
inline int arred(double v) { return static_cast<int>(std::nearbyint(v)); }

// Restores the window's drawing and repaints it however a rebuild ends.
class DesenhoSuspenso {
public:
    explicit DesenhoSuspenso(QWidget* w) : w_(w), antes_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~DesenhoSuspenso() {
        w_->setUpdatesEnabled(antes_);
        w_->update();
    }
    DesenhoSuspenso(const DesenhoSuspenso&) = delete;
    DesenhoSuspenso& operator=(const DesenhoSuspenso&) = delete;

private:
    QWidget* w_;
    bool antes_;
};


inline void cursor_normal() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// USUARIO.DS_EMAIL holds at most 150 characters of the database's character
// set (WIN1252). A longer text, or one with a character outside that set, is
// no stored e-mail; bound as a parameter it would only make the database
// refuse the statement.
inline bool cabe_em_ds_email(const QString& s) {
    constexpr qsizetype TAM_DS_EMAIL = 150;
    return s.size() <= TAM_DS_EMAIL && cabe_em_win1252(s);
}

inline int texto_para_int(const QString& t, const char* o_que) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2)")
                                          .arg(t, QString::fromLatin1(o_que)).toStdString());
    return v;
}

inline QPixmap imagem(const QString& caminho) { return imagem_recurso(caminho); }

// Draws the grid's icons over the default drawing and gives each row its
// font colour, also on the highlighted row.
class DelegadoSg1 : public QStyledItemDelegate {
public:
    DelegadoSg1(TfMMenu* janela, QObject* parent) : QStyledItemDelegate(parent), janela_(janela) {}

protected:
    void initStyleOption(QStyleOptionViewItem* op, const QModelIndex& idx) const override {
        QStyledItemDelegate::initStyleOption(op, idx);
        const QColor c = janela_->sg1PrepareCanvas(idx.row());
        op->palette.setColor(QPalette::Text, c);
        op->palette.setColor(QPalette::HighlightedText, c);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& idx) const override {
        QStyledItemDelegate::paint(p, op, idx);
        janela_->sg1DrawCell(*p, op.rect, idx.row(), idx.column());
    }

private:
    TfMMenu* janela_;
};

}  // namespace janela_principal
