// The sales order window: loading a new or stored order and everything it
// shows (grid, footers, summary, change, receipts, cancellation).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "sales/u_fpedven.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/cabe_texto.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"

namespace {

// Fixed emission time so every formatted date is predictable; its seconds are dropped when shown,
// as "09:05" later confirms.
const QDateTime EMISSAO(QDate(2024, 3, 15), QTime(9, 5, 30));

// Each test starts from the base sale seed plus two users and three extra products. User 6 has an
// empty name, so the cancellation caption must fall back to the e-mail. Product 10 is only used by
// the layout test at the end.
class JanelaPedido : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        sementes::usuario(6, "", "sem.nome@loja.com.br");
        sementes::prodserv({.id = 10, .nome_s = "Torta salgada"});
        sementes::prodserv({.id = 11, .nome_s = "Suco de laranja"});
        sementes::prodserv({.id = 12, .nome_s = "Refrigerante lata"});
    }

    // Returns an empty string when the grid has no item at that cell, so a missing cell fails the
    // comparison instead of dereferencing null.
    static QString celula(TfPedVen& j, int linha, int coluna) {
        auto* c = j.sg1->item(linha, coluna);
        return c ? c->text() : QString();
    }

    // Text colour is read from the label's palette, the WindowText role, which is where the change
    // and message labels get their blue or red.
    static QColor cor(QLabel* l) { return l->palette().color(QPalette::WindowText); }
};

