/*
 * Runs the sales-order window: it builds the dialog, reads an order, its customer, items, receipts
 * and cancellation from the local database, lets the clerk add, edit and remove items and choose
 * freight, payment form and change, and stores or cancels the order. abre_pedven sets the pv_
 * globals, calls load_dados_pedven and only then shows the window modally; the globals carry the
 * order's ids, statuses and flags between the window, the finishing and printing code it calls,
 * and the caller, who reads the result afterwards. Items live in ar_itens, where removed ones are
 * only marked, and ar_linhas maps each grid row to its item, so every item change ends in
 * refresha_itens, which rebuilds grid, footers, change, summary and width from them. Writes to a
 * stored order run in one transaction that succeeds only over the version held in pv_versao, which
 * is replaced after each successful store.
 */
#include "sales/u_fpedven.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/u_posprinter.h"
#include "sales/u_comanda.h"
#include "sales/u_fprodservsel.h"
#include "sales/u_imprime_comanda.h"
#include "sales/u_fpedvenitem.h"
#include "shell/u_atalhos.h"
#include "shell/u_dm.h"
#include "shell/u_janelas.h"
#include "shell/u_visual.h"
#include "shell/u_icones.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"

// Points at the window open now while abre_pedven runs; the destructor clears it only when it
// still points at the window being destroyed.
TfPedVen* fPedVen = nullptr;
// The order's local id; 0 means a new order, and gravou_venda puts the id its insert returned here
// on success and the previous value back on failure.
int pv_id_pedven = 0;
int pv_id_clifor = 0;
// Price table for item prices; load_dados_pedven replaces the caller's value with the table of the
// customer's class, or 0 when the customer and class are not found.
int pv_id_tabpreco = 0;
// Freight kind: 1 checks Retirada, 0 checks Entrega; any other value leaves the buttons as they
// were.
int pv_tp_frete = 0;
// 0 is what cancelling writes and makes the window read-only; the cancellation's update only
// matches an order whose status is 1.
int pv_op_status = 1;
// 1 is the open state in which items may be removed and no receipts show; 3 makes the window
// read-only and shows receipts and the finishing time; cancelling writes 3.
int pv_op_status_atend = 1;
// Set when the window stored or cancelled the order and handed back to the caller as r.alterou.
bool pv_alterou = false;
// Set by a cancellation and handed back as r.fechou.
bool pv_fechou = false;
// Set whenever a write found the order changed by another station, so that the caller reads its
// list again.
bool pv_desatualizado = false;
// False while the window is being built and loaded and while rb_troco_noClick runs, so that
// change-button clicks in those moments ask nothing.
bool pv_carregou = false;
// The amount in cents the customer will pay with; 0 when no change is asked.
int64_t pv_vl_troco_para = 0;
// The change in cents, pv_vl_troco_para minus the order total; negative when the amount does not
// cover the total.
int64_t pv_vl_troco = 0;
// The message of the last store that failed, shown on the message line by btn_GravarClick.
QString pv_ds_erro;
// The order's version (update time as text and both statuses) as this window last read or wrote
// it; the store's update and the cancellation match against it.
versao_pedven pv_versao;

namespace {

const QColor COR_ERRO(0xFF, 0x00, 0x00);
const QColor COR_NAVY(0x00, 0x00, 0x80);

// Creates a label inside pai; with a null name the label keeps an empty object name, so no
// findChild by name reaches it.
QLabel* rotulo(const char* nome, const QString& texto, QWidget* pai) {
    auto* l = new QLabel(texto, pai);
    if (nome) l->setObjectName(nome);
    return l;
}

// Pads to at least 6 digits with zeros: 42 gives "000042", while 1234567 stays whole at 7 digits.
QString zeros6(int64_t n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }
// An invalid date-time gives empty text instead of a malformed one.
QString data_hora_curta(const QDateTime& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

// A NULL quantity counts as 0; any other is rounded to the nearest whole unit, halves away from
// zero, so 2.5 becomes 3 and 2.4 becomes 2.
int64_t quantidade(const QVariant& v) { return v.isNull() ? 0 : std::llround(v.toDouble()); }

}  // namespace

// The unit price the grid shows comes from the final total, so a discount lowers it: a final total
// of 1000 cents over 3 units is 10.00 / 3 = 3.333…, which goes through arredonda with 2 and back
// to cents. Quantity 0 returns 0 instead of dividing by zero.
int64_t valor_unitario_exibido(const dados_itens& item) {
    if (item.qt_venda == 0) return 0;
    const long double unitario =
        arredonda(2, (static_cast<long double>(item.vl_total_final) / 100.0L) / static_cast<long double>(item.qt_venda));
    return centavos_de_valor(unitario);
}

// ---------------------------------------------------------------- FormCreate

TfPedVen::TfPedVen(QWidget* dono) : QDialog(dono), impressora(std::make_unique<PosPrinter>()) {
    setObjectName("fPedVen");
    // Title, system menu and close button only, so the window offers no minimize or maximize
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // ---- menu
    menu_principal = new QMenuBar(this);
    mnu_arq = menu_principal->addMenu("&Arquivo");
    mnu_arq->setObjectName("mnu_arq");
    // Builds one Arquivo action with its icon from icone_geral_16 and, when given, its shortcut;
    // the actions land in the menu in the order of the calls, around the separators added between
    // them.
    auto acao = [this](const char* nome, const QString& texto, const QKeySequence& atalho, int imagem) {
        auto* a = new QAction(icone_geral_16(imagem), texto, this);
        a->setObjectName(nome);
        if (!atalho.isEmpty()) a->setShortcut(atalho);
        mnu_arq->addAction(a);
        return a;
    };
    mnu_arq_print = acao("mnu_arq_print", "Im&primir", QKeySequence(Qt::CTRL | Qt::Key_P), 61);
    mnu_arq_fin = acao("mnu_arq_fin", "Finali&zar venda", QKeySequence(Qt::Key_F8), 16);
    N2 = mnu_arq->addSeparator();
    N2->setObjectName("N2");
    mnu_arq_cancel = acao("mnu_arq_cancel", "Cancelar venda", QKeySequence(Qt::CTRL | Qt::Key_X), 37);
    N1 = mnu_arq->addSeparator();
    N1->setObjectName("N1");
    // No shortcut here: the "ESC" in the text is only shown, and the Esc key itself closes through
    // keyPressEvent.
    mnu_arq_quit = acao("mnu_arq_quit", "Fecha&r          ESC", QKeySequence(), 94);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 4, 6, 4);
    raiz->setSpacing(4);
    // setMenuBar places the menu at the top of the window, above every row of the layout.
    raiz->setMenuBar(menu_principal);
    auto* corpo = new QHBoxLayout();
    corpo->setSpacing(6);
    // Stretch 1: the body takes all the height the bottom bar leaves.
    raiz->addLayout(corpo, 1);

    // ---- left: header, customer, kind, payment form, notes, summary,
    // receipts and cancellation, scrolled when many receipts make it tall
    sb1 = new QScrollArea(this);
    sb1->setObjectName("sb1");
    sb1->setFrameShape(QFrame::NoFrame);
    sb1->setWidgetResizable(true);
    // With no horizontal bar the left panel must fit the area's width, which ajusta_largura grows
    // when the panel needs more than 446.
    sb1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 446 is the least width; ajusta_largura may widen the area but never makes it narrower than
    // this.
    sb1->setFixedWidth(446);
    auto* esquerda = painel_nomeado("Panel1", sb1);
    // Kept so that eventFilter can follow the panel's layout requests and ajusta_largura its size
    // hint.
    esquerda_ = esquerda;
    sb1->setWidget(esquerda);
    auto* l_esq = new QVBoxLayout(esquerda);
    l_esq->setContentsMargins(0, 0, 4, 0);
    l_esq->setSpacing(4);
    corpo->addWidget(sb1);

    // The header (order, dates, customer); "Panel2" is the main panel on
    // the right, which finishing hides.
    auto* pn_cabecalho = painel_nomeado("pn_cabecalho", esquerda);
    auto* l_p2 = new QGridLayout(pn_cabecalho);
    l_p2->setContentsMargins(0, 0, 0, 0);
    l_p2->setHorizontalSpacing(6);
    l_p2->setVerticalSpacing(2);
    l_p2->addWidget(rotulo(nullptr, "Venda Nº:", pn_cabecalho), 0, 0);
    // The order number, zero-padded, empty for a new order; bold at 1.3 times the font's point
    // size.
    st_ID = rotulo("st_ID", QString(), pn_cabecalho);
    {
        QFont f = st_ID->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        st_ID->setFont(f);
    }
    l_p2->addWidget(st_ID, 0, 1);
    lbl_DT_EMISSAO = rotulo("lbl_DT_EMISSAO", QString(), pn_cabecalho);
    lbl_DT_EMISSAO->setToolTip(" Data e hora em que foi emitido o pedido ");
    // Column 2 stretches (setColumnStretch below), so both dates sit at the right edge.
    l_p2->addWidget(lbl_DT_EMISSAO, 0, 2, Qt::AlignRight);
    lbl_DT_FINALIZACAO = rotulo("lbl_DT_FINALIZACAO", QString(), pn_cabecalho);
    lbl_DT_FINALIZACAO->setToolTip(" Data e hora em que a venda foi finalizada (concluída) ");
    pinta_rotulo(lbl_DT_FINALIZACAO, COR_NAVY, false);
    // Under the emission time; load_dados_pedven shows it only for a status_atend of 3.
    l_p2->addWidget(lbl_DT_FINALIZACAO, 1, 2, Qt::AlignRight);
    l_p2->addWidget(rotulo(nullptr, "Cliente:", pn_cabecalho), 2, 0);
    // The customer's id, zero-padded to 6 digits by the load.
    lbl_ID_CLIFOR = rotulo("lbl_ID_CLIFOR", QString(), pn_cabecalho);
    l_p2->addWidget(lbl_ID_CLIFOR, 2, 1);
    st_NM_CLIFOR = rotulo("st_NM_CLIFOR", QString(), pn_cabecalho);
    // A long name goes on to a second line rather than widen the window.
    st_NM_CLIFOR->setWordWrap(true);
    pinta_rotulo(st_NM_CLIFOR, COR_NAVY, true);
    // Spans three columns, so the name starts under the "Cliente:" caption and can use the whole
    // width.
    l_p2->addWidget(st_NM_CLIFOR, 3, 0, 1, 3);
    lbl_DS_ENDERECO = rotulo("lbl_DS_ENDERECO", QString(), pn_cabecalho);
    // The address text holds a line break between street and city, and each part wraps within 392
    // pixels when longer.
    lbl_DS_ENDERECO->setMaximumWidth(392);
    lbl_DS_ENDERECO->setWordWrap(true);
    l_p2->addWidget(lbl_DS_ENDERECO, 4, 0, 1, 3);
    l_p2->setColumnStretch(2, 1);
    l_esq->addWidget(pn_cabecalho);

    Panel8 = painel_nomeado("Panel8", esquerda);
    auto* l_p8 = new QHBoxLayout(Panel8);
    l_p8->setContentsMargins(0, 0, 0, 0);
    rb_TP_FRETE_ENT = new QRadioButton("Entrega", Panel8);
    rb_TP_FRETE_ENT->setObjectName("rb_TP_FRETE_ENT");
    rb_TP_FRETE_RET = new QRadioButton("Retirada", Panel8);
    rb_TP_FRETE_RET->setObjectName("rb_TP_FRETE_RET");
    // The group makes the two freight buttons exclusive; Entrega stays checked until the load sets
    // the stored kind.
    auto* g_frete = new QButtonGroup(this);
    g_frete->addButton(rb_TP_FRETE_ENT);
    g_frete->addButton(rb_TP_FRETE_RET);
    rb_TP_FRETE_ENT->setChecked(true);
    l_p8->addWidget(rb_TP_FRETE_ENT);
    l_p8->addWidget(rb_TP_FRETE_RET);
    l_p8->addStretch(1);
    l_esq->addWidget(Panel8);

