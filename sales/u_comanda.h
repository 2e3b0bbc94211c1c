#pragma once
#include <QDateTime>
#include <optional>
// Finishing a sale: the finishing dialog that takes the payments and works
// out the change, and the write that stores the receipts and closes the
// order. All amounts are whole cents.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "sales/u_fpedven.h"

class QFrame;
class QLabel;
class QPushButton;
class TfPedVen;

// One payment as entered.
struct dadosReceb {
    int id_formapagto = 0;   // FORMAPAGTO 1..11; 0 in a position not in use
    QString nm_formapagto;   // the method's name as shown in the payment rows
    int64_t vl_pagto = 0;    // cents, always above zero
};

// Payments one sale can take.
inline constexpr int MAX_RECEBTOS = 31;

// Interface values: the caller sets the inputs before showing TfComanda and
// reads the results after it closes.
extern int64_t cm_vl_venda;      // total to receive
extern int64_t cm_vl_recebido;   // sum of the recorded payments
extern int64_t cm_vl_receber;    // still to receive; negative when more was received
extern int64_t cm_vl_troco;      // change to hand back, 0 unless more than the total came in
extern int cm_qt_recebtos;       // recorded payments
extern std::array<dadosReceb, MAX_RECEBTOS> cm_recebtos;  // positions 0..cm_qt_recebtos-1 in use
extern int cm_altura_base;       // window height without payment rows
extern int cm_top_linha;         // top of the first payment row inside the "Recebido" panel
extern bool cm_confirmou;        // the clerk finished

inline constexpr const char* MSG_LIMITE_RECEBTOS =
    "Esta venda já tem 31 pagamentos, o máximo permitido.\r"
    "Não é possível adicionar outro pagamento.";

class TfComanda : public QDialog {
    Q_OBJECT
public:
    explicit TfComanda(QWidget* owner);

    // Runs the add loop at the first activation only. The window calls it
    // when it is first shown; tests may call it directly.
    void FormActivate();
    void btn_ConfirmarClick();
    void btn_CloseClick();
    void btn_AddRecClick();
    // The add loop: one add-payment dialog per payment while something is due.
    void adiciona_recebimento();
    // Rebuilds the payment rows and the window's height.
    void refresha_recebimentos();
    // Every amount, caption and button shows its whole text.
    void encaixa_textos();

    // Fills the four amounts from the cm_ values.
    void mostra_valores();

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbl_vl_venda = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbl_vl_recebido = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lbl_vl_receber = nullptr;
    QFrame* Panel5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lbl_vl_troco = nullptr;
    QPushButton* btn_Confirmar = nullptr;
    QPushButton* btn_AddRec = nullptr;
    QPushButton* btn_Close = nullptr;
    QLabel* lbl_msg = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;  // FormKeyDown
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void posiciona_rodape();
};

extern TfComanda* fComanda;

// Sets the cm_ inputs for a new finishing of a sale of `vl_venda`.
void inicia_comanda(int64_t vl_venda);

// The recorded payments, in order of entry.
std::vector<dadosReceb> recebimentos_registrados();

// Shows the finishing dialog over `owner` for a sale of `vl_venda` (the
// order window's total), placed at the owner's Left + 5 and Top + 60.
// Returns cm_confirmou; the payments and the change are left in the cm_
// values.
bool executa_comanda(QWidget* owner, int64_t vl_venda);

// Stores the finish of order `id_pedven`: one receipt row per payment, the
// change row (type 1, method 1, negative) when `vl_troco` is not 0, each
// stamped with the unit's database id and its own id as _LPK, and the order
// marked finished and changed. All of it is one transaction: on any error
// nothing stays and the error is raised. The connection is closed in every
// case. The unit's database id is read first: a read that fails ends the
// finish with the database's error. With `lida`, the order is finished only
// while it is still that version in that status (as the window stored it);
// otherwise another station changed, finished or cancelled it first and
// MSG_VENDA_ALTERADA is raised.
void grava_finalizacao(int id_pedven, const std::vector<dadosReceb>& recebtos, int64_t vl_troco,
                       const std::optional<versao_pedven>& lida = std::nullopt);

// The order window's finishing command (F8): checks, stores the order, runs
// the finishing dialog, writes the receipts and closes the window.
void finaliza_pedven(TfPedVen* janela);