// With no order id the window starts empty. The emission time must fall between a second before
// the load and now; the second of slack covers a clock tick during the call.
TEST_F(JanelaPedido, ANewOrderShowsNoNumberTheCurrentTimeAndAnEmptyGrid) {
    TfPedVen j;
    const QDateTime antes = QDateTime::currentDateTime();
    carrega_pedido(j, {.tp_frete = 1});
    EXPECT_EQ(j.st_ID->text(), "");
    EXPECT_GE(j.dthr_pedven, antes.addSecs(-1));
    EXPECT_LE(j.dthr_pedven, QDateTime::currentDateTime());
    // The label must match the stored timestamp to the minute, so the label and the field cannot
    // drift apart.
    EXPECT_EQ(j.lbl_DT_EMISSAO->text(), j.dthr_pedven.toString("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(j.lbl_ID_CLIFOR->text(), "000001");
    EXPECT_EQ(j.st_NM_CLIFOR->text(), "Maria da Silva");
    // Street and number are joined by a comma without a space, and the postal code line follows a
    // CRLF with the city and state after padding.
    EXPECT_EQ(j.lbl_DS_ENDERECO->text(), "Rua das Flores,120 - Centro\r\n13010-000      Campinas/SP");
    EXPECT_EQ(pv_id_tabpreco, 1);
    // tp_frete 1 checks the RET button, while the default in the next test checks ENT.
    EXPECT_TRUE(j.rb_TP_FRETE_RET->isChecked());
    EXPECT_EQ(j.sg1->rowCount(), 0);
    EXPECT_TRUE(j.st_qt_totalll->isHidden());
    EXPECT_TRUE(j.st_vl_totalll->isHidden());
    EXPECT_TRUE(j.pnResumo->isHidden());
    EXPECT_FALSE(j.mnu_arq_cancel->isVisible());
    EXPECT_FALSE(j.mnu_arq_cancel->isEnabled());
    EXPECT_FALSE(j.N2->isVisible());
    EXPECT_TRUE(j.lbl_DT_FINALIZACAO->isHidden());
    EXPECT_TRUE(j.pn_res_recebido->isHidden());
    EXPECT_TRUE(j.pn_cancel->isHidden());
    EXPECT_TRUE(j.ed_inc->isEnabled());
    EXPECT_FALSE(j.pn_btn_conf->isHidden());
    EXPECT_TRUE(j.mnu_arq_fin->isVisible());
    EXPECT_TRUE(pv_carregou);
    // Loading must not leave the database connection open.
    EXPECT_FALSE(dm->conectado());
}

// The customer's class id becomes the price table (class 2 gives table 2). The stored name is
// trimmed. A customer with no address seeded gets an empty address label.
TEST_F(JanelaPedido, TheCustomerClassGivesThePriceTableAndAMissingAddressLeavesTheLineEmpty) {
    sementes::clifor({.id = 2, .nome = "  Pedro Alves  ", .id_classe = 2});
    TfPedVen j;
    carrega_pedido(j, {.id_clifor = 2});
    EXPECT_EQ(pv_id_tabpreco, 2);
    EXPECT_EQ(j.st_NM_CLIFOR->text(), "Pedro Alves");
    EXPECT_EQ(j.lbl_DS_ENDERECO->text(), "");
    EXPECT_TRUE(j.rb_TP_FRETE_ENT->isChecked());
}

// Two items seeded: 3 × 10,00 with 1,00 off, and 1 × 58,50. The order asks for change from 100,00.
TEST_F(JanelaPedido, AnOpenOrderWithChangeShowsItsHeaderItemsAndChange) {
    const int id = sementes::pedven({.id_clifor = 1, .tp_frete = 0, .dthr = EMISSAO, .forma_pagto = "Dinheiro",
                                     .troco = true, .troco_para = 10000, .observacoes = "Tocar a campainha"});
    sementes::pedven_item(id, {.id_prodserv = 3, .qt = 3, .vl_unitario = 1000, .vl_desconto = 100});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 5850});

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    // The id is shown zero-padded to six digits.
    EXPECT_EQ(j.st_ID->text(), QString("%1").arg(id, 6, 10, QChar('0')));
    EXPECT_EQ(j.lbl_DT_EMISSAO->text(), "15/03/2024 09:05");
    EXPECT_EQ(j.cb_DS_FORMA_PAGTO->currentText(), "Dinheiro");
    EXPECT_EQ(j.ed_DS_OBSERVACOES->toPlainText(), "Tocar a campainha");
    EXPECT_TRUE(j.rb_troco_yes->isChecked());
    // The change-for amount is stored in cents: 10000 shows as "para R$ 100,00".
    EXPECT_EQ(j.lbl_troco_para->text(), "para R$ 100,00");
    EXPECT_FALSE(j.lbl_troco_para->isHidden());
    EXPECT_EQ(pv_vl_troco_para, 10000);

    // 3 x 10,00 with 1,00 off: the unit shown is 29,00 / 3.
    ASSERT_EQ(j.sg1->rowCount(), 2);
    EXPECT_EQ(celula(j, 0, 0), "01");
    EXPECT_EQ(celula(j, 0, 1), "Bolo de cenoura");
    // Numeric grid cells carry a trailing space, as do the two footers.
    EXPECT_EQ(celula(j, 0, 2), "3 ");
    // 3000 − 100 = 2900 cents; 2900 / 3 = 966.67 rounds to 967, shown as "9,67".
    EXPECT_EQ(celula(j, 0, 3), "9,67 ");
    EXPECT_EQ(celula(j, 0, 4), "29,00 ");
    EXPECT_EQ(celula(j, 1, 0), "02");
    EXPECT_EQ(celula(j, 1, 4), "58,50 ");
    EXPECT_EQ(j.sg1->currentRow(), 0);  // the first item's product
    // Quantity footer: 3 + 1 = 4. Value footer: 2900 + 5850 = 8750 cents.
    EXPECT_EQ(j.st_qt_totalll->text(), "4 ");
    EXPECT_EQ(j.st_vl_totalll->text(), "87,50 ");
    EXPECT_EQ(j.ar_itens.size(), 2u);
    // ar_itens keeps the raw cents per item. vl_total is qt × unit, and vl_total_final subtracts
    // the discount.
    EXPECT_EQ(j.ar_itens[0].vl_unitario, 1000);
    EXPECT_EQ(j.ar_itens[0].vl_total, 3000);
    EXPECT_EQ(j.ar_itens[0].vl_desconto, 100);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, 2900);
    EXPECT_GT(j.ar_itens[0].id_pedven_prodserv_l, 0);

    // Change for 100,00 on 87,50.
    EXPECT_FALSE(j.lbl_troco->isHidden());
    // 10000 − 8750 = 1250 cents, shown in dark blue (0,0,0x80) while not negative.
    EXPECT_EQ(j.lbl_troco->text(), "R$ 12,50");
    EXPECT_EQ(cor(j.lbl_troco), QColor(0, 0, 0x80));
    EXPECT_EQ(pv_vl_troco, 1250);

    // A discount shows all three summary rows.
    EXPECT_FALSE(j.pnResumo->isHidden());
    EXPECT_FALSE(j.pn_res_row2->isHidden());
    EXPECT_FALSE(j.pn_res_row3->isHidden());
    // Gross total is 3000 + 5850 = 8850, the discount is 100, and the final total is 8750. Unlike
    // the grid, these summary labels have no trailing space.
    EXPECT_EQ(j.lbl_res_vl_total->text(), "88,50");
    EXPECT_EQ(j.lbl_res_vl_desc->text(), "1,00");
    EXPECT_EQ(j.lbl_res_vl_total_final->text(), "87,50");

    // A stored order that is not cancelled offers the cancel menu item and its separator N2.
    EXPECT_TRUE(j.mnu_arq_cancel->isVisible());
    EXPECT_TRUE(j.mnu_arq_cancel->isEnabled());
    EXPECT_TRUE(j.N2->isVisible());
    EXPECT_TRUE(j.lbl_DT_FINALIZACAO->isHidden());
    EXPECT_TRUE(j.pn_cancel->isHidden());
    EXPECT_TRUE(j.Panel7->isEnabled());

    // More than the change-for amount: negative change in red.
    j.ar_itens[1].vl_total_final = 8330;
    j.refresha_itens(0);
    EXPECT_EQ(j.lbl_troco->text(), "R$ -12,30");
    EXPECT_EQ(cor(j.lbl_troco), QColor(Qt::red));
}