    Panel7 = painel_nomeado("Panel7", esquerda);
    auto* l_p7 = new QGridLayout(Panel7);
    l_p7->setContentsMargins(0, 0, 0, 0);
    l_p7->setHorizontalSpacing(6);
    auto* lbl_forma = rotulo(nullptr, "&Forma pagamento:", Panel7);
    cb_DS_FORMA_PAGTO = new QComboBox(Panel7);
    cb_DS_FORMA_PAGTO->setObjectName("cb_DS_FORMA_PAGTO");
    // Editable with NoInsert: the clerk may type any form, it is stored as typed (trimmed), and
    // the list itself never grows.
    cb_DS_FORMA_PAGTO->setEditable(true);
    cb_DS_FORMA_PAGTO->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion fills the rest of a listed form while typing: "Ca" offers "Cartão" with
    // the untyped part selected.
    cb_DS_FORMA_PAGTO->completer()->setCompletionMode(QCompleter::InlineCompletion);
    lbl_forma->setBuddy(cb_DS_FORMA_PAGTO);
    l_p7->addWidget(lbl_forma, 0, 0);
    l_p7->addWidget(cb_DS_FORMA_PAGTO, 0, 1, 1, 4);
    auto* lbl_trc = rotulo(nullptr, "&Troco:", Panel7);
    rb_troco_no = new QRadioButton("Não", Panel7);
    rb_troco_no->setObjectName("rb_troco_no");
    rb_troco_yes = new QRadioButton("Sim", Panel7);
    rb_troco_yes->setObjectName("rb_troco_yes");
    // One group for the change buttons; "Não" stays checked until a load or a click chooses
    // otherwise.
    auto* g_troco = new QButtonGroup(this);
    g_troco->addButton(rb_troco_no);
    g_troco->addButton(rb_troco_yes);
    rb_troco_no->setChecked(true);
    // Alt+T focuses the "Não" button.
    lbl_trc->setBuddy(rb_troco_no);
    // "para R$ …" and the change amount; both stay hidden until a change is asked or loaded.
    lbl_troco_para = rotulo("lbl_troco_para", QString(), Panel7);
    lbl_troco = rotulo("lbl_troco", QString(), Panel7);
    pinta_rotulo(lbl_troco, COR_NAVY, true);
    lbl_troco_para->hide();
    lbl_troco->hide();
    l_p7->addWidget(lbl_trc, 1, 0);
    l_p7->addWidget(rb_troco_no, 1, 1);
    l_p7->addWidget(rb_troco_yes, 1, 2);
    l_p7->addWidget(lbl_troco_para, 1, 3);
    l_p7->addWidget(lbl_troco, 1, 4);
    l_p7->setColumnStretch(4, 1);
    l_esq->addWidget(Panel7);

    auto* lbl_obs = rotulo(nullptr, "O&bservações:", esquerda);
    ed_DS_OBSERVACOES = new QPlainTextEdit(esquerda);
    ed_DS_OBSERVACOES->setObjectName("ed_DS_OBSERVACOES");
    ed_DS_OBSERVACOES->setFixedHeight(64);
    // Tab leaves the notes instead of inserting a tab character.
    ed_DS_OBSERVACOES->setTabChangesFocus(true);
    lbl_obs->setBuddy(ed_DS_OBSERVACOES);
    l_esq->addWidget(lbl_obs);
    l_esq->addWidget(ed_DS_OBSERVACOES);

