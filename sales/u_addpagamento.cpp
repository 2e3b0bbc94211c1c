/*
 * Implements the payment dialog, whose results travel through the ap_ globals: the caller sets
 * them, the dialog changes them, and the caller reads them once it closes. The eleven-entry table
 * from metodos_pagamento drives both the button layout and the letter accelerators, and each
 * button's Tag is its index in that table. Clicking a method widens the form, moves the amount
 * panel beside that button and sets ap_campo_aberto to 1. From then on keys go through
 * digita_valor_pagamento, and Return, Confirmar or a double-click on the amount accepts. Key
 * events on the two focusable buttons are redirected to the form's own handler by the event
 * filter.
 */
#include "sales/u_addpagamento.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "shell/u_funcoes.h"
#include "shell/u_visual.h"

int ap_metodo = 0;
int64_t ap_valor = 0;
QString ap_digitos;
// Goes from 0 to 1 on the first method click and never back within one dialog, so each payment has
// one method.
int ap_campo_aberto = 0;
bool ap_confirmou = true;

TfAddPagamento* fAddPagamento = nullptr;

// Built once on the first call. Each entry's top is the y used for its letter label, its button
// and, once chosen, the amount panel; for example index 2 sits at 80.
const std::array<metodo_pagamento, QT_METODOS_PAGAMENTO>& metodos_pagamento() {
    static const std::array<metodo_pagamento, QT_METODOS_PAGAMENTO> m{{
        {"&Dinheiro", "D", 1, "Dinheiro", 17},
        {"&Pix", "P", 2, "PIX", 49},
        {"&Cartão Débito", "C", 3, "Cartão Débito", 80},
        {"Cartão Crédi&to à Vista", "T", 4, "Cartão Crédito à Vista", 112},
        {"Cartão Crédito Parc&elado", "E", 5, "Cartão Crédito Parcelado", 144},
        {"&Vale Refeição", "V", 6, "Vale Refeição", 176},
        {"C&heque", "H", 7, "Cheque", 208},
        {"Pra&zo", "Z", 8, "Prazo", 240},
        {"Perm&uta", "U", 9, "Permuta", 272},
        {"Corte&sia", "S", 10, "Cortesia", 304},
        {"&Outros", "O", 11, "Outros", 336},
    }};
    return m;
}

// Worked example: starting from empty digits, the keys 1, 2, 5 give "125", so valor is 125 cents;
// a Backspace then gives "12" and 12 cents. Because digitos starts empty, the first key replaces
// the proposed amount, and a 0 or a Backspace there sets valor to 0.
bool digita_valor_pagamento(QString& digitos, int64_t& valor, QChar tecla) {
    if (tecla >= u'0' && tecla <= u'9') {
        // Leading zeros add nothing to the amount; dropping them keeps the
        // digit limit for digits that count.
        if (digitos.isEmpty() && tecla == u'0') {
            valor = 0;
            return true;
        }
        // A tenth digit is refused and the amount stays as it was, so valor never exceeds
        // 999999999 cents.
        if (digitos.size() >= MAX_DIGITOS_VALOR) return false;
        digitos += tecla;
    } else if (tecla == QChar(u'\b')) {
        if (!digitos.isEmpty()) digitos.chop(1);
    } else {
        return false;
    }
    // At most nine digits reach toLongLong, so it cannot overflow; a Backspace down to empty gives
    // 0.
    valor = digitos.isEmpty() ? 0 : digitos.toLongLong();
    return true;
}

namespace {
QFont fonte_calibri(int pontos, bool negrito) {
    QFont f(QStringLiteral("Calibri"));
    f.setPointSize(pontos);
    f.setBold(negrito);
    return f;
}
}  // namespace