// 2 × 550 = 1100 cents, with no discount. Only row 1 shows, change stays off, and the payment
// method combo is blank when the order has none.
TEST_F(JanelaPedido, WithoutDiscountsOnlyTheTotalRowIsShown) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    EXPECT_FALSE(j.pnResumo->isHidden());
    EXPECT_FALSE(j.pn_res_row1->isHidden());
    EXPECT_TRUE(j.pn_res_row2->isHidden());
    EXPECT_TRUE(j.pn_res_row3->isHidden());
    EXPECT_EQ(j.lbl_res_vl_total->text(), "11,00");
    EXPECT_TRUE(j.rb_troco_no->isChecked());
    EXPECT_TRUE(j.lbl_troco->isHidden());
    EXPECT_EQ(j.cb_DS_FORMA_PAGTO->currentText(), "");
}

// Item one: 2 × 15 − 5 = 25 cents, so 12.5 per unit rounds to the even 12. Item two: 2 × 40 − 5 =
// 75, so 37.5 rounds to the even 38. Half-up would give 13 for the first.
TEST_F(JanelaPedido, TheUnitShownIsRoundedHalfToEven) {
    // 2 units with a final total of 0,25: 0,125 shows as 0,12.
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 15, .vl_desconto = 5});
    sementes::pedven_item(id, {.id_prodserv = 2, .qt = 2, .vl_unitario = 40, .vl_desconto = 5});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    EXPECT_EQ(celula(j, 0, 3), "0,12 ");
    EXPECT_EQ(celula(j, 1, 3), "0,38 ");  // 0,75 / 2 = 0,375
    // valor_unitario_exibido returns the same rounded cents the grid shows.
    EXPECT_EQ(valor_unitario_exibido(j.ar_itens[0]), 12);
}