    // Summary of the items shown.
    pnResumo = painel_nomeado("pnResumo", esquerda);
    auto* l_res = new QVBoxLayout(pnResumo);
    l_res->setContentsMargins(0, 2, 0, 2);
    l_res->setSpacing(0);
    // Builds one summary row of fixed height 22, caption on the left and amount right-aligned,
    // hands the amount label back through valor and returns the row; bold navy marks the row of
    // the amount to receive.
    auto linha_resumo = [&](const char* nome_linha, const QString& titulo, const char* nome_valor, bool negrito,
                            QLabel** valor) {
        auto* linha = painel_nomeado(nome_linha, pnResumo);
        linha->setFixedHeight(22);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(8, 0, 8, 0);
        auto* t = rotulo(nullptr, titulo, linha);
        *valor = rotulo(nome_valor, QString(), linha);
        (*valor)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*valor)->setMinimumWidth(90);
        if (negrito) {
            pinta_rotulo(t, COR_NAVY, true);
            pinta_rotulo(*valor, COR_NAVY, true);
        }
        l->addWidget(t, 1);
        l->addWidget(*valor);
        l_res->addWidget(linha);
        return linha;
    };
    pn_res_row1 = linha_resumo("pn_res_row1", "Valor total", "lbl_res_vl_total", false, &lbl_res_vl_total);
    pn_res_row2 = linha_resumo("pn_res_row2", "Descontos", "lbl_res_vl_desc", false, &lbl_res_vl_desc);
    pn_res_row3 = linha_resumo("pn_res_row3", "Valor total a receber", "lbl_res_vl_total_final", true,
                               &lbl_res_vl_total_final);
    l_esq->addWidget(pnResumo);

    // Payments received and change handed back; the payment lines are
    // placed at run time.
    pnRecebtos = painel_nomeado("pnRecebtos", esquerda);
    auto* l_rec = new QVBoxLayout(pnRecebtos);
    l_rec->setContentsMargins(0, 0, 0, 0);
    l_rec->setSpacing(0);
    // Laid out by hand with setGeometry instead of a layout, starting 300 wide and 28 high;
    // monta_recebimentos changes the height and arruma_linha may widen it.
    pn_res_recebido = painel_nomeado("pn_res_recebido", pnRecebtos);
    pn_res_recebido->setFixedHeight(28);
    pn_res_recebido->setFixedWidth(300);
    st_caption_rec_total = rotulo("st_caption_rec_total", "Recebido", pn_res_recebido);
    st_caption_rec_total->setGeometry(8, 4, 200, 19);
    lbl_res_vl_rec_total = rotulo("lbl_res_vl_rec_total", QString(), pn_res_recebido);
    // 216 + 70 puts the amount's right edge at 286, 14 pixels inside the panel's edge, the same
    // margin arruma_linha keeps.
    lbl_res_vl_rec_total->setGeometry(216, 4, 70, 19);
    lbl_res_vl_rec_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pinta_rotulo(lbl_res_vl_rec_total, QColor(Qt::black), true);
    pn_res_troco = painel_nomeado("pn_res_troco", pnRecebtos);
    pn_res_troco->setFixedHeight(28);
    pn_res_troco->setFixedWidth(300);
    // Created only by name: arruma_recebimentos finds it again with findChild.
    rotulo("st_caption_troco", "Troco", pn_res_troco)->setGeometry(8, 4, 200, 19);
    lbl_res_vl_troco = rotulo("lbl_res_vl_troco", QString(), pn_res_troco);
    lbl_res_vl_troco->setGeometry(216, 4, 70, 19);
    lbl_res_vl_troco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pinta_rotulo(lbl_res_vl_troco, QColor(Qt::black), true);
    l_rec->addWidget(pn_res_recebido);
    l_rec->addWidget(pn_res_troco);
    l_esq->addWidget(pnRecebtos);

    pn_cancel = painel_nomeado("pn_cancel", esquerda);
    // tmr_load_cancelTimer sets the height again to fit the reason text.
    pn_cancel->setFixedSize(436, 48);
    Label6 = rotulo("Label6", "PEDIDO CANCELADO", pn_cancel);
    pinta_rotulo(Label6, COR_ERRO, true);
    Label6->setGeometry(4, 4, 150, 19);
    lbl_canceladopor = rotulo("lbl_canceladopor", QString(), pn_cancel);
    lbl_canceladopor->setWordWrap(true);
    lbl_canceladopor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_canceladopor->setGeometry(156, 4, 276, 19);
    Label8 = rotulo("Label8", "Motivo:", pn_cancel);
    Label8->setGeometry(4, 24, 60, 19);
    lbl_motcanc = rotulo("lbl_motcanc", QString(), pn_cancel);
    lbl_motcanc->setWordWrap(true);
    lbl_motcanc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_motcanc->setMaximumWidth(361);
    lbl_motcanc->setGeometry(66, 24, 361, 19);
    pinta_rotulo(lbl_motcanc, COR_ERRO, false);
    // Shown only for a cancelled order, once tmr_load_cancelTimer has read the cancellation.
    pn_cancel->hide();
    l_esq->addWidget(pn_cancel);
    // The stretch keeps the panels at the top when the area is taller than their content.
    l_esq->addStretch(1);

    // ---- right: item entry, grid and its footers
    Panel2 = painel_nomeado("Panel2", this);
    auto* direita = new QVBoxLayout(Panel2);
    direita->setContentsMargins(0, 0, 0, 0);
    direita->setSpacing(2);
    // Stretch 1: the right side takes the width the fixed-width left area leaves.
    corpo->addWidget(Panel2, 1);
    auto* pn_inc = painel_nomeado("pn_inc", this);
    auto* l_p4 = new QHBoxLayout(pn_inc);
    l_p4->setContentsMargins(0, 0, 0, 0);
    l_p4->setSpacing(2);
    Label3 = rotulo("Label3", "&i", pn_inc);
    // Enter in it is caught by eventFilter and runs the search, the same as the button.
    ed_inc = new QLineEdit(pn_inc);
    ed_inc->setObjectName("ed_inc");
    ed_inc->setPlaceholderText("Incluir item");
    // The typed text goes to the database as a parameter of this size (a
    // longer bar code or word would be refused as truncated).
    ed_inc->setMaxLength(1000);
    Label3->setBuddy(ed_inc);
    ed_inc_botao = new QPushButton("Incluir", pn_inc);
    ed_inc_botao->setObjectName("ed_inc_botao");
    // autoDefault off, so Enter elsewhere in the dialog never presses it.
    ed_inc_botao->setAutoDefault(false);
    // Alt+E moves to the item grid.
    Label1 = rotulo("Label1", "&e", pn_inc);
    l_p4->addWidget(Label3);
    l_p4->addWidget(ed_inc, 1);
    l_p4->addWidget(ed_inc_botao);
    l_p4->addWidget(Label1);
    direita->addWidget(pn_inc);

    sg1 = new QTableWidget(0, 5, this);
    sg1->setObjectName("sg1");
    sg1->setHorizontalHeaderLabels({"  #", "   Item", "   Qt", "   Unit", "   Total"});
    sg1->verticalHeader()->hide();
    // Whole single rows and no in-place editing: an item changes only through sg1DblClick's
    // dialog, and linha_atual relies on the current row.
    sg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg1->setSelectionMode(QAbstractItemView::SingleSelection);
    sg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg1->setAlternatingRowColors(true);
    sg1->setWordWrap(false);
    sg1->verticalHeader()->setDefaultSectionSize(20);
    // The layout's widths, widened where the desktop's face needs more room
    // for the widest quantity and amounts (or a title), so that no value is
    // ever cut; the window grows by what the columns grew.
    int larguras[5] = {25, 182, 36, 57, 67};
    {
        // The cell's horizontal margins: a style margin of 2 gives 2 × (2 + 1) + 2 = 8 pixels
        // added to a sample's width.
        const int margem = 2 * (sg1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sg1) + 1) + 2;
        // A header margin of 4 gives 2 × 4 + 2 = 10 pixels added to a title's width.
        const int margem_titulo = 2 * sg1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, sg1) + 2;
        QFont negrito = font();
        negrito.setBold(true);
        const QFontMetrics fm(sg1->font()), fm_rodape(negrito), fm_titulo(sg1->horizontalHeader()->font());
        // The widest expected cell per column: a two-digit row number, a quantity up to 99.999, a
        // unit price up to 9.999.999,99 and a total up to 99.999.999,99, each with the trailing
        // space refresha_itens adds; the name column has no sample, so only its designed width and
        // title count.
        const char* maiores[5] = {"99", "", "99.999 ", "9.999.999,99 ", "99.999.999,99 "};
        int antes = 0;
        // Each width becomes the largest of its designed width, the sample in the grid font plus
        // margin, the sample in the bold footer font plus 2, and the title in the header font plus
        // header margin; antes sums the designed widths.
        for (int c = 0; c < 5; ++c) {
            antes += larguras[c];
            const QString valor = QString::fromLatin1(maiores[c]);
            larguras[c] = std::max({larguras[c], fm.horizontalAdvance(valor) + margem,
                                    fm_rodape.horizontalAdvance(valor) + 2,
                                    fm_titulo.horizontalAdvance(sg1->horizontalHeaderItem(c)->text()) + margem_titulo});
        }
        // extra_grade_ gains the new widths' sum less the designed 367: if only Total grew from 67
        // to 80 it gains 13 and the window becomes 853 + 13 = 866 wide.
        for (int c = 0; c < 5; ++c) extra_grade_ += larguras[c];
        extra_grade_ -= antes;
    }
    const Qt::Alignment alinhamentos[5] = {Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter,
                                           Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                           Qt::AlignRight | Qt::AlignVCenter};
    for (int c = 0; c < 5; ++c) {
        sg1->setColumnWidth(c, larguras[c]);
        sg1->horizontalHeaderItem(c)->setTextAlignment(alinhamentos[c]);
    }
    // The last column keeps its computed width instead of filling the grid, so the footers below
    // stay aligned with it.
    sg1->horizontalHeader()->setStretchLastSection(false);
    Label1->setBuddy(sg1);
    direita->addWidget(sg1, 1);

    // The footers stand under the grid's "Qt" and "Total" columns.
    Panel9 = painel_nomeado("Panel9", this);
    auto* l_p9 = new QHBoxLayout(Panel9);
    // The left margin is the grid's frame and the spacings are the columns in between: with the
    // designed widths the quantity footer starts 25 + 182 = 207 pixels in and the total footer 207
    // + 36 + 57 = 300 pixels in, plus the frame.
    l_p9->setContentsMargins(sg1->frameWidth(), 0, 0, 0);
    l_p9->setSpacing(0);
    l_p9->addSpacing(larguras[0] + larguras[1]);
    st_qt_totalll = rotulo("st_qt_totalll", QString(), Panel9);
    st_qt_totalll->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st_qt_totalll->setFixedWidth(larguras[2]);
    l_p9->addWidget(st_qt_totalll);
    l_p9->addSpacing(larguras[3]);
    st_vl_totalll = rotulo("st_vl_totalll", QString(), Panel9);
    st_vl_totalll->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st_vl_totalll->setFixedWidth(larguras[4]);
    l_p9->addWidget(st_vl_totalll);
    l_p9->addStretch(1);
    pinta_rotulo(st_qt_totalll, QColor(Qt::black), true);
    pinta_rotulo(st_vl_totalll, QColor(Qt::black), true);
    // 20, the grid's row height.
    Panel9->setFixedHeight(20);
    direita->addWidget(Panel9);

    // ---- bottom bar
    Panel4 = painel_nomeado("Panel4", this);
    auto* barra = new QHBoxLayout(Panel4);
    barra->setContentsMargins(0, 0, 0, 0);
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    // Errors and notices, hidden until a message is written to it.
    lbl_msg = rotulo("lbl_msg", QString(), this);
    lbl_msg->setWordWrap(true);
    pinta_rotulo(lbl_msg, COR_ERRO, true);
    // Builds a button inside its own named panel and hands the panel back through painel_saida, so
    // that a whole panel can be hidden, as the load does with pn_btn_conf for a read-only order.
    auto botao = [this](const char* painel_nome, const char* nome, const QString& texto, const QString& dica,
                        QFrame** painel_saida) {
        auto* p = painel_nomeado(painel_nome, this);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        auto* b = new QPushButton(texto, p);
        b->setObjectName(nome);
        b->setToolTip(dica);
        // Enter in a field never stores or closes the order by accident.
        b->setAutoDefault(false);
        l->addWidget(b);
        *painel_saida = p;
        return b;
    };
    btn_Print = botao("pn_btn_print", "btn_Print", "Imprimir", " Imprimir o cupom desta venda (Ctrl+P) ", &pn_btn_print);
    btn_Finalizar = botao("pn_btn_conf", "btn_Finalizar", "F8 - Finalizar venda", "Finalizar venda  (F8) ",
                          &pn_btn_conf);
    pn_btns_okcancel = painel_nomeado("pn_btns_okcancel", this);
    {
        // Store and Close share one panel.
        auto* l = new QHBoxLayout(pn_btns_okcancel);
        l->setContentsMargins(0, 0, 0, 0);
        btn_Gravar = new QPushButton("Grav&ar", pn_btns_okcancel);
        btn_Gravar->setObjectName("btn_Gravar");
        btn_Gravar->setToolTip(" Gravar os dados desta venda (Alt+A) ");
        btn_Gravar->setAutoDefault(false);
        btn_close = new QPushButton("Fecha&r", pn_btns_okcancel);
        btn_close->setObjectName("btn_close");
        btn_close->setToolTip(" Cancelar as alterações e voltar para a tela anterior (ESC) ");
        btn_close->setAutoDefault(false);
        l->addWidget(btn_Gravar);
        l->addWidget(btn_close);
    }
    barra->addWidget(btn_Ajuda);
    barra->addWidget(lbl_msg, 1);
    barra->addStretch(0);
    barra->addWidget(pn_btn_print);
    barra->addWidget(pn_btn_conf);
    barra->addWidget(pn_btns_okcancel);
    raiz->addWidget(Panel4);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    // Single-shot, 4 seconds; handed to mostra_linha_msg with the message line, and its timeout
    // hides the line through Timer1Timer.
    Timer1->setInterval(4000);
    tmr_load_cancel = new QTimer(this);
    tmr_load_cancel->setObjectName("tmr_load_cancel");
    tmr_load_cancel->setSingleShot(true);
    // Started by the load for a cancelled order, so the cancellation is read 200 ms later from the
    // event loop, after load_dados_pedven has returned.
    tmr_load_cancel->setInterval(200);

    // ---- FormCreate
    lbl_msg->clear();
    lbl_msg->hide();
    setMinimumHeight(430);
    // The width is fixed at the layout's 853 plus what the grid's columns grew; only the height
    // can be changed, down to 430.
    setFixedWidth(853 + extra_grade_);
    resize(853 + extra_grade_, 560);
    // Grown with the desktop's font, it must still leave its buttons on the
    // screen.
    mantem_na_tela(this);
    // Label1 and Label3 are there for their accelerators only.
    for (QLabel* l : {Label1, Label3}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Button));
        l->setPalette(p);
    }
    cb_DS_FORMA_PAGTO->addItems({"Dinheiro", "PIX", "Cartão", "Vale Refeição", "Cheque", "Prazo", "Permuta",
                                 "Cortesia"});
    // No form selected and an empty text, so a new order starts without a payment form; for a
    // stored order the load sets the text.
    cb_DS_FORMA_PAGTO->setCurrentIndex(-1);
    cb_DS_FORMA_PAGTO->setEditText(QString());
    pv_vl_troco_para = 0;
    pv_vl_troco = 0;
    // Until load_dados_pedven finishes, buttons set by code ask nothing.
    pv_carregou = false;

    // ---- events; a database error ends the event in an error box
    auto guarda = [this](void (TfPedVen::*h)()) {
        return [this, h]() { mensagens::protegido(this, [this, h]() { (this->*h)(); }); };
    };
    // A click on the change button already selected switches nothing and
    // must ask nothing (cancelling that question would drop the amount set):
    // only a click that changed the selection reaches the handler.
    for (QRadioButton* b : {rb_troco_no, rb_troco_yes}) {
        // Qt emits toggled before clicked for a click that changes the selection, so the flag is
        // set by the time the clicked handler checks it; a setChecked from the load also sets it,
        // which the load clears at its end.
        connect(b, &QRadioButton::toggled, this, [this](bool marcado) {
            if (marcado) troco_trocou_ = true;
        });
        // Both buttons reach the same handler, which reads which one is checked now.
        connect(b, &QRadioButton::clicked, this, [this, acao = guarda(&TfPedVen::rb_troco_noClick)]() {
            if (!troco_trocou_) return;
            troco_trocou_ = false;
            acao();
        });
    }
    connect(tmr_load_cancel, &QTimer::timeout, this, guarda(&TfPedVen::tmr_load_cancelTimer));
    connect(btn_Ajuda, &QToolButton::clicked, this, [this]() { btn_AjudaClick(); });
    connect(Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
    connect(btn_close, &QPushButton::clicked, this, [this]() { btn_closeClick(); });
    connect(mnu_arq_quit, &QAction::triggered, this, [this]() { btn_closeClick(); });
    connect(btn_Print, &QPushButton::clicked, this, guarda(&TfPedVen::mnu_arq_printClick));
    connect(mnu_arq_print, &QAction::triggered, this, guarda(&TfPedVen::mnu_arq_printClick));
    connect(btn_Finalizar, &QPushButton::clicked, this, guarda(&TfPedVen::mnu_arq_finClick));
    connect(mnu_arq_fin, &QAction::triggered, this, guarda(&TfPedVen::mnu_arq_finClick));
    connect(ed_inc_botao, &QPushButton::clicked, this, guarda(&TfPedVen::ed_incButtonClick));
    // The cell's row and column are not passed on: the handler works on the current row, which the
    // click has made current.
    connect(sg1, &QTableWidget::cellDoubleClicked, this, guarda(&TfPedVen::sg1DblClick));
    connect(btn_Gravar, &QPushButton::clicked, this, guarda(&TfPedVen::btn_GravarClick));
    connect(mnu_arq_cancel, &QAction::triggered, this, guarda(&TfPedVen::mnu_arq_cancelClick));
    // These filters give Enter in the item field, and Ctrl+Enter and Delete in the grid, their
    // commands.
    ed_inc->installEventFilter(this);
    sg1->installEventFilter(this);
    // Alt+A stores also with the "&Arquivo" menu in the window; Ctrl+X, F8
    // and Ctrl+P reach their commands from the item field and the notes.
    acelerador_do_botao(btn_Gravar, menu_principal);
    atalhos_da_janela_primeiro(this);
    // Installed only once esquerda_ is set, so its LayoutRequest events reach eventFilter.
    esquerda_->installEventFilter(this);
}

// The left area is as wide as the panel's minimum hint plus the vertical bar when it shows, never
// under 446, and the window grows by what the area grew: a hint of 460 with a 15-pixel bar gives
// 475 and a window 29 pixels wider.
void TfPedVen::ajusta_largura() {
    // Nothing to measure before the constructor has set the left panel.
    if (!esquerda_) return;
    const QScrollBar* barra = sb1->verticalScrollBar();
    const int esquerda =
        std::max(446, esquerda_->minimumSizeHint().width() + (barra->isVisible() ? barra->width() : 0));
    // Each width is set only when it differs, so a repeated call with nothing changed does
    // nothing.
    if (sb1->width() != esquerda) sb1->setFixedWidth(esquerda);
    const int total = 853 + extra_grade_ + (esquerda - 446);
    if (width() != total) setFixedWidth(total);
}

