#pragma once
// The sales order window: one order's header, customer and address, kind
// (delivery or pick-up), expected payment form and change, notes, the item
// grid with its footers, the totals summary and, for finished or cancelled
// orders, the payments received, the change handed back and the
// cancellation.
//
// Inputs and results travel through the pv_* variables below: the caller
// sets them, calls load_dados_pedven, shows the window modally and reads
// them afterwards (abre_pedven does all of it).
//
// Money is kept in whole cents. The one value the window derives by
// division, an item's unit price shown as final total / quantity, is
// rounded with arredonda exactly as the grid has always shown it.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class PosPrinter;
class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTimer;
class QToolButton;

// One order item as the window keeps it until the order is stored.
struct dados_itens {
    int id_pedven_prodserv_l = 0;  // PEDVEN_PRODSERV.ID_PEDVEN_PRODSERV_L; 0 while not stored
    int id_prodserv = 0;
    QString nm_prodserv_s;         // the product's short name
    int64_t qt_venda = 0;          // whole units, 1 or more
    int64_t vl_unitario = 0;       // cents
    int64_t vl_total = 0;          // qt_venda x vl_unitario, cents
    int64_t vl_desconto = 0;       // cents
    int64_t vl_total_final = 0;    // vl_total - vl_desconto, cents
    bool excluido = false;         // removed by the clerk: not shown or counted; storing deletes its row
};

// One payment received, as the receipts panel lists it.
struct dados_arrrec {
    QString ds_formapagto;
    int64_t vl_pagto = 0;          // cents
};

// The unit price the grid shows for an item: final total / quantity,
// rounded to 2 decimals by arredonda (ties to even), in cents.
int64_t valor_unitario_exibido(const dados_itens& item);

class TfPedVen;

// ---- interface values -------------------------------------------------------
extern TfPedVen* fPedVen;          // the window, while its caller holds it
extern int pv_id_pedven;           // ID_PEDVEN_L; 0 for a new order until it is first stored
extern int pv_id_clifor;           // the order's customer
extern int pv_id_tabpreco;         // price table for new items; load_dados_pedven replaces it
                                   // with the table of the customer's class
extern int pv_tp_frete;            // 0 delivery, 1 pick-up
extern int pv_op_status;           // 1 active, 0 cancelled (new order: 1)
extern int pv_op_status_atend;     // 1 open, 3 finished or cancelled (new order: 1)
extern bool pv_alterou;            // the order's rows were written while the window was open
extern bool pv_fechou;             // the order was finished or cancelled while the window was open
extern bool pv_desatualizado;      // a command was refused: another station changed the order since
                                   // this window read it, so the caller's list is older than the order
extern bool pv_carregou;           // the window has loaded; the change buttons act only then
extern int64_t pv_vl_troco_para;   // amount the customer pays with (cents), 0 when no change is needed
extern int64_t pv_vl_troco;        // pv_vl_troco_para minus the order total (cents)
extern QString pv_ds_erro;         // text of the last error of a store
// The order's row as this window last read or wrote it. A store, finish or
// cancel writes only over this version in this status; otherwise another
// station got there first and this window's write is refused.
struct versao_pedven {
    // DT_UPDATE as the database's own text of it, which keeps the column's
    // whole precision (a QDateTime would drop what is finer than a
    // millisecond, and the version would never match again); empty for a
    // NULL and for a new order.
    QString dt_update;
    int op_status = 1;
    int op_status_atend = 1;
    // Still open: the board's pending orders.
    bool pendente() const { return op_status == 1 && (op_status_atend == 0 || op_status_atend == 1); }
};
extern versao_pedven pv_versao;

inline constexpr const char* MSG_VENDA_ALTERADA =
    "Esta venda foi alterada em outra estação. Feche a venda e abra-a de novo para ver o que foi gravado.";
// Refuses a write that found the order changed at another station since it
// was read: marks the caller's list stale (pv_desatualizado) and raises
// MSG_VENDA_ALTERADA.
[[noreturn]] void recusa_venda_alterada();

class TfPedVen : public QDialog {
    Q_OBJECT
public:
    explicit TfPedVen(QWidget* dono = nullptr);
    ~TfPedVen() override;