// An order seeded with attendance status 3 and a finish time, three incoming receipts and one
// negative receipt in the second group, which the window shows as change.
TEST_F(JanelaPedido, AFinishedOrderShowsItsPaymentsChangeAndFinishTime) {
    const QDateTime fim(QDate(2024, 3, 15), QTime(10, 42, 7));
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status_atend = 3, .dt_finalizacao = fim});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 10, .vl_unitario = 550});
    sementes::pedven_recebto(id, 0, 1, 2000);
    sementes::pedven_recebto(id, 0, 3, 2500);
    sementes::pedven_recebto(id, 0, 2, 1750);
    sementes::pedven_recebto(id, 1, 1, -750);

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    EXPECT_FALSE(j.pn_res_recebido->isHidden());
    EXPECT_EQ(j.st_caption_rec_total->text(), "Total recebido");
    // 2000 + 2500 + 1750 = 6250 cents. The −750 row is left out of the received total.
    EXPECT_EQ(j.lbl_res_vl_rec_total->text(), "62,50");
    // Each payment line is 20 px apart from y 25, so with three lines the panel is 28 + 3 × 20 =
    // 88 px. The single-payment test shows the bare 28.
    EXPECT_EQ(j.pn_res_recebido->height(), 88);
    // Lines follow the order the receipts were seeded (method codes 1, 3, 2), not the method code.
    const QStringList formas{"Dinheiro", QString("Cartão Débito"), "PIX"};
    const QStringList valores{"20,00", "25,00", "17,50"};
    for (int i = 0; i < 3; ++i) {
        auto* tx = j.findChild<QLabel*>(QString("lbl_tx_%1").arg(i));
        auto* vl = j.findChild<QLabel*>(QString("lbl_vl_%1").arg(i));
        ASSERT_NE(tx, nullptr);
        ASSERT_NE(vl, nullptr);
        EXPECT_EQ(tx->text(), formas[i]);
        EXPECT_EQ(vl->text(), valores[i]);
        // Method labels sit at x 48, 168 wide, and value labels at x 216, 70 wide, all 19 px high.
        EXPECT_EQ(tx->geometry(), QRect(48, 25 + 20 * i, 168, 19));
        EXPECT_EQ(vl->geometry(), QRect(216, 25 + 20 * i, 70, 19));
    }
    EXPECT_FALSE(j.pn_res_troco->isHidden());
    // The negative receipt of −750 shows unsigned as 7,50 in the change panel.
    EXPECT_EQ(j.lbl_res_vl_troco->text(), "7,50");
    EXPECT_FALSE(j.lbl_DT_FINALIZACAO->isHidden());
    EXPECT_EQ(j.lbl_DT_FINALIZACAO->text(), "15/03/2024 10:42");

    // Read-only, but it can still be cancelled.
    EXPECT_FALSE(j.rb_TP_FRETE_ENT->isEnabled());
    EXPECT_FALSE(j.rb_TP_FRETE_RET->isEnabled());
    EXPECT_FALSE(j.Panel7->isEnabled());
    EXPECT_FALSE(j.ed_inc->isEnabled());
    EXPECT_TRUE(j.pn_btn_conf->isHidden());
    EXPECT_FALSE(j.mnu_arq_fin->isVisible());
    EXPECT_FALSE(j.mnu_arq_fin->isEnabled());
    EXPECT_TRUE(j.mnu_arq_cancel->isVisible());
    EXPECT_TRUE(j.pn_cancel->isHidden());
    // The cancellation timer only starts for cancelled orders, as the next tests show.
    EXPECT_FALSE(j.tmr_load_cancel->isActive());
    EXPECT_TRUE(j.ed_DS_OBSERVACOES->isEnabled());
    EXPECT_TRUE(j.btn_Gravar->isEnabled());
    EXPECT_TRUE(j.btn_Print->isEnabled());

    // Loading again rebuilds the payment lines instead of adding more.
    j.load_dados_pedven();
    // Three method and three value labels. A second load must replace them and keep the height at
    // 88, not stack a second set.
    EXPECT_EQ(j.pn_res_recebido->findChildren<QLabel*>(QRegularExpression("^lbl_(tx|vl)_")).size(), 6);
    EXPECT_EQ(j.pn_res_recebido->height(), 88);
}

