#pragma once
// The add-payment dialog: the clerk picks one of the eleven payment methods
// and types the amount with implied cents. One dialog per payment, created
// by the finishing dialog's add loop.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

// A payment method as the dialog offers it: index = the button's tag.
struct metodo_pagamento {
    const char* caption;   // button caption, "&" before the accelerator
    const char* letra;     // the accelerator, also shown left of the button
    int id_formapagto;     // FORMAPAGTO row written with the payment
    const char* nome;      // name shown in the payment rows
    int top;               // Top of the button and of the amount panel beside it
};
inline constexpr int QT_METODOS_PAGAMENTO = 11;
const std::array<metodo_pagamento, QT_METODOS_PAGAMENTO>& metodos_pagamento();

// Interface values; the caller sets them before showing the dialog and reads
// them after it closes. Amounts are whole cents.
extern int ap_metodo;          // index 0..10 of the chosen method; kept between dialogs
extern int64_t ap_valor;       // proposed amount, then what the clerk typed
extern QString ap_digitos;     // digits typed so far, without leading zeros
extern int ap_campo_aberto;    // 1 once a method was chosen
extern bool ap_confirmou;      // false only when the dialog was cancelled

// Typed amounts stop growing at this many digits (9.999.999,99), so a
// payment, and the sum of all payments of a sale, stays far inside int64_t
// and the NUMERIC(15,2) columns.
inline constexpr int MAX_DIGITOS_VALOR = 9;

// One key of the amount keyboard: a digit is appended (implied cents), a
// Backspace removes the last digit, anything else changes nothing. Returns
// whether the amount changed.
bool digita_valor_pagamento(QString& digitos, int64_t& valor, QChar tecla);

class TfAddPagamento : public QDialog {
    Q_OBJECT
public:
    explicit TfAddPagamento(QWidget* owner);

    // The click of any method button.
    void abre_campo_v2(QPushButton* sender);
    void FormKeyPress(QChar key);
    void btn_ConfirmarClick();
    void btn_CloseClick();

    std::array<QPushButton*, QT_METODOS_PAGAMENTO> btn{};
    std::array<QLabel*, QT_METODOS_PAGAMENTO> lbl{};
    QFrame* pn_vl_recebido = nullptr;
    QLabel* lbl_rs = nullptr;
    QLabel* lbl_vl_recebido = nullptr;
    QPushButton* btn_Confirmar = nullptr;
    QPushButton* btn_Close = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void mostra_valor();
};

extern TfAddPagamento* fAddPagamento;