    // Fills the window from the pv_* values: customer, price table, address,
    // then a new order or the stored one (header, items, receipts, finish
    // date), the kind, the read-only rule and, for a cancelled order, the
    // cancellation panel 200 ms later. A stored order's status and kind are
    // those of its row (pv_op_status, pv_op_status_atend and pv_tp_frete
    // take them), whatever the caller set; an order found pending shows as
    // open (pv_op_status_atend 1). Run it again to reload the window from
    // the database (after cancelling). A database error propagates; the
    // connection is closed either way.
    void load_dados_pedven();
    // Rebuilds the grid, its footers and the change from ar_itens, makes
    // the row of the given product current, then refresha_resumo.
    void refresha_itens(int id_prodserv);
    void refresha_resumo();

    // Stores the order shown: its header, the _LPK copy of a new order's
    // id, new and changed items and the deletion of removed ones, all in
    // one transaction, each order row marked for upload (OP_CHANGED_L 1,
    // new DT_UPDATE). True on success: pv_id_pedven is the order's
    // ID_PEDVEN_L, every item not removed has its id_pedven_prodserv_l (a
    // removed item whose row was deleted has 0 again), st_ID
    // shows the number, a new order offers the cancel command, and the
    // connection is closed. False on any failure: nothing of this store
    // stays in the database, pv_id_pedven and the items' ids are as they
    // were, pv_ds_erro holds the error text and the window keeps everything
    // the clerk typed. Shows nothing itself and does not set pv_alterou.
    bool gravou_venda();

    // Finished or cancelled: nothing of the order can be changed here.
    bool somente_leitura() const;
    // The message line: text, colour and weight; hidden again by Timer1.
    void mostra_msg(const QString& texto, const QColor& cor, bool negrito);
    // Order total as the footer shows it, in cents (0 without items).
    int64_t total_pedido() const;
    // Grid row of the current item, counting the title row as 0 (so the
    // first item is row 1); 0 when no item row is current.
    int linha_atual() const;

    // ---- state shared with finishing and printing -------------------------
    QDateTime dthr_pedven;             // moment a new order was opened; stored by its first store
    std::vector<dados_itens> ar_itens; // items in load/add order; removed ones stay, marked
    std::vector<int> ar_linhas;        // grid row r + 1 shows ar_itens[ar_linhas[r]]
    QString ds_endereco;               // the customer's address as loaded into lbl_DS_ENDERECO
    std::unique_ptr<PosPrinter> impressora;  // the receipt printer, made and freed with the window

    // ---- controls ----------------------------------------------------------
    QMenuBar* menu_principal = nullptr;
    QMenu* mnu_arq = nullptr;
    QAction* mnu_arq_print = nullptr;
    QAction* mnu_arq_fin = nullptr;
    QAction* N2 = nullptr;
    QAction* mnu_arq_cancel = nullptr;
    QAction* N1 = nullptr;
    QAction* mnu_arq_quit = nullptr;

    QScrollArea* sb1 = nullptr;
    QLabel* st_ID = nullptr;
    QLabel* lbl_DT_EMISSAO = nullptr;
    QLabel* lbl_DT_FINALIZACAO = nullptr;
    QLabel* lbl_ID_CLIFOR = nullptr;
    QLabel* st_NM_CLIFOR = nullptr;
    QLabel* lbl_DS_ENDERECO = nullptr;
    QFrame* Panel8 = nullptr;
    QRadioButton* rb_TP_FRETE_ENT = nullptr;
    QRadioButton* rb_TP_FRETE_RET = nullptr;
    QFrame* Panel7 = nullptr;
    QComboBox* cb_DS_FORMA_PAGTO = nullptr;
    QRadioButton* rb_troco_no = nullptr;
    QRadioButton* rb_troco_yes = nullptr;
    QLabel* lbl_troco_para = nullptr;
    QLabel* lbl_troco = nullptr;
    QPlainTextEdit* ed_DS_OBSERVACOES = nullptr;

    QLineEdit* ed_inc = nullptr;
    QPushButton* ed_inc_botao = nullptr;  // the "Incluir" button of ed_inc
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QTableWidget* sg1 = nullptr;
    QFrame* Panel9 = nullptr;
    // The main panel (item entry, grid and footers) and the bottom bar:
    // hidden while the sale is being finished.
    QFrame* Panel2 = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* st_qt_totalll = nullptr;
    QLabel* st_vl_totalll = nullptr;