// With one receipt the caption is that method's name instead of "Total recebido". No per-line
// labels are created, so the panel keeps its base 28 px and the change panel stays hidden.
TEST_F(JanelaPedido, OnePaymentShowsItsMethodAndNoChangePanel) {
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status_atend = 3,
                                     .dt_finalizacao = QDateTime(QDate(2024, 3, 16), QTime(8, 0))});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    sementes::pedven_recebto(id, 0, 2, 550);
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    EXPECT_EQ(j.st_caption_rec_total->text(), "PIX");
    EXPECT_EQ(j.lbl_res_vl_rec_total->text(), "5,50");
    EXPECT_EQ(j.pn_res_recebido->height(), 28);
    EXPECT_TRUE(j.pn_res_troco->isHidden());
    EXPECT_EQ(j.findChild<QLabel*>("lbl_tx_0"), nullptr);
}

// The reason is stored padded with two spaces each side and is long enough to wrap.
TEST_F(JanelaPedido, ACancelledOrderShowsWhoCancelledItAndWhyAfterItsTimer) {
    const QString motivo_longo =
        "Cliente desistiu da compra porque o entregador demoraria mais de duas horas para chegar ao endereço "
        "informado, e pediu que o pedido fosse refeito amanhã cedo com os mesmos itens e a mesma forma de pagamento.";
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status = 0, .op_status_atend = 3,
                                     .dt_finalizacao = QDateTime(QDate(2024, 3, 15), QTime(11, 0))});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    sementes::pedven_cancel(id, 5, "  " + motivo_longo + "  ", QDateTime(QDate(2024, 3, 15), QTime(11, 0, 59)));

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status = 0, .op_status_atend = 3});
    // The cancellation panel is not filled during the load. A 200 ms timer is started, and the
    // test calls its slot directly rather than waiting.
    EXPECT_TRUE(j.pn_cancel->isHidden());
    EXPECT_TRUE(j.tmr_load_cancel->isActive());
    EXPECT_EQ(j.tmr_load_cancel->interval(), 200);
    // A cancelled order no longer offers cancelling, so the menu item and separator are hidden.
    EXPECT_FALSE(j.mnu_arq_cancel->isVisible());
    EXPECT_FALSE(j.mnu_arq_cancel->isEnabled());
    EXPECT_FALSE(j.N2->isVisible());
    EXPECT_FALSE(j.lbl_DT_FINALIZACAO->isHidden());
    EXPECT_EQ(j.lbl_DT_FINALIZACAO->text(), "15/03/2024 11:00");
    EXPECT_TRUE(j.pn_res_recebido->isHidden());  // no payments

    // Firing the slot stops the timer and fills the panel. The time is shown to the minute
    // (11:00:59 becomes 11:00) with the cancelling user's name.
    j.tmr_load_cancelTimer();
    EXPECT_FALSE(j.tmr_load_cancel->isActive());
    EXPECT_FALSE(j.pn_cancel->isHidden());
    EXPECT_EQ(j.lbl_canceladopor->text(), "(em 15/03/2024 11:00 por Rita Caixa)");
    // The reason is shown trimmed.
    EXPECT_EQ(j.lbl_motcanc->text(), motivo_longo);
    const int uma_linha = j.lbl_motcanc->fontMetrics().height();
    // The panel height is the wrapped label height plus a fixed 28 px, so it must exceed two lines
    // plus 28.
    EXPECT_GT(j.pn_cancel->height(), 2 * uma_linha + 28);  // grown to fit the wrapped reason
    EXPECT_EQ(j.pn_cancel->height(), j.lbl_motcanc->height() + 28);
}