TfAddPagamento::TfAddPagamento(QWidget* owner) : QDialog(owner) {
    // FormCreate
    setObjectName(QStringLiteral("fAddPagamento"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // At width 250 the amount panel, placed at x 240, lies outside the visible form until a method
    // widens it.
    setFixedSize(250, 425);
    // Set here as well as by the caller, so within the dialog only btn_CloseClick turns it false.
    ap_confirmou = true;

    const auto& metodos = metodos_pagamento();
    for (int i = 0; i < QT_METODOS_PAGAMENTO; ++i) {
        const auto& m = metodos[static_cast<size_t>(i)];
        auto* l = new QLabel(QString::fromUtf8(m.letra), this);
        l->setObjectName(QStringLiteral("lbl_%1").arg(i));
        l->setFont(fonte_calibri(12, true));
        l->setStyleSheet(QStringLiteral("color: grey;"));
        l->setGeometry(32, m.top, 20, 28);
        lbl[static_cast<size_t>(i)] = l;

        auto* b = new QPushButton(QString::fromUtf8(m.caption), this);
        b->setObjectName(QStringLiteral("btn_%1").arg(i));
        // The Tag holds the table index that abre_campo_v2 reads back as ap_metodo.
        b->setProperty("Tag", i);
        // Method buttons take no focus and are not auto-default, so Return never clicks one; focus
        // stays on Confirmar or Cancelar.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setGeometry(56, m.top, 176, 28);
        // The lambda passes the button itself in place of the click's sender.
        connect(b, &QPushButton::clicked, this, [this, b] { abre_campo_v2(b); });
        btn[static_cast<size_t>(i)] = b;
    }

    pn_vl_recebido = new QFrame(this);
    pn_vl_recebido->setObjectName(QStringLiteral("pn_vl_recebido"));
    pn_vl_recebido->setAutoFillBackground(true);
    {
        QPalette p = pn_vl_recebido->palette();
        p.setColor(QPalette::Window, QColor(0x00, 0xA4, 0x52));  // $52A400
        pn_vl_recebido->setPalette(p);
    }
    pn_vl_recebido->setGeometry(240, 17, 168, 28);
    lbl_rs = new QLabel(QStringLiteral("R$"), pn_vl_recebido);
    lbl_rs->setObjectName(QStringLiteral("lbl_rs"));
    lbl_rs->setStyleSheet(QStringLiteral("color: white;"));
    lbl_rs->setFont(fonte_calibri(12, false));
    lbl_rs->setGeometry(6, 0, 24, 28);
    lbl_vl_recebido = new QLabel(pn_vl_recebido);
    lbl_vl_recebido->setObjectName(QStringLiteral("lbl_vl_recebido"));
    lbl_vl_recebido->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_vl_recebido->setStyleSheet(QStringLiteral("color: white;"));
    lbl_vl_recebido->setFont(fonte_calibri(14, true));
    lbl_vl_recebido->setGeometry(30, 0, 132, 28);
    pn_vl_recebido->hide();
    // A double-click on the amount confirms it.
    pn_vl_recebido->installEventFilter(this);
    lbl_rs->installEventFilter(this);
    lbl_vl_recebido->installEventFilter(this);

    btn_Confirmar = new QPushButton(QStringLiteral("Confirm&ar"), this);
    btn_Confirmar->setObjectName(QStringLiteral("btn_Confirmar"));
    btn_Confirmar->setGeometry(56, 380, 84, 30);
    btn_Confirmar->setDefault(true);
    btn_Confirmar->hide();
    connect(btn_Confirmar, &QPushButton::clicked, this, &TfAddPagamento::btn_ConfirmarClick);

    btn_Close = new QPushButton(QStringLiteral("Cancela&r"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Close->setAutoDefault(false);
    btn_Close->setGeometry(148, 380, 84, 30);
    connect(btn_Close, &QPushButton::clicked, this, &TfAddPagamento::btn_CloseClick);

    for (QPushButton* b : btn) encaixa_fonte(b);
    for (QPushButton* b : {btn_Confirmar, btn_Close}) encaixa_fonte(b);

    // Keyboard preview: keys reach the form before the focused button.
    btn_Confirmar->installEventFilter(this);
    btn_Close->installEventFilter(this);
}

void TfAddPagamento::mostra_valor() {
    lbl_vl_recebido->setText(formata_centavos(ap_valor));
    encaixa_fonte(lbl_vl_recebido);
}

void TfAddPagamento::abre_campo_v2(QPushButton* sender) {
    // Once a method is open, further method clicks are ignored, so the amount panel never jumps to
    // another row.
    if (ap_campo_aberto != 0 || sender == nullptr) return;
    ap_metodo = sender->property("Tag").toInt();
    // Widened to 425 so that the panel at x 240, with width 168, fits beside the buttons.
    setFixedWidth(425);
    pn_vl_recebido->move(240, metodos_pagamento()[static_cast<size_t>(ap_metodo)].top);
    mostra_valor();
    pn_vl_recebido->show();
    btn_Confirmar->show();
    btn_Confirmar->setFocus();
    ap_campo_aberto = 1;
}

void TfAddPagamento::FormKeyPress(QChar key) {
    // Escape is left to keyPressEvent, which cancels; before a method is chosen, no key reaches
    // the amount.
    if (key == QChar(0x1B) || ap_campo_aberto != 1) return;
    if (digita_valor_pagamento(ap_digitos, ap_valor, key)) mostra_valor();
}

void TfAddPagamento::btn_ConfirmarClick() { accept(); }

void TfAddPagamento::btn_CloseClick() {
    ap_confirmou = false;
    reject();
}

void TfAddPagamento::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Escape:
            btn_Close->click();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return does nothing before a method is chosen, so an amount cannot be confirmed
            // without a method.
            if (btn_Confirmar->isEnabled() && ap_campo_aberto == 1) btn_Confirmar->click();
            return;
        case Qt::Key_Backspace:
            // Backspace is passed on as '\b', the character on which digita_valor_pagamento
            // removes a digit.
            FormKeyPress(QChar(u'\b'));
            return;
        default:
            break;
    }
    const QString t = e->text();
    // Keys without a single character, such as function, arrow and modifier keys, get the dialog's
    // default handling.
    if (t.size() != 1) {
        QDialog::keyPressEvent(e);
        return;
    }
    if (ap_campo_aberto == 1) {
        // Digits type the amount; every other key is swallowed.
        FormKeyPress(t.at(0));
        return;
    }
    // While choosing, a method's letter works as its accelerator, as on a
    // dialog without edits.
    const QString letra = t.toUpper();
    const auto& metodos = metodos_pagamento();
    for (int i = 0; i < QT_METODOS_PAGAMENTO; ++i) {
        if (letra == QString::fromUtf8(metodos[static_cast<size_t>(i)].letra)) {
            if (btn[static_cast<size_t>(i)]->isEnabled()) btn[static_cast<size_t>(i)]->click();
            return;
        }
    }
    // R matches the accelerator of Cancelar. It is checked after the method letters, and no method
    // uses R.
    if (letra == QStringLiteral("R")) btn_Close->click();
}

bool TfAddPagamento::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick &&
        (obj == pn_vl_recebido || obj == lbl_rs || obj == lbl_vl_recebido)) {
        if (ap_campo_aberto == 1) btn_Confirmar->click();
        // A double-click on the panel is consumed even when no method is open.
        return true;
    }
    if (e->type() == QEvent::KeyPress && (obj == btn_Confirmar || obj == btn_Close)) {
        // Keys on the focused button are handled only by the form, so a Space on Confirmar or
        // Cancelar does not press it; Return and Escape become clicks in keyPressEvent.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QDialog::eventFilter(obj, e);
}