    QFrame* pnResumo = nullptr;
    QFrame* pn_res_row1 = nullptr;
    QFrame* pn_res_row2 = nullptr;
    QFrame* pn_res_row3 = nullptr;
    QLabel* lbl_res_vl_total = nullptr;
    QLabel* lbl_res_vl_desc = nullptr;
    QLabel* lbl_res_vl_total_final = nullptr;
    QFrame* pnRecebtos = nullptr;
    QFrame* pn_res_recebido = nullptr;
    QLabel* st_caption_rec_total = nullptr;
    QLabel* lbl_res_vl_rec_total = nullptr;
    QFrame* pn_res_troco = nullptr;
    QLabel* lbl_res_vl_troco = nullptr;
    QFrame* pn_cancel = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lbl_canceladopor = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lbl_motcanc = nullptr;

    QFrame* pn_btn_print = nullptr;
    QPushButton* btn_Print = nullptr;
    QFrame* pn_btn_conf = nullptr;
    QPushButton* btn_Finalizar = nullptr;
    QFrame* pn_btns_okcancel = nullptr;
    QPushButton* btn_Gravar = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* lbl_msg = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* tmr_load_cancel = nullptr;

public slots:
    // The change question (both change radio buttons).
    void rb_troco_noClick();
    // The cancellation details, once, 200 ms after a cancelled order loaded.
    void tmr_load_cancelTimer();
    void btn_AjudaClick();
    void Timer1Timer();

    // Adds the product whose bar code or words are typed in ed_inc.
    void ed_incButtonClick();
    // Opens the item dialog for the current grid row (double-click,
    // Ctrl+Enter).
    void sg1DblClick();
    // Removes the current item after a question (Delete in the grid).
    void remove_item_atual();

    // Stores the order and closes the window, or shows why it could not.
    void btn_GravarClick();
    void btn_closeClick();
    // Cancels the stored order with a reason, then reloads it read-only.
    void mnu_arq_cancelClick();

    // Finishing a sale with its payments: F8, "Finali&zar venda".
    void mnu_arq_finClick();
    // Printing the comanda: Ctrl+P, "Im&primir".
    void mnu_arq_printClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;            // Esc closes
    bool eventFilter(QObject* alvo, QEvent* e) override;  // Enter in ed_inc; keys of sg1

private:
    // The left panel and the window as wide as their texts need, never
    // narrower than the layout's 446 and 853 pixels.
    void ajusta_largura();
    // Places the payment and change lines so that each amount shows whole.
    void arruma_recebimentos();
    QWidget* esquerda_ = nullptr;
    int extra_grade_ = 0;

    // A change button was switched since the last time the change
    // question ran or the window loaded.
    bool troco_trocou_ = false;

    void calcula_troco();
    void monta_recebimentos(const std::vector<dados_arrrec>& pagamentos, int64_t recebido, int64_t troco);
    void apaga_rotulos_recebimentos();
};

// What the main window learns from one order window.
struct resultado_pedven {
    bool alterou = false;   // pv_alterou: the order's rows were written
    bool fechou = false;    // pv_fechou: finished or cancelled in the window
    int tp_frete = 0;       // kind selected when the window closed: 0 delivery, 1 pick-up
    int id_pedven = 0;      // pv_id_pedven afterwards (a new order's number once stored)
    // Asked to open as pending, the stored order was found finished or
    // cancelled (by another station since the caller read it): the window
    // was not shown, and `lida` is the order as found.
    bool nao_pendente = false;
    versao_pedven lida;
    // The stored order was found in another status or kind than the caller
    // gave, or one of the window's commands was refused because another
    // station changed the order while it was open (pv_desatualizado): the
    // caller's list is older than the order and wants reading again.
    bool desatualizado = false;
};

// Opens one order for the main window: a new order (id_pedven 0, with the
// customer and price table from the customer search; op_status and
// op_status_atend 1) or a stored one (from a tile or the grid, with the
// order's values as that list read them; the window shows the status and
// kind the order has now, and the price table of the customer's class).
// Creates the window with `dono` as owner, sets its caption ("NOVA VENDA"
// or "VENDA Nº 000123") and the pv_* inputs, clears pv_alterou, pv_fechou
// and pv_desatualizado, loads it, shows it modally through mensagens::mostra_modal and
// frees it. A stored order asked for as pending (op_status 1,
// op_status_atend 1) that is no longer pending is not shown (nao_pendente).
// A database error while loading propagates (run it inside
// mensagens::protegido).
resultado_pedven abre_pedven(QWidget* dono, int id_pedven, int id_clifor, int id_tabpreco, int tp_frete,
                             int op_status, int op_status_atend);