// A caption on the left and its amount on the right of a panel placed by
// hand: the amount keeps its right edge and widens to the left as far as
// its text needs, the caption takes what is left, and the panel grows when
// both do not fit its width.
static void arruma_linha(QWidget* painel, QLabel* titulo, QLabel* valor, int x_titulo, int y, int espaco) {
    // The amount is at least 70 wide; in a 300-wide panel with the caption at 8 and spacing 8, a
    // short amount sits at 300 - 14 - 70 = 216 and the caption gets 216 - 8 - 8 = 200, the
    // constructor's own geometry.
    const int largura_valor = std::max(70, valor->fontMetrics().horizontalAdvance(valor->text()) + 2);
    const int largura_titulo = std::max(0, titulo->fontMetrics().horizontalAdvance(titulo->text()) + 2);
    // The least panel width: a 260-pixel caption needs 8 + 262 + 8 + 70 + 14 = 362, so a 300-wide
    // panel is widened to 362; a panel is never narrowed here.
    const int precisa = x_titulo + largura_titulo + espaco + largura_valor + 14;
    if (painel->width() < precisa) painel->setFixedWidth(precisa);
    const int x_valor = painel->width() - 14 - largura_valor;
    // At least 19 pixels high, more when either font is taller.
    const int altura = std::max(19, std::max(titulo->fontMetrics().height(), valor->fontMetrics().height()));
    titulo->setGeometry(x_titulo, y, x_valor - espaco - x_titulo, altura);
    valor->setGeometry(x_valor, y, largura_valor, altura);
}

// Lays out the total line at the top, then each payment line n at y 25 + 20n, indented to 48 with
// no spacing, stopping at the first index missing either label, then the change line, and finally
// lets the window follow the widths.
void TfPedVen::arruma_recebimentos() {
    int y = 4;
    arruma_linha(pn_res_recebido, st_caption_rec_total, lbl_res_vl_rec_total, 8, y, 8);
    for (int i = 0;; ++i) {
        auto* tx = pn_res_recebido->findChild<QLabel*>(QStringLiteral("lbl_tx_%1").arg(i), Qt::FindDirectChildrenOnly);
        auto* vl = pn_res_recebido->findChild<QLabel*>(QStringLiteral("lbl_vl_%1").arg(i), Qt::FindDirectChildrenOnly);
        if (!tx || !vl) break;
        arruma_linha(pn_res_recebido, tx, vl, 48, 25 + 20 * i, 0);
    }
    arruma_linha(pn_res_troco, pn_res_troco->findChild<QLabel*>("st_caption_troco"), lbl_res_vl_troco, 8, 4, 8);
    ajusta_largura();
}
TfPedVen::~TfPedVen() {
    if (fPedVen == this) fPedVen = nullptr;
}

// ---------------------------------------------------------------- helpers

void recusa_venda_alterada() {
    // Whichever command met it, and whatever its message line then says (a
    // print whose printer also fails tells that): whoever opened the window
    // reads its list again once it closes.
    pv_desatualizado = true;
    throw ErroBanco(MSG_VENDA_ALTERADA);
}

// Read-only for a cancelled order (status 0) or a status_atend of 3; either one alone is enough.
bool TfPedVen::somente_leitura() const { return pv_op_status == 0 || pv_op_status_atend == 3; }

void TfPedVen::mostra_msg(const QString& texto, const QColor& cor, bool negrito) {
    mostra_linha_msg(lbl_msg, *Timer1, texto, cor, negrito);
}

// Only rows shown count, since ar_linhas holds no removed item.
int64_t TfPedVen::total_pedido() const {
    int64_t soma = 0;
    for (int i : ar_linhas) soma += ar_itens[static_cast<size_t>(i)].vl_total_final;
    return soma;
}

// The current grid row numbered from 1, or 0 without a current row or for a row beyond the map:
// row index 2 gives 3.
int TfPedVen::linha_atual() const {
    const int r = sg1->currentRow();
    return (r >= 0 && r < static_cast<int>(ar_linhas.size())) ? r + 1 : 0;
}

// ---------------------------------------------------------------- loading