TEST_F(JanelaPedido, ACancelledOrderWithoutItsCancellationRowStillLoads) {
    // Each case reuses the seeded fixture data and creates its own order. SCOPED_TRACE names the
    // case in any failure.
    struct Caso {
        const char* nome;
        int id_usuario;  // 0: no cancellation row
        QString por;
    } casos[] = {
        {"no row", 0, ""},
        {"user without a name", 6, "(em 15/03/2024 11:00 por sem.nome@loja.com.br)"},
        {"user gone", 77, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int id = sementes::pedven({.dthr = EMISSAO, .op_status = 0, .op_status_atend = 1});
        if (c.id_usuario)
            sementes::pedven_cancel(id, c.id_usuario, "Engano", QDateTime(QDate(2024, 3, 15), QTime(11, 0)));
        TfPedVen j;
        carrega_pedido(j, {.id_pedven = id, .op_status = 0});
        // With attendance status 1 there is no finish label and no receipts, yet item entry is
        // still disabled because the order is cancelled.
        EXPECT_TRUE(j.lbl_DT_FINALIZACAO->isHidden());
        EXPECT_TRUE(j.pn_res_recebido->isHidden());
        EXPECT_FALSE(j.ed_inc->isEnabled());
        j.tmr_load_cancelTimer();
        EXPECT_FALSE(j.pn_cancel->isHidden());
        EXPECT_EQ(j.lbl_canceladopor->text(), c.por);
        // Even with an empty caption the panel keeps at least its fixed 28 px.
        EXPECT_GE(j.pn_cancel->height(), 28);
    }
}

// One item of 12,00 with no change set. Answers are queued before the click, and each prompt
// consumes the next.
TEST_F(JanelaPedido, TheChangeQuestionAsksUntilANumberOrACancel) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 3, .qt = 1, .vl_unitario = 1200});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});

    // Letters and blanks are asked again; "50,5" is taken.
    mensagens::fila_texto(QString("abc"));
    mensagens::fila_texto(QString("   "));
    // Besides letters and blanks, the thousands-separated form is refused too. Four prompts are
    // counted, so only the fourth answer is taken.
    mensagens::fila_texto(QString("1.000,00"));
    // Surrounding spaces are trimmed and a comma decimal is accepted: "50,5" becomes 5050 cents.
    mensagens::fila_texto(QString(" 50,5 "));
    j.rb_troco_yes->click();
    int perguntas = 0;
    for (const auto& r : mensagens::registros())
        if (r.tipo == mensagens::Tipo::Entrada) {
            ++perguntas;
            EXPECT_EQ(r.titulo, "TROCO");
            EXPECT_EQ(r.texto, "Providenciar troco para R$:");
        }
    EXPECT_EQ(perguntas, 4);
    EXPECT_EQ(pv_vl_troco_para, 5050);
    EXPECT_EQ(j.lbl_troco_para->text(), "para R$ 50,50");
    EXPECT_FALSE(j.lbl_troco->isHidden());
    // 5050 − 1200 = 3850 cents, shown as "R$ 38,50".
    EXPECT_EQ(j.lbl_troco->text(), "R$ 38,50");
    EXPECT_TRUE(pv_carregou);

    // "Não" clears it.
    j.rb_troco_no->click();
    EXPECT_TRUE(j.lbl_troco->isHidden());
    EXPECT_TRUE(j.lbl_troco_para->isHidden());
    EXPECT_EQ(pv_vl_troco_para, 0);

    // Cancelling the question returns to "Não".
    mensagens::limpa_registros();
    // A null answer stands for the dialog being cancelled. The window then reverts to "Não", so
    // the amount stays 0 and no change is shown.
    mensagens::fila_texto(std::nullopt);
    j.rb_troco_yes->click();
    EXPECT_TRUE(j.rb_troco_no->isChecked());
    EXPECT_TRUE(j.lbl_troco->isHidden());
    EXPECT_EQ(pv_vl_troco_para, 0);
    EXPECT_TRUE(pv_carregou);
}