void TfPedVen::load_dados_pedven() {
    // Held until the method returns or throws.
    FechaConexaoAoSair fecha;
    lbl_ID_CLIFOR->setText(zeros6(pv_id_clifor));

    // Customer and the price table of its class.
    dm->conectaire();
    // The class's price table replaces the caller's; a customer without a matching class row shows
    // no name and gets table 0.
    dm->MySQL2.SQL(
        "SELECT CF.NM_CLIFOR AS NMCLIFOR, CCT.ID_TABPRECO FROM CLIFOR CF JOIN CLIFOR_CLASS_TP CCT ON "
        "CF.ID_CLIFOR_CLASS_TP = CCT.ID_CLIFOR_CLASS_TP WHERE CF.ID_CLIFOR = :IDCF;");
    dm->MySQL2.bind_int("IDCF", pv_id_clifor);
    dm->MySQL2.Open();
    if (!dm->MySQL2.eof()) {
        st_NM_CLIFOR->setText(dm->MySQL2.campo_texto("NMCLIFOR").trimmed());
        pv_id_tabpreco = dm->MySQL2.campo_int("ID_TABPRECO");
    } else {
        st_NM_CLIFOR->clear();
        pv_id_tabpreco = 0;
    }
    dm->MySQL2.Close();

    // The first address found.
    dm->MySQL2.SQL(
        "SELECT CE.DS_LOGRADOURO || COALESCE(',' || CE.DS_NRO, '') || COALESCE(' - ' || CE.DS_COMPL, '') ||        "
        "COALESCE(' - ' || CE.DS_BAIRRO, '') || ASCII_CHAR(13) || ASCII_CHAR(10) ||        "
        "COALESCE(CE.DS_CEP || '      ', '') || CID.DS_CIDADE || '/' || EST.DS_ESTADO  AS DS_ENDERECO_FULL "
        "FROM CLIFOR_ENDERECO CE JOIN CIDADE CID ON CE.ID_CIDADE = CID.ID_CIDADE                         "
        "JOIN ESTADO EST ON CID.ID_ESTADO = EST.ID_ESTADO WHERE CE.ID_CLIFOR = :IDCF");
    dm->MySQL2.bind_int("IDCF", pv_id_clifor);
    dm->MySQL2.Open();
    // Only the first row found is read; none gives an empty address.
    ds_endereco = dm->MySQL2.eof() ? QString() : dm->MySQL2.campo_texto("DS_ENDERECO_FULL");
    lbl_DS_ENDERECO->setText(ds_endereco);
    dm->MySQL2.Close();
    dm->desconectaire();

    // The grid and its row map go with the items: should the reading below
    // fail, no row may point at an item that is no longer there.
    ar_itens.clear();
    ar_linhas.clear();
    sg1->setRowCount(0);

    if (pv_id_pedven == 0) {
        st_ID->clear();
        pv_versao = versao_pedven{};
        // The emission time is taken when the window opens and written on the first insert as
        // date, time and date-time.
        dthr_pedven = QDateTime::currentDateTime();
        lbl_DT_EMISSAO->setText(data_hora_curta(dthr_pedven));
        refresha_itens(0);
        // Nothing is stored yet, so there is nothing to cancel.
        mnu_arq_cancel->setEnabled(false);
        mnu_arq_cancel->setVisible(false);
        N2->setVisible(false);
        lbl_DT_FINALIZACAO->hide();
    } else {
        st_ID->setText(zeros6(pv_id_pedven));
        dm->conectaire();
        dm->MySQL2.SQL(
            "SELECT     PV.ID_PEDVEN_L, PV.DTHR_PEDVEN,     COALESCE(PV.DS_FORMA_PAGTO_PREV, '') AS DSFORMAPAGTOPREV, "
            "PV.OP_TROCO, PV.VL_TROCO_PARA,     COALESCE(PV.DS_OBSERVACOES, '') AS DSOBSERV, PV.OP_STATUS, "
            "PV.OP_STATUS_ATEND, PV.TP_FRETE, CAST(PV.DT_UPDATE AS VARCHAR(32)) AS DT_UPDATE_TXT FROM PEDVEN PV "
            "WHERE (PV.ID_PEDVEN_L = :IDPVL);");
        dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
        dm->MySQL2.Open();
        // Without the row the version keeps no update time and the caller's statuses.
        const bool tem = !dm->MySQL2.eof();
        // The status is read with the version it belongs to: the window's
        // writes expect both, whatever its caller believed the order was.
        pv_versao = tem ? versao_pedven{dm->MySQL2.campo_texto("DT_UPDATE_TXT"), dm->MySQL2.campo_int("OP_STATUS"),
                                        dm->MySQL2.campo_int("OP_STATUS_ATEND")}
                        : versao_pedven{QString(), pv_op_status, pv_op_status_atend};
        if (tem) {
            // The caller's list (a tile, a grid row) may be older than the
            // row: another station may have finished, cancelled or moved the
            // order since. The window shows it, and offers its commands, as
            // it is now. A pending order is shown open, as the board shows
            // both of its open states.
            pv_op_status = pv_versao.op_status;
            pv_op_status_atend = pv_versao.pendente() ? 1 : pv_versao.op_status_atend;
            // A NULL freight kind keeps the caller's value.
            if (!dm->MySQL2.campo_nulo("TP_FRETE")) pv_tp_frete = dm->MySQL2.campo_int("TP_FRETE");
        }
        lbl_DT_EMISSAO->setText(tem ? data_hora_curta(dm->MySQL2.campo_datahora("DTHR_PEDVEN")) : QString());
        cb_DS_FORMA_PAGTO->setEditText(tem ? dm->MySQL2.campo_texto("DSFORMAPAGTOPREV") : QString());
        // A stored change shows its amount; lbl_troco is shown empty here and filled by
        // calcula_troco, which refresha_itens below reaches only after these labels are visible.
        // setChecked raises toggled but not clicked, so no question is asked.
        if (tem && dm->MySQL2.campo_int("OP_TROCO") == 1) {
            const int64_t para = dm->MySQL2.campo_centavos("VL_TROCO_PARA");
            rb_troco_yes->setChecked(true);
            lbl_troco_para->setText("para R$ " + formata_centavos(para));
            lbl_troco_para->show();
            pv_vl_troco_para = para;
            lbl_troco->clear();
            lbl_troco->show();
        } else {
            rb_troco_no->setChecked(true);
            lbl_troco_para->clear();
            lbl_troco->clear();
            // A reload (after cancelling) may find them shown by a change the
            // clerk chose and never stored; left visible, the grid would
            // show a change on an order that has none.
            lbl_troco_para->hide();
            lbl_troco->hide();
            pv_vl_troco_para = 0;
            pv_vl_troco = 0;
        }
        ed_DS_OBSERVACOES->setPlainText(tem ? dm->MySQL2.campo_texto("DSOBSERV") : QString());
        dm->MySQL2.Close();

        dm->MySQL3.SQL(
            "SELECT     PP.ID_PEDVEN_PRODSERV_L, PP.ID_PRODSERV, PS.NM_PRODSERV_S, PP.QT_VENDA, PP.VL_UNITARIO,     "
            "PP.VL_TOTAL, PP.VL_DESCONTO, PP.VL_TOTAL_FINAL FROM PEDVEN_PRODSERV PP JOIN PRODSERV PS ON "
            "PP.ID_PRODSERV = PS.ID_PRODSERV WHERE (PP.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
        dm->MySQL3.bind_int("IDPVL", pv_id_pedven);
        dm->MySQL3.Open();
        while (!dm->MySQL3.eof()) {
            dados_itens it;
            it.id_pedven_prodserv_l = dm->MySQL3.campo_int("ID_PEDVEN_PRODSERV_L");
            it.id_prodserv = dm->MySQL3.campo_int("ID_PRODSERV");
            it.nm_prodserv_s = dm->MySQL3.campo_texto("NM_PRODSERV_S");
            // Quantities are whole units in the window.
            it.qt_venda = quantidade(dm->MySQL3.campo("QT_VENDA"));
            it.vl_unitario = dm->MySQL3.campo_centavos("VL_UNITARIO");
            it.vl_total = dm->MySQL3.campo_centavos("VL_TOTAL");
            it.vl_desconto = dm->MySQL3.campo_centavos("VL_DESCONTO");
            it.vl_total_final = dm->MySQL3.campo_centavos("VL_TOTAL_FINAL");
            it.excluido = false;
            ar_itens.push_back(it);
            dm->MySQL3.Next();
        }
        dm->MySQL3.Close();
        dm->desconectaire();
        // Selects the first item's row; with no items refresha_itens still clears footers and
        // summary.
        refresha_itens(ar_itens.empty() ? 0 : ar_itens.front().id_prodserv);
        mnu_arq_cancel->setEnabled(true);
        mnu_arq_cancel->setVisible(true);
        N2->setVisible(true);
    }

    if (pv_tp_frete == 1)
        rb_TP_FRETE_RET->setChecked(true);
    else if (pv_tp_frete == 0)
        rb_TP_FRETE_ENT->setChecked(true);

    // Read-only or editable.
    const bool leitura = somente_leitura();
    rb_TP_FRETE_ENT->setEnabled(!leitura);
    rb_TP_FRETE_RET->setEnabled(!leitura);
    Panel7->setEnabled(!leitura);
    ed_inc->setEnabled(!leitura);
    ed_inc_botao->setEnabled(!leitura);
    pn_btn_conf->setVisible(!leitura);
    mnu_arq_fin->setEnabled(!leitura);
    mnu_arq_fin->setVisible(!leitura);
    // Started instead of read now: the panel is filled after the load, from the event loop; stop
    // then start restarts a timer already running.
    if (leitura && pv_op_status == 0) {
        tmr_load_cancel->stop();
        tmr_load_cancel->start();
        mnu_arq_cancel->setEnabled(false);
        mnu_arq_cancel->setVisible(false);
        N2->setVisible(false);
    } else {
        // Any other order hides the panel, also one left shown by an earlier load.
        pn_cancel->hide();
    }

    // Receipts.
    apaga_rotulos_recebimentos();
    // Receipts and finishing time only for a status_atend of 3; 1 and every other value hide them.
    if (pv_op_status_atend == 1) {
        pn_res_recebido->hide();
        pn_res_troco->hide();
        lbl_DT_FINALIZACAO->hide();
    } else if (pv_op_status_atend == 3) {
        std::vector<dados_arrrec> pagamentos;
        int64_t recebido = 0;
        int64_t troco = 0;
        dm->conectaire();
        dm->MySQL2.SQL(
            "SELECT PR.ID_PEDVEN_RECEBTO_L, PR.TP_TRANSACAO, FP.DS_FORMAPAGTO, PR.VL_PAGTO FROM PEDVEN_RECEBTO PR "
            "JOIN FORMAPAGTO FP ON PR.ID_FORMAPAGTO = FP.ID_FORMAPAGTO WHERE (PR.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
        dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
        dm->MySQL2.Open();
        while (!dm->MySQL2.eof()) {
            const int64_t vl = dm->MySQL2.campo_centavos("VL_PAGTO");
            // TP_TRANSACAO 0 is a payment; any other row is the change, shown with its sign
            // reversed, so a stored -500 cents shows 500; only the last such row counts.
            if (dm->MySQL2.campo_int("TP_TRANSACAO") == 0) {
                pagamentos.push_back({dm->MySQL2.campo_texto("DS_FORMAPAGTO").trimmed(), vl});
                recebido += vl;
            } else {
                troco = -vl;
            }
            dm->MySQL2.Next();
        }
        dm->MySQL2.Close();
        dm->desconectaire();
        monta_recebimentos(pagamentos, recebido, troco);

        dm->conectaire();
        dm->MySQL2.SQL(
            "SELECT COALESCE(LEFT(CAST(PV.DT_FINALIZACAO AS VARCHAR(32)),19),'') AS STRDTFIN FROM PEDVEN PV "
            "WHERE (PV.ID_PEDVEN_L = :IDPVL);");
        dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
        dm->MySQL2.Open();
        const QString fin = dm->MySQL2.eof() ? QString() : dm->MySQL2.campo_texto("STRDTFIN");
        dm->MySQL2.Close();
        dm->desconectaire();
        lbl_DT_FINALIZACAO->setText(data_hora_curta(le_data_hora_web(fin)));
        lbl_DT_FINALIZACAO->show();
    } else {
        pn_res_recebido->hide();
        pn_res_troco->hide();
        lbl_DT_FINALIZACAO->hide();
    }

    // Clears the flag the load's own setChecked calls set, so a later click on the already-checked
    // button still asks nothing.
    troco_trocou_ = false;
    pv_carregou = true;
    ajusta_largura();
}

void TfPedVen::apaga_rotulos_recebimentos() {
    // The payment lines of an earlier load go, so a reload never shows them
    // twice.
    const auto antigos = pn_res_recebido->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* l : antigos) {
        if (l->objectName().startsWith("lbl_tx_") || l->objectName().startsWith("lbl_vl_")) {
            l->hide();
            l->setParent(nullptr);
            delete l;
        }
    }
}

// No payment hides the total line; one shows its form as the caption with its amount and no lines
// below; several show "Total recebido" and one line per payment, with the panel 28 + 20n high: 3
// payments give 88, their lines at 25, 45 and 65.
void TfPedVen::monta_recebimentos(const std::vector<dados_arrrec>& pagamentos, int64_t recebido, int64_t troco) {
    const int n = static_cast<int>(pagamentos.size());
    if (n == 0) {
        pn_res_recebido->hide();
    } else if (n == 1) {
        st_caption_rec_total->setText(pagamentos[0].ds_formapagto);
        lbl_res_vl_rec_total->setText(formata_centavos(pagamentos[0].vl_pagto));
        pn_res_recebido->setFixedHeight(28);
        pn_res_recebido->show();
    } else {
        st_caption_rec_total->setText("Total recebido");
        lbl_res_vl_rec_total->setText(formata_centavos(recebido));
        for (int i = 0; i < n; ++i) {
            auto* tx = new QLabel(pagamentos[static_cast<size_t>(i)].ds_formapagto, pn_res_recebido);
            tx->setObjectName(QStringLiteral("lbl_tx_%1").arg(i));
            tx->setGeometry(48, 25 + 20 * i, 168, 19);
            tx->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            tx->show();
            auto* vl = new QLabel(formata_centavos(pagamentos[static_cast<size_t>(i)].vl_pagto), pn_res_recebido);
            vl->setObjectName(QStringLiteral("lbl_vl_%1").arg(i));
            vl->setGeometry(216, 25 + 20 * i, 70, 19);
            vl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            vl->show();
        }
        pn_res_recebido->setFixedHeight(28 + 20 * n);
        pn_res_recebido->show();
    }
    // The change line shows only for a nonzero change.
    if (troco != 0) {
        lbl_res_vl_troco->setText(formata_centavos(troco));
        pn_res_troco->show();
    } else {
        pn_res_troco->hide();
    }
    // Places the lines and the window's width once every text is known.
    arruma_recebimentos();
}

// ---------------------------------------------------------------- display

void TfPedVen::refresha_itens(int id_prodserv) {
    // Rebuilt from ar_itens each time: ar_linhas gets the index of each shown item, in ar_itens
    // order, so grid row r belongs to ar_itens[ar_linhas[r]].
    sg1->setRowCount(0);
    ar_linhas.clear();
    int linha_sel = 1;
    int64_t soma_qt = 0;
    int64_t soma_vl = 0;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    for (size_t i = 0; i < ar_itens.size(); ++i) {
        const dados_itens& it = ar_itens[i];
        if (it.excluido) continue;
        const int r = static_cast<int>(ar_linhas.size());
        ar_linhas.push_back(static_cast<int>(i));
        sg1->setRowCount(r + 1);
        auto celula = [&](int c, const QString& texto, Qt::Alignment al) {
            auto* cel = new QTableWidgetItem(texto);
            cel->setTextAlignment(al);
            sg1->setItem(r, c, cel);
        };
        // Numbered from 01 in a two-digit field: row 0 shows "01", row 11 shows "12".
        celula(0, QStringLiteral("%1").arg(r + 1, 2, 10, QChar(u'0')), Qt::AlignCenter);
        celula(1, it.nm_prodserv_s.trimmed(), Qt::AlignLeft | Qt::AlignVCenter);
        // The trailing space keeps values off the cell's right edge; the constructor's widths
        // count it.
        celula(2, formata_inteiro(it.qt_venda) + " ", direita);
        celula(3, formata_centavos(valor_unitario_exibido(it)) + " ", direita);
        celula(4, formata_centavos(it.vl_total_final) + " ", direita);
        // The row selected is the given product's, the last one when several items share it; an id
        // no shown item has leaves row 1.
        if (it.id_prodserv == id_prodserv) linha_sel = r + 1;
        soma_qt += it.qt_venda;
        soma_vl += it.vl_total_final;
    }
    // With every item removed the grid is empty and nothing is selected.
    if (!ar_itens.empty() && linha_sel <= sg1->rowCount()) sg1->setCurrentCell(linha_sel - 1, 0);

    if (ar_linhas.empty()) {
        st_qt_totalll->clear();
        st_vl_totalll->clear();
        st_qt_totalll->hide();
        st_vl_totalll->hide();
    } else {
        st_qt_totalll->setText(formata_inteiro(soma_qt) + " ");
        st_vl_totalll->setText(formata_centavos(soma_vl) + " ");
        st_qt_totalll->show();
        st_vl_totalll->show();
    }
    // The change depends on the new total, so it follows the grid; summary and width follow their
    // texts.
    calcula_troco();
    refresha_resumo();
    ajusta_largura();
}

// Runs only while the change label is shown, that is while a change was asked: paying with 50,00
// for a total of 43,70 shows R$ 6,30 in navy; a total of 52,00 shows -2,00 in red.
void TfPedVen::calcula_troco() {
    if (lbl_troco->isHidden()) return;
    pv_vl_troco = pv_vl_troco_para - total_pedido();
    lbl_troco->setText("R$ " + formata_centavos(pv_vl_troco));
    pinta_rotulo(lbl_troco, pv_vl_troco >= 0 ? COR_NAVY : COR_ERRO, true);
}

// Hidden when the gross total of the shown items is 0 (no items, or only items priced 0); the
// discount and final rows show only when the discounts sum to a nonzero amount.
void TfPedVen::refresha_resumo() {
    int64_t total = 0;
    int64_t descontos = 0;
    int64_t receber = 0;
    for (int i : ar_linhas) {
        const dados_itens& it = ar_itens[static_cast<size_t>(i)];
        total += it.vl_total;
        descontos += it.vl_desconto;
        receber += it.vl_total_final;
    }
    if (total == 0) {
        pnResumo->hide();
        return;
    }
    pnResumo->show();
    lbl_res_vl_total->setText(formata_centavos(total));
    pn_res_row1->show();
    if (descontos != 0) {
        lbl_res_vl_desc->setText(formata_centavos(descontos));
        lbl_res_vl_total_final->setText(formata_centavos(receber));
        pn_res_row2->show();
        pn_res_row3->show();
    } else {
        pn_res_row2->hide();
        pn_res_row3->hide();
    }
}

// ---------------------------------------------------------------- change

void TfPedVen::rb_troco_noClick() {
    // Runs only after a load; the guard's destructor restores both flags on every way out, also
    // when a dialog throws.
    if (!pv_carregou) return;
    // The buttons are set from here too; that must not ask again.
    pv_carregou = false;
    struct Rearma {
        TfPedVen* janela;
        ~Rearma() {
            janela->troco_trocou_ = false;
            pv_carregou = true;
        }
    } rearma{this};

    if (rb_troco_yes->isChecked()) {
        std::optional<int64_t> valor;
        // Asks until the clerk cancels or gives a text le_decimal accepts and le_centavos
        // converts; an empty or unreadable text asks again.
        for (;;) {
            const auto resposta = mensagens::pede_texto(this, "TROCO", "Providenciar troco para R$:", QString());
            if (!resposta) break;
            const QString t = resposta->trimmed();
            if (t.isEmpty() || !le_decimal(t)) continue;
            // Kept in cents: the amount is stored and compared as money.
            valor = le_centavos(t);
            if (valor) break;
        }
        if (valor) {
            lbl_troco_para->setText("para R$ " + formata_centavos(*valor));
            lbl_troco_para->show();
            pv_vl_troco_para = *valor;
            lbl_troco->show();
            calcula_troco();
        } else {
            // Cancelling the question puts the buttons back on "Não" with no amount.
            rb_troco_no->setChecked(true);
            pv_vl_troco_para = 0;
            lbl_troco_para->hide();
            lbl_troco->hide();
        }
    } else {
        // Choosing "Não" drops the amount and hides both labels.
        lbl_troco_para->clear();
        lbl_troco->clear();
        lbl_troco_para->hide();
        lbl_troco->hide();
        pv_vl_troco_para = 0;
    }
}

// ---------------------------------------------------------------- cancellation panel

void TfPedVen::tmr_load_cancelTimer() {
    // Reads the cancellation row (its time, the user's name or, when that is NULL, the e-mail, and
    // the reason), then lays the panel out to fit them.
    tmr_load_cancel->stop();
    FechaConexaoAoSair fecha;
    dm->conectaire();
    dm->MySQL3.SQL(
        "SELECT PC.DT_CANCELAMENTO, COALESCE(U.NM_USUARIO, U.DS_EMAIL) AS NMUSER, COALESCE(PC.DS_MOTIVO,'') AS DSMOTIVO "
        "FROM PEDVEN_CANCEL PC JOIN USUARIO U ON PC.ID_USUARIO_UNIDADE = U.ID_USUARIO_UNIDADE "
        "WHERE (PC.ID_PEDVEN_L = :IDPL);");
    dm->MySQL3.bind_int("IDPL", pv_id_pedven);
    dm->MySQL3.Open();
    pn_cancel->show();
    // Without a cancellation row that names its user the panel still says
    // the order is cancelled, with nothing more.
    if (!dm->MySQL3.eof()) {
        lbl_canceladopor->setText("(em " + data_hora_curta(dm->MySQL3.campo_datahora("DT_CANCELAMENTO")) + " por " +
                                  dm->MySQL3.campo_texto("NMUSER") + ")");
        lbl_motcanc->setText(dm->MySQL3.campo_texto("DSMOTIVO").trimmed());
    } else {
        lbl_canceladopor->clear();
        lbl_motcanc->clear();
    }
    dm->MySQL3.Close();
    // "PEDIDO CANCELADO" whole, who cancelled beside it (on more lines when
    // the name is long), the reason below both.
    Label6->setFixedWidth(std::max(150, Label6->fontMetrics().horizontalAdvance(Label6->text()) + 2));
    const int x_por = Label6->x() + Label6->width() + 6;
    const int largura_por = pn_cancel->width() - 4 - x_por;
    // The height comes from word-wrapping the text into that width with no height limit, at least
    // 19.
    const int altura_por = std::max(
        19, lbl_canceladopor->fontMetrics()
                .boundingRect(QRect(0, 0, largura_por, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                              lbl_canceladopor->text())
                .height());
    lbl_canceladopor->setGeometry(x_por, 4, largura_por, altura_por);
    // The reason starts one pixel below: after a single 19-pixel line, at 4 + 19 + 1 = 24.
    const int y_motivo = 4 + altura_por + 1;
    Label8->move(Label8->x(), y_motivo);
    lbl_motcanc->move(lbl_motcanc->x(), y_motivo);
    const int largura = lbl_motcanc->maximumWidth();
    const int altura_motivo = std::max(
        lbl_motcanc->fontMetrics().height(),
        lbl_motcanc->fontMetrics()
            .boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap | Qt::AlignLeft, lbl_motcanc->text())
            .height());
    lbl_motcanc->setGeometry(lbl_motcanc->x(), lbl_motcanc->y(), largura, altura_motivo);
    // Panel height is the reason's height plus its top plus 4: 19 + 24 + 4 = 47 for one line each.
    pn_cancel->setFixedHeight(altura_motivo + y_motivo + 4);
    pn_cancel->update();
    update();
}

// ---------------------------------------------------------------- items

namespace {

// A product found for the order: id, short name and its price in the
// customer's table (0 without one).
struct produto_achado {
    int id_prodserv = 0;
    QString nm_prodserv_s;
    int64_t vl_venda = 0;
};

// The product's price in the customer's table. The station may hold several
// rows of one table for a product (the web service replaced a row and a
// removal never reaches the station): the one with the highest id, the last
// the web service added, is the price, for every reader alike.
const char* const SQL_PRECO_DA_TABELA =
    "COALESCE((SELECT FIRST 1 PT.VL_VENDA FROM PRODSERV_TABPRECO PT WHERE ((PT.ID_PRODSERV = PS.ID_PRODSERV) AND "
    "(PT.ID_TABPRECO = :IDTP)) ORDER BY PT.ID_PRODSERV_TABPRECO DESC),0) AS VL_VENDA";

// Reads by name the three columns both searches select.
produto_achado le_produto(TConsulta& q) {
    return {q.campo_int("ID_PRODSERV"), q.campo_texto("NM_PRODSERV_S"), q.campo_centavos("VL_VENDA")};
}

}  // namespace

// Bar code first: an exact match among active products (OP_STATUS 1), the first row when several
// share it; the cast gives the parameter the field's 1000 characters.
void TfPedVen::ed_incButtonClick() {
    const QString texto = ed_inc->text().trimmed();
    // Nothing happens for an empty field or a read-only order.
    if (texto.isEmpty() || somente_leitura()) return;

    // Optional so the wait cursor can be dropped before a chooser opens.
    std::optional<mensagens::CursorEspera> cursor;
    cursor.emplace();
    FechaConexaoAoSair fecha;
    dm->conectaire();

    std::optional<produto_achado> produto;
    dm->MySQL1.SQL(QStringLiteral("SELECT PS.ID_PRODSERV, PS.NM_PRODSERV_S, ") + SQL_PRECO_DA_TABELA +
                   " FROM PRODSERV PS WHERE ((PS.CD_CODIGOBARRAS = CAST(:CODBAR AS VARCHAR(1000))) AND "
                   "(PS.OP_STATUS = 1));");
    dm->MySQL1.bind_texto("CODBAR", texto);
    dm->MySQL1.bind_int("IDTP", pv_id_tabpreco);
    dm->MySQL1.Open();
    if (!dm->MySQL1.eof()) produto = le_produto(dm->MySQL1);
    dm->MySQL1.Close();

    if (!produto) {
        // Every word must occur somewhere in the names or the reference;
        // each word is a parameter of its own.
        const QStringList palavras = texto.split(u' ');
        QStringList condicoes;
        for (int i = 0; i < palavras.size(); ++i)
            condicoes << QStringLiteral("(PS.NM_PRODSERV_S || COALESCE(PS.NM_PRODSERV_L, '') || "
                                        "COALESCE(PS.DS_REFERENCIA, '') CONTAINING CAST(:W%1 AS VARCHAR(1000)))")
                             .arg(i);
        dm->MySQL1.SQL(QStringLiteral("SELECT PS.ID_PRODSERV, PS.NM_PRODSERV_S, ") + SQL_PRECO_DA_TABELA +
                       ", PS.TP_CADASTRO FROM PRODSERV PS WHERE (" + condicoes.join(" AND ") +
                       " AND (PS.OP_STATUS = 1)) ORDER BY 2 ASC;");
        for (int i = 0; i < palavras.size(); ++i) dm->MySQL1.bind_texto(QStringLiteral("W%1").arg(i), palavras[i]);
        dm->MySQL1.bind_int("IDTP", pv_id_tabpreco);
        dm->MySQL1.Open();
        std::vector<produto_achado> achados;
        while (!dm->MySQL1.eof()) {
            achados.push_back(le_produto(dm->MySQL1));
            dm->MySQL1.Next();
        }
        dm->MySQL1.Close();
        dm->desconectaire();

        // Nothing found leaves the field's text in place for correction.
        if (achados.empty()) {
            mostra_msg("ITEM NÃO ENCONTRADO", COR_ERRO, true);
            return;
        }
        if (achados.size() == 1) {
            produto = achados.front();
        } else {
            // The chooser reads ps_itens and answers through ps_confirmou and its selected index;
            // the index is checked against the list before use, and a cancelled chooser adds
            // nothing.
            TfProdServSel escolha(this);
            fProdServSel = &escolha;
            escolha.setWindowTitle("SELECIONE O ITEM");
            escolha.setWindowIcon(icone_geral_16(130));
            escolha.move(x() + 4, y() + 94);
            ps_itens.clear();
            for (const auto& a : achados) ps_itens.push_back({a.id_prodserv, a.nm_prodserv_s, a.vl_venda});
            escolha.tmr_loadinfo->stop();
            escolha.tmr_loadinfo->start();
            ps_confirmou = false;
            // Dropped before the modal, so the chooser shows the normal cursor.
            cursor.reset();
            mensagens::mostra_modal(&escolha);
            const int i = escolha.indice_selecionado();
            if (ps_confirmou && i >= 0 && i < static_cast<int>(ps_itens.size())) {
                const auto& p = ps_itens[static_cast<size_t>(i)];
                produto = produto_achado{p.id_prodserv, p.nm_prodserv_s, p.vl_venda};
            }
        }
        if (!produto) return;
    }

    // The same product again: a removed line comes back as it was, a live
    // one gains one unit at its own price.
    bool achou = false;
    // The loop has no break, so every item of the product is touched; a live one of 2 units at 350
    // with 100 off becomes 3 units, total 1050, final 950.
    for (dados_itens& it : ar_itens) {
        if (it.id_prodserv != produto->id_prodserv) continue;
        achou = true;
        if (it.excluido) {
            it.excluido = false;
        } else {
            it.qt_venda += 1;
            it.vl_total += it.vl_unitario;
            it.vl_total_final = it.vl_total - it.vl_desconto;
        }
    }
    if (!achou) {
        // A new product enters as one unit at the table price with no discount and no stored id,
        // so the next store inserts it.
        dados_itens novo;
        novo.id_prodserv = produto->id_prodserv;
        novo.nm_prodserv_s = produto->nm_prodserv_s;
        novo.vl_unitario = produto->vl_venda;
        novo.qt_venda = 1;
        novo.vl_total = produto->vl_venda;
        novo.vl_desconto = 0;
        novo.vl_total_final = produto->vl_venda;
        ar_itens.push_back(novo);
    }
    // Selects the product's row and empties the field for the next scan.
    refresha_itens(produto->id_prodserv);
    ed_inc->clear();
}

// Edits the current row's item in TfPedVenItem; the product id is kept to reselect its row after
// the refresh.
void TfPedVen::sg1DblClick() {
    const int linha = linha_atual();
    if (linha < 1) return;
    std::optional<mensagens::CursorEspera> cursor;
    cursor.emplace();
    const size_t indice = static_cast<size_t>(ar_linhas[static_cast<size_t>(linha - 1)]);
    const int id_prodserv = ar_itens[indice].id_prodserv;

    TfPedVenItem dialogo(this);
    // The dialog is reachable through fPedVenItem while open; pvi_confirmou is cleared before it
    // and read after it.
    fPedVenItem = &dialogo;
    dialogo.setWindowTitle("EDITAR ITEM NA VENDA");
    dialogo.setWindowIcon(icone_geral_16(1));
    dialogo.move(x() + 407, y() + 65);

    const dados_itens& it = ar_itens[indice];
    dialogo.st_ID->setText(zeros6(it.id_prodserv));
    dialogo.st_NM_PRODVEN->setText(" " + it.nm_prodserv_s);
    {
        // An item that grew past the control's limit by repeated adding is
        // shown as it is.
        const QSignalBlocker bloqueio(dialogo.se_QT_ITEM);
        // 130 units set a maximum of 130; fewer keep 100.
        dialogo.se_QT_ITEM->setMaximum(static_cast<int>(std::max<int64_t>(100, it.qt_venda)));
        dialogo.se_QT_ITEM->setValue(static_cast<int>(it.qt_venda));
    }
    dialogo.ed_VL_UNITARIO->setText(formata_centavos(it.vl_unitario));
    dialogo.st_VL_TOTAL->setText(formata_centavos(it.vl_total));
    dialogo.ed_VL_DESCONTO->setText(formata_centavos(it.vl_desconto));
    // The percent shown: 1,50 off a total of 10,00 gives 15,00; with no discount or no total it is
    // 0,00, which also avoids a division by zero.
    if (it.vl_desconto == 0 || it.vl_total == 0)
        dialogo.ed_PC_DESCONTO->setText("0,00");
    else
        dialogo.ed_PC_DESCONTO->setText(formata_valor(arredonda(
            2, (static_cast<long double>(it.vl_desconto) / 100.0L) / (static_cast<long double>(it.vl_total) / 100.0L) *
                   100.0L)));
    dialogo.st_VL_TOTAL_FINAL->setText(formata_centavos(it.vl_total_final));

    // Read-only: values shown, every edit and the confirm button disabled.
    if (somente_leitura()) {
        dialogo.se_QT_ITEM->setEnabled(false);
        dialogo.ed_VL_UNITARIO->setEnabled(false);
        dialogo.ed_VL_DESCONTO->setEnabled(false);
        dialogo.ed_PC_DESCONTO->setEnabled(false);
        dialogo.btn_Confirma->setEnabled(false);
    }
    pvi_confirmou = false;
    cursor.reset();
    mensagens::mostra_modal(&dialogo);

    // Applied only when confirmed, when the window is still editable, and when the dialog can give
    // its values back.
    if (pvi_confirmou && !somente_leitura()) {
        if (const auto v = dialogo.valores_mostrados()) {
            dados_itens& alvo = ar_itens[indice];
            alvo.qt_venda = v->qt_venda;
            alvo.vl_unitario = v->vl_unitario;
            alvo.vl_total = v->vl_total;
            alvo.vl_desconto = v->vl_desconto;
            alvo.vl_total_final = v->vl_total_final;
        }
    }
    // Refreshed also after a cancel, which reselects the same row.
    refresha_itens(id_prodserv);
}

void TfPedVen::remove_item_atual() {
    // A finished or cancelled order keeps its items.
    const int linha = linha_atual();
    if (linha < 1 || pv_op_status_atend != 1 || somente_leitura()) return;
    if (!mensagens::pergunta_sim_nao(this, "RETIRAR ESTE ITEM DO PEDIDO?", "CONFIRMAR")) return;
    // The item is marked, not erased: a stored item must stay in ar_itens so the next store
    // deletes its row.
    ar_itens[static_cast<size_t>(ar_linhas[static_cast<size_t>(linha - 1)])].excluido = true;
    refresha_itens(0);
    // Focus returns to the item field for the next scan.
    ed_inc->setFocus();
}

// ---------------------------------------------------------------- storing

bool TfPedVen::gravou_venda() {
    // What to put back when the store fails half-way.
    const int id_pedven_antes = pv_id_pedven;
    std::vector<int> ids_antes;
    ids_antes.reserve(ar_itens.size());
    // One id per item in ar_itens order; the store never reorders ar_itens, so index i keeps
    // naming the same item.
    for (const auto& it : ar_itens) ids_antes.push_back(it.id_pedven_prodserv_l);

    bool ok = false;
    try {
        // A read that fails ends the store: its default is no unit's id.
        const QString texto_idud = dm->veire_parametro_ou_falha("pID_UNIDADE_DATABASE", "0");
        bool numero = false;
        // Spaces around the number are allowed; "12x" or an empty text fails.
        const int idud = texto_idud.trimmed().toInt(&numero);
        if (!numero) throw ErroBanco(("'" + texto_idud + "' não é um valor inteiro válido").toStdString());

        // Read once, before the transaction, so a rerun writes the same values.
        const int tp_frete = rb_TP_FRETE_RET->isChecked() ? 1 : 0;
        const int op_troco = rb_troco_yes->isChecked() ? 1 : 0;
        const QString forma = cb_DS_FORMA_PAGTO->currentText().trimmed();
        const QString observacoes = ed_DS_OBSERVACOES->toPlainText().trimmed();

        // The header, its _LPK copy, the items and the deletions stand or
        // fall together: a store that fails half-way leaves no orphan order
        // for the next store to duplicate, and no item whose id the window
        // would believe stored. When the store met a row another station was
        // writing, it runs once more from the window's ids: the version check
        // then tells a change committed there, and a row still held fails at
        // once.
        versao_pedven gravada;
        dm->com_conflito_conferido([&] {
            // Each run starts from the ids of before the store, never from ids an earlier, failed
            // run had assigned.
            pv_id_pedven = id_pedven_antes;
            for (size_t i = 0; i < ar_itens.size() && i < ids_antes.size(); ++i)
                ar_itens[i].id_pedven_prodserv_l = ids_antes[i];
            TTransacao transacao(dm);
            // A new order: insert, then copy its id into ID_PEDVEN_LPK in a second statement that
            // also returns the version the window keeps.
            if (pv_id_pedven == 0) {
                dm->MySQL2.SQL(
                    "INSERT INTO PEDVEN (ID_UNIDADE_DATABASE, TP_FRETE, DT_PEDVEN, HR_PEDVEN, DTHR_PEDVEN, "
                    "ID_CLIFOR, DS_FORMA_PAGTO_PREV, OP_TROCO, VL_TROCO_PARA, OP_STATUS_ATEND, DS_OBSERVACOES, "
                    "OP_CHANGED_L, DT_ADD, DT_UPDATE) VALUES (:IDUD, :TPFRT, :DTPV, :HRPV, :DTHRPV, :IDCLI, :DSFP, "
                    ":OPTRC, :VLTRC, 1, :DSOBS, 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING (ID_PEDVEN_L);");
                dm->MySQL2.bind_int("IDUD", idud);
                dm->MySQL2.bind_int("TPFRT", tp_frete);
                dm->MySQL2.bind_data("DTPV", dthr_pedven.date());
                dm->MySQL2.bind_hora("HRPV", dthr_pedven.time());
                dm->MySQL2.bind_datahora("DTHRPV", dthr_pedven);
                dm->MySQL2.bind_int("IDCLI", pv_id_clifor);
                dm->MySQL2.bind_texto_ou_null("DSFP", forma);
                dm->MySQL2.bind_int("OPTRC", op_troco);
                dm->MySQL2.bind_centavos("VLTRC", pv_vl_troco_para);
                dm->MySQL2.bind_texto_ou_null("DSOBS", observacoes);
                dm->MySQL2.Open();
                // An insert that returns no id ends the store as an error.
                if (dm->MySQL2.eof()) throw ErroBanco("O pedido não recebeu número");
                const int novo_id = dm->MySQL2.campo_int("ID_PEDVEN_L");
                dm->MySQL2.Close();

                dm->MySQL2.SQL("UPDATE PEDVEN SET ID_PEDVEN_LPK = :IDNPV WHERE ID_PEDVEN_L = :IDNPV RETURNING "
                               "CAST(DT_UPDATE AS VARCHAR(32)) AS DT_UPDATE_TXT, OP_STATUS, OP_STATUS_ATEND;");
                dm->MySQL2.bind_int("IDNPV", novo_id);
                dm->MySQL2.Open();
                if (dm->MySQL2.eof()) throw ErroBanco("O pedido não recebeu número");
                gravada = {dm->MySQL2.campo_texto("DT_UPDATE_TXT"), dm->MySQL2.campo_int("OP_STATUS"),
                           dm->MySQL2.campo_int("OP_STATUS_ATEND")};
                dm->MySQL2.Close();
                // Set only after both statements; the next run or the catch puts the earlier id
                // back.
                pv_id_pedven = novo_id;
            } else {
                dm->MySQL2.SQL(
                    "UPDATE PEDVEN SET TP_FRETE = :TPFRT, ID_CLIFOR = :IDCLI, DS_FORMA_PAGTO_PREV = :DSFP, OP_TROCO = "
                    ":OPTRC, VL_TROCO_PARA = :VLTRC, DS_OBSERVACOES = :DSOBS, DT_UPDATE = CURRENT_TIMESTAMP, "
                    "OP_CHANGED_L = 1 WHERE ID_PEDVEN_L = :IDPVL AND OP_STATUS = :STL AND OP_STATUS_ATEND = :STAL AND "
                    "CAST(DT_UPDATE AS VARCHAR(32)) IS NOT DISTINCT FROM :DTUPDL RETURNING CAST(DT_UPDATE AS "
                    "VARCHAR(32)) AS DT_UPDATE_TXT;");
                dm->MySQL2.bind_int("TPFRT", tp_frete);
                dm->MySQL2.bind_int("IDCLI", pv_id_clifor);
                dm->MySQL2.bind_texto_ou_null("DSFP", forma);
                dm->MySQL2.bind_int("OPTRC", op_troco);
                dm->MySQL2.bind_centavos("VLTRC", pv_vl_troco_para);
                dm->MySQL2.bind_texto_ou_null("DSOBS", observacoes);
                dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
                // Only the version and status this window read: another
                // station's store, finish or cancel since then wins, and nothing
                // of this one is written over it. The version is compared as the
                // database's text of it, at the column's own precision.
                dm->MySQL2.bind_int("STL", pv_versao.op_status);
                dm->MySQL2.bind_int("STAL", pv_versao.op_status_atend);
                dm->MySQL2.bind_texto_ou_null("DTUPDL", pv_versao.dt_update);
                dm->MySQL2.Open();
                // No row updated comes back as one row of NULLs.
                if (dm->MySQL2.eof() || dm->MySQL2.campo_nulo("DT_UPDATE_TXT")) recusa_venda_alterada();
                // This update leaves both statuses as they were, so the matched ones are kept with
                // the new time.
                gravada = {dm->MySQL2.campo_texto("DT_UPDATE_TXT"), pv_versao.op_status, pv_versao.op_status_atend};
                dm->MySQL2.Close();
            }

            // The item's product, quantity and amounts, as an insert and an
            // update both write them.
            const auto liga_valores_item = [](const dados_itens& it) {
                dm->MySQL3.bind_int("IDPS", it.id_prodserv);
                // Whole units, bound as a double.
                dm->MySQL3.bind_double("QT", static_cast<double>(it.qt_venda));
                dm->MySQL3.bind_centavos("VLU", it.vl_unitario);
                dm->MySQL3.bind_centavos("VLT", it.vl_total);
                dm->MySQL3.bind_centavos("VLD", it.vl_desconto);
                dm->MySQL3.bind_centavos("VLTF", it.vl_total_final);
            };
            for (dados_itens& it : ar_itens) {
                // Three cases: live without an id is inserted and its id copied to the _LPK
                // column; live with an id is updated by id; removed with an id is deleted. A
                // removed item never stored writes nothing.
                if (!it.excluido && it.id_pedven_prodserv_l == 0) {
                    dm->MySQL3.SQL(
                        "INSERT INTO PEDVEN_PRODSERV (ID_UNIDADE_DATABASE, ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, "
                        "VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) VALUES (:IDUD, :IDPVL, :IDPS, :QT, :VLU, "
                        ":VLT, :VLD, :VLTF) RETURNING (ID_PEDVEN_PRODSERV_L);");
                    dm->MySQL3.bind_int("IDUD", idud);
                    dm->MySQL3.bind_int("IDPVL", pv_id_pedven);
                    liga_valores_item(it);
                    dm->MySQL3.Open();
                    if (dm->MySQL3.eof()) throw ErroBanco("O item não recebeu número");
                    it.id_pedven_prodserv_l = dm->MySQL3.campo_int("ID_PEDVEN_PRODSERV_L");
                    dm->MySQL3.Close();

                    dm->MySQL4.SQL("UPDATE PEDVEN_PRODSERV SET ID_PEDVEN_PRODSERV_LPK = :IDPLPK WHERE "
                                   "ID_PEDVEN_PRODSERV_L = :IDPLPK;");
                    dm->MySQL4.bind_int("IDPLPK", it.id_pedven_prodserv_l);
                    dm->MySQL4.ExecSQL();
                } else if (!it.excluido) {
                    dm->MySQL3.SQL(
                        "UPDATE PEDVEN_PRODSERV SET ID_PRODSERV = :IDPS, QT_VENDA = :QT, VL_UNITARIO = :VLU, "
                        "VL_TOTAL = :VLT, VL_DESCONTO = :VLD, VL_TOTAL_FINAL = :VLTF WHERE ID_PEDVEN_PRODSERV_L = "
                        ":IDPK;");
                    liga_valores_item(it);
                    dm->MySQL3.bind_int("IDPK", it.id_pedven_prodserv_l);
                    dm->MySQL3.ExecSQL();
                } else if (it.id_pedven_prodserv_l != 0) {
                    dm->MySQL3.SQL("DELETE FROM PEDVEN_PRODSERV WHERE ID_PEDVEN_PRODSERV_L = :IDPK;");
                    dm->MySQL3.bind_int("IDPK", it.id_pedven_prodserv_l);
                    dm->MySQL3.ExecSQL();
                    // Its row is gone: the element keeps its mark but forgets the
                    // id, so that adding the product again inserts a new row
                    // instead of updating one that no longer exists (the item
                    // would silently be missing from the stored order).
                    it.id_pedven_prodserv_l = 0;
                }
            }
            // Nothing is committed until every statement has run.
            transacao.commit();
        });
        // The new version replaces the old only after the commit, so the next update matches what
        // was written.
        pv_versao = gravada;
        ok = true;
    } catch (const std::exception& e) {
        // The error text goes to pv_ds_erro and the ids go back, so the window's items match the
        // database as it was before the store.
        pv_ds_erro = QString::fromUtf8(e.what());
        pv_id_pedven = id_pedven_antes;
        for (size_t i = 0; i < ar_itens.size() && i < ids_antes.size(); ++i)
            ar_itens[i].id_pedven_prodserv_l = ids_antes[i];
    }
    // An error from disconnecting is swallowed so it cannot replace the store's result.
    try { dm->desconectaire(); } catch (...) {}

    if (ok) {
        // The number appears after the first store, and from then on the order can be cancelled.
        st_ID->setText(zeros6(pv_id_pedven));
        if (id_pedven_antes == 0) {
            mnu_arq_cancel->setEnabled(true);
            mnu_arq_cancel->setVisible(true);
            N2->setVisible(true);
        }
    }
    return ok;
}

void TfPedVen::btn_GravarClick() {
    // A stored order closes the window with accept; a failure keeps it open and shows why.
    if (gravou_venda()) {
        pv_alterou = true;
        accept();
    } else {
        mostra_msg(pv_ds_erro, COR_ERRO, false);
    }
}

// ---------------------------------------------------------------- cancelling

void TfPedVen::mnu_arq_cancelClick() {
    // Only a stored order that is not cancelled yet offers the command.
    if (pv_id_pedven == 0 || pv_op_status == 0) return;
    // Two steps: a yes/no confirmation, then a reason asked until it is not blank; cancelling
    // either ends with nothing written. The reason is stored as typed, untrimmed.
    if (!mensagens::pergunta_sim_nao(this, "CONFIRMA O CANCELAMENTO DESTA VENDA?", "CANCELAR VENDA")) return;
    QString motivo;
    for (;;) {
        const auto resposta = mensagens::pede_texto(this, "CANCELAR VENDA", "Informe o MOTIVO do cancelamento:", QString());
        if (!resposta) return;
        if (!resposta->trimmed().isEmpty()) {
            motivo = *resposta;
            break;
        }
    }

    // An exception with no text still counts as a failure through "Erro desconhecido".
    QString erro;
    try {
        // Run once more when it met a row another station was writing: the
        // version check then tells a change committed there, and a row still
        // held fails at once.
        dm->com_conflito_conferido([&] {
            TTransacao transacao(dm);
            // First one wins: only over the version and status this window read,
            // and only an active order (a cancelled one is never cancelled
            // again); otherwise neither row is written.
            dm->MySQL2.SQL(
                "UPDATE PEDVEN SET OP_STATUS = 0, OP_STATUS_ATEND = 3, DT_FINALIZACAO = CURRENT_TIMESTAMP, DT_UPDATE = "
                "CURRENT_TIMESTAMP, OP_CHANGED_L = 1 WHERE (ID_PEDVEN_L = :IDPVL) AND OP_STATUS = 1 "
                "AND OP_STATUS_ATEND = :STAL AND CAST(DT_UPDATE AS VARCHAR(32)) IS NOT DISTINCT FROM :DTUPDL "
                "RETURNING ID_PEDVEN_L;");
            // The update also sets status_atend 3 and the finishing time, so the reload afterwards
            // shows the order read-only with its cancellation.
            dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
            dm->MySQL2.bind_int("STAL", pv_versao.op_status_atend);
            dm->MySQL2.bind_texto_ou_null("DTUPDL", pv_versao.dt_update);
            dm->MySQL2.Open();
            // No row updated comes back as one row of NULLs.
            if (dm->MySQL2.eof() || dm->MySQL2.campo_nulo("ID_PEDVEN_L")) recusa_venda_alterada();
            dm->MySQL2.Close();
            dm->MySQL2.SQL(
                "INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L, DT_CANCELAMENTO, ID_USUARIO_UNIDADE, DS_MOTIVO) VALUES (:IDPVL, "
                "CURRENT_TIMESTAMP, :IDUU, :DSMOT);");
            dm->MySQL2.bind_int("IDPVL", pv_id_pedven);
            // The cancellation row names the logged-in user, whom tmr_load_cancelTimer shows.
            dm->MySQL2.bind_int("IDUU", id_usuario_logado);
            dm->MySQL2.bind_texto("DSMOT", motivo);
            dm->MySQL2.ExecSQL();
            transacao.commit();
        });
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
        if (erro.isEmpty()) erro = QStringLiteral("Erro desconhecido");
    }
    try { dm->desconectaire(); } catch (...) {}

    if (!erro.isEmpty()) {
        // The error goes on the message line under a heading line.
        mostra_msg("ERRO AO CANCELAR\n" + erro, COR_ERRO, false);
        return;
    }
    // Status 0 before the reload makes the window read-only and starts the cancellation panel's
    // timer.
    pv_op_status = 0;
    pv_fechou = true;
    pv_alterou = true;
    load_dados_pedven();
}

// ---------------------------------------------------------------- message line, keys, closing

void TfPedVen::btn_AjudaClick() {
    mostra_linha_msg(lbl_msg, *Timer1, "AJUDA AINDA NÃO DISPONÍVEL", COR_ERRO, false);
}

void TfPedVen::Timer1Timer() {
    esconde_linha_msg(lbl_msg, *Timer1);
}

// Rejecting writes nothing that was not stored.
void TfPedVen::btn_closeClick() { reject(); }

void TfPedVen::keyPressEvent(QKeyEvent* e) {
    // Esc with a modifier goes on to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btn_closeClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfPedVen::eventFilter(QObject* alvo, QEvent* e) {
    // The left panel's texts changed what it needs: the window follows.
    if (alvo == esquerda_ && e->type() == QEvent::LayoutRequest) ajusta_largura();
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Consumed here, so the dialog's own Enter handling never sees it.
        if (alvo == ed_inc && enter) {
            mensagens::protegido(this, [this]() { ed_incButtonClick(); });
            return true;
        }
        if (alvo == sg1) {
            // The keypad flag is removed, so Ctrl with the keypad's Enter works as with Return.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if (enter && mods == Qt::ControlModifier) {
                mensagens::protegido(this, [this]() { sg1DblClick(); });
                return true;
            }
            // Delete with no modifier asks and then marks the current item removed.
            if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
                mensagens::protegido(this, [this]() { remove_item_atual(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// Finishing is done by finaliza_pedven with this window.
void TfPedVen::mnu_arq_finClick() { finaliza_pedven(this); }

// Printing is done by imprime_comanda_pedven with this window.
void TfPedVen::mnu_arq_printClick() { imprime_comanda_pedven(this); }

// ---------------------------------------------------------------- for the main window

resultado_pedven abre_pedven(QWidget* dono, int id_pedven, int id_clifor, int id_tabpreco, int tp_frete,
                             int op_status, int op_status_atend) {
    // Opens the window for one order and returns what happened; the window lives on the stack for
    // this call only.
    resultado_pedven r;
    TfPedVen janela(dono);
    fPedVen = &janela;
    // A new order is titled "NOVA VENDA", a stored one "VENDA Nº" with its padded number.
    janela.setWindowTitle(id_pedven == 0 ? QStringLiteral("NOVA VENDA") : "VENDA Nº " + zeros6(id_pedven));
    janela.setWindowIcon(icone_geral_16(128));
    // Placed relative to the owner only when one is given.
    if (dono) janela.move(dono->x() + 2, dono->y() + 90);
    // Set before loading, which reads them; the load may replace status, status_atend and freight
    // kind with the stored ones.
    pv_id_pedven = id_pedven;
    pv_id_clifor = id_clifor;
    pv_tp_frete = tp_frete;
    pv_op_status = op_status;
    pv_op_status_atend = op_status_atend;
    pv_id_tabpreco = id_tabpreco;
    janela.load_dados_pedven();
    // Cleared after the load, so the result tells only what happened while the window was shown.
    pv_alterou = false;
    pv_fechou = false;
    pv_desatualizado = false;
    // A stored order whose status, status_atend or freight kind differs from what the caller
    // passed marks the caller's list as out of date.
    r.desatualizado = id_pedven != 0 && (pv_op_status != op_status || pv_op_status_atend != op_status_atend ||
                                         pv_tp_frete != tp_frete);
    // Finished or cancelled elsewhere since the caller read it: shown as
    // pending it would take payment or changes a second time.
    if (id_pedven != 0 && op_status == 1 && op_status_atend == 1 && !pv_versao.pendente()) {
        // Returns without showing the window, handing the caller the version read and the ids.
        r.nao_pendente = true;
        r.lida = pv_versao;
        r.tp_frete = tp_frete;
        r.id_pedven = id_pedven;
        return r;
    }
    // A bar code scanned as soon as the window opens goes into the item field.
    if (janela.ed_inc->isEnabled()) janela.ed_inc->setFocus();
    mensagens::mostra_modal(&janela);
    r.alterou = pv_alterou;
    r.fechou = pv_fechou;
    r.desatualizado = r.desatualizado || pv_desatualizado;
    // Freight kind as the buttons show it when the window closes.
    r.tp_frete = janela.rb_TP_FRETE_RET->isChecked() ? 1 : 0;
    // Holds the new id when a new order was stored, 0 when it never was.
    r.id_pedven = pv_id_pedven;
    return r;
}