// Loaded with change for 10000 cents against a 1200-cent item.
TEST_F(JanelaPedido, ClickingTheChangeButtonAlreadySelectedAsksNothingAndKeepsTheAmount) {
    const int id = sementes::pedven({.dthr = EMISSAO, .troco = true, .troco_para = 10000});
    sementes::pedven_item(id, {.id_prodserv = 3, .qt = 1, .vl_unitario = 1200});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    ASSERT_TRUE(j.rb_troco_yes->isChecked());

    // Loaded as "Sim": clicking "Sim" again neither asks nor, with the
    // question unanswered, falls back to "Não".
    j.rb_troco_yes->click();
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_TRUE(j.rb_troco_yes->isChecked());
    EXPECT_EQ(pv_vl_troco_para, 10000);
    // 10000 − 1200 = 8800 cents.
    EXPECT_EQ(j.lbl_troco->text(), "R$ 88,00");

    // Chosen by the clerk: the same.
    j.rb_troco_no->click();
    // Switching to "Não" and back asks again, and "50" without decimals gives 5000 cents.
    mensagens::fila_texto(QString("50"));
    j.rb_troco_yes->click();
    ASSERT_EQ(pv_vl_troco_para, 5000);
    mensagens::limpa_registros();
    // The records are cleared first, so the empty log shows this repeat click asked nothing.
    j.rb_troco_yes->click();
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_EQ(pv_vl_troco_para, 5000);
    EXPECT_FALSE(j.lbl_troco->isHidden());

    // A switch still asks.
    j.rb_troco_no->click();
    mensagens::fila_texto(QString("20"));
    j.rb_troco_yes->click();
    EXPECT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(pv_vl_troco_para, 2000);
}

// With no items the total is zero, so change for 2000 cents is the whole 2000.
TEST_F(JanelaPedido, WithoutItemsTheChangeIsTheWholeAmount) {
    TfPedVen j;
    carrega_pedido(j);
    mensagens::fila_texto(QString("20"));
    j.rb_troco_yes->click();
    EXPECT_EQ(j.lbl_troco->text(), "R$ 20,00");
    EXPECT_EQ(pv_vl_troco, 2000);
}

// Before a load, pv_carregou is false and the change buttons stay silent, so constructing the
// window never prompts.
TEST_F(JanelaPedido, TheChangeButtonsAskNothingBeforeTheWindowHasLoaded) {
    TfPedVen j;
    EXPECT_FALSE(pv_carregou);
    j.rb_troco_yes->click();
    EXPECT_TRUE(mensagens::registros().empty());
}

// fila_modal replaces the modal run with this callback, which receives the dialog and returns its
// result. The window title uses the zero-padded id.
TEST_F(JanelaPedido, EscClosesTheWindowAndTheMainWindowLearnsTheKind) {
    const int id = sementes::pedven({.tp_frete = 0, .dthr = EMISSAO});
    bool titulo_ok = false;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        titulo_ok = j->windowTitle() == QString("VENDA Nº %1").arg(id, 6, 10, QChar('0'));
        j->show();
        // The freight click changes only the in-memory choice. The result reports tp_frete 1 while
        // the table has no row with TP_FRETE = 1.
        j->rb_TP_FRETE_RET->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(j, &esc);
        EXPECT_FALSE(j->isVisible());
        return j->result();
    });
    pv_alterou = true;  // the helper clears it before showing the window
    const resultado_pedven r = abre_pedven(nullptr, id, 1, 0, 0, 1, 1);
    EXPECT_TRUE(titulo_ok);
    EXPECT_FALSE(r.alterou);
    EXPECT_FALSE(r.fechou);
    EXPECT_EQ(r.tp_frete, 1);
    EXPECT_EQ(r.id_pedven, id);
    // After the dialog returns, the global window pointer is reset to null.
    EXPECT_EQ(fPedVen, nullptr);
    EXPECT_EQ(conta("PEDVEN", "TP_FRETE = 1"), 0);  // nothing stored
}

// An id of 0 opens the window captioned as a new sale. The rejected dialog still reports freight 1
// and id 0.
TEST_F(JanelaPedido, ANewSaleIsCaptionedAsSuch) {
    QString titulo;
    mensagens::fila_modal([&](QDialog* d) {
        titulo = d->windowTitle();
        return int(QDialog::Rejected);
    });
    const resultado_pedven r = abre_pedven(nullptr, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(titulo, "NOVA VENDA");
    EXPECT_EQ(r.tp_frete, 1);
    EXPECT_EQ(r.id_pedven, 0);
}

// Pointing the connection at a database file that does not exist makes the load fail. protegido
// catches it and records exactly one error, and the global window pointer is still reset.
TEST_F(JanelaPedido, ADatabaseErrorWhileLoadingReachesTheCaller) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    dm->configura_conexao("", pasta() + "/nao_existe.fdb", "");
    mensagens::protegido(nullptr, [&]() { abre_pedven(nullptr, id, 1, 0, 0, 1, 1); });
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_EQ(fPedVen, nullptr);
}

// The help button shows a red, non-bold message and starts Timer1. Calling the timer slot hides
// the message again.
TEST_F(JanelaPedido, HelpIsNotAvailableYet) {
    TfPedVen j;
    j.btn_AjudaClick();
    EXPECT_EQ(j.lbl_msg->text(), QString("AJUDA AINDA NÃO DISPONÍVEL"));
    EXPECT_EQ(cor(j.lbl_msg), QColor(Qt::red));
    EXPECT_FALSE(j.lbl_msg->font().bold());
    EXPECT_TRUE(j.Timer1->isActive());
    j.Timer1Timer();
    EXPECT_TRUE(j.lbl_msg->isHidden());
}

// A finished order with payments and change as the clerk sees it: header,
// items, summary and payment lines shown, inside the window, apart, and
// every text whole.
TEST_F(JanelaPedido, ALoadedOrderShowsItsControlsWholeAndApart) {
    // A second address for customer 1 is seeded beside the base one.
    sementes::endereco_clifor(1, {.logradouro = "Rua Secundária", .nro = "9", .id_cidade = 1});
    const int id = sementes::pedven({.dthr = EMISSAO, .forma_pagto = "Cartão", .troco = true, .troco_para = 10000,
                                     .op_status_atend = 3,
                                     .observacoes = "Portão azul. Tocar a campainha duas vezes.",
                                     .dt_finalizacao = QDateTime(QDate(2024, 3, 15), QTime(9, 40))});
    sementes::pedven_item(id, {.id_prodserv = 3, .qt = 3, .vl_unitario = 1000, .vl_desconto = 100});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 550});
    sementes::pedven_item(id, {.id_prodserv = 2, .qt = 6, .vl_unitario = 400});
    sementes::pedven_item(id, {.id_prodserv = 10, .qt = 1, .vl_unitario = 1450, .vl_desconto = 150});
    sementes::pedven_recebto(id, 0, 1, 5000);
    sementes::pedven_recebto(id, 0, 3, 2600);
    sementes::pedven_recebto(id, 0, 2, 900);
    sementes::pedven_recebto(id, 1, 1, -250);

    TfPedVen j;
    // The title is set by hand, as abre_pedven would, so the layout check sees the same caption
    // width.
    j.setWindowTitle(QString("VENDA Nº %1").arg(id, 6, 10, QChar('0')));
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    j.show();
    // Processing events after show lets the layouts settle before geometry is measured.
    QApplication::processEvents();
    // The outer frames are checked as one group and the order controls as another. Each call must
    // return an empty list.
    EXPECT_EQ(controles_mal_postos(&j, {"sb1", "Panel2", "Panel4"}), QStringList());
    EXPECT_EQ(controles_mal_postos(&j, {"st_ID", "lbl_DT_EMISSAO", "lbl_DT_FINALIZACAO", "st_NM_CLIFOR",
                                        "lbl_DS_ENDERECO", "cb_DS_FORMA_PAGTO", "ed_DS_OBSERVACOES", "pnResumo",
                                        "pn_res_recebido", "pn_res_troco", "sg1", "st_qt_totalll", "st_vl_totalll",
                                        "btn_Print", "btn_close"}),
              QStringList());
    EXPECT_EQ(j.sg1->rowCount(), 4);
    EXPECT_EQ(textos_cortados(&j), QStringList());
}

}  // namespace
