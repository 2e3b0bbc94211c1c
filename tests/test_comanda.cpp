// Finishing a sale: the payment dialogs driven as a clerk would, and the
// receipts and the order's finish as they land in the database.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "sales/u_addpagamento.h"
#include "sales/u_comanda.h"
#include "sales/u_fpedven.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/sementes_vendas.h"

namespace {

// One add-payment dialog as the clerk answers it: the method button's index
// (or -1 to cancel the dialog) and the keys typed before confirming.
struct resposta_pagamento {
    int metodo;
    QString teclas;
};

// Sends one key press straight to the dialog. A backspace becomes Qt::Key_Backspace. Any other
// character uses its own code as the key, which for the digits '0' to '9' equals Qt::Key_0 to
// Qt::Key_9. sendEvent delivers at once, so each key is handled before the next one is sent.
void tecla(QDialog* d, QChar c) {
    const int k = c == QChar(u'\b') ? int(Qt::Key_Backspace) : int(c.unicode());
    QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(d, &ev);
}

// Queues the answer of one add-payment dialog.
void fila_pagamento(const resposta_pagamento& r, QString* valor_proposto = nullptr) {
    // Queued answers are used one per modal dialog, in the order the dialogs open. This lets the
    // payment dialogs opened from inside the finishing dialog's callback take the answers queued
    // after it.
    mensagens::fila_modal([r, valor_proposto](QDialog* d) {
        // A negative method clicks "btn_Close" before any method is chosen. The tables use this to
        // end the finishing dialog's add loop with a cancelled payment.
        if (r.metodo < 0) {
            d->findChild<QPushButton*>("btn_Close")->click();
            return d->result();
        }
        // In the cases below, button index n records ID_FORMAPAGTO n + 1: 0 is cash (1), 1 is PIX
        // (2) and 2 is id 3.
        d->findChild<QPushButton*>(QStringLiteral("btn_%1").arg(r.metodo))->click();
        // The label is read after choosing the method and before any key is typed, so it holds the
        // amount the dialog proposes. With no keys typed, that proposed amount is what gets
        // confirmed.
        if (valor_proposto) *valor_proposto = d->findChild<QLabel*>("lbl_vl_recebido")->text();
        for (QChar c : r.teclas) tecla(d, c);
        d->findChild<QPushButton*>("btn_Confirmar")->click();
        return d->result();
    });
}

// isHidden is checked instead of isVisible, because isVisible is false for every widget whose
// window is not on screen, as with these dialogs driven from the queue. A null widget counts as
// not shown.
bool mostrado(QWidget* w) { return w && !w->isHidden(); }

// Queues the finishing dialog: its first activation runs the add loop, then
// "Adicionar pagamento" is clicked `adicionar` times, `antes` looks at the
// window, and "Finalizar" is clicked when it is offered.
void fila_comanda(int adicionar, std::function<void(TfComanda*)> antes = {}) {
    mensagens::fila_modal([adicionar, antes](QDialog* d) {
        // The cast relies on the finishing dialog being the first one opened after this answer is
        // queued.
        auto* c = static_cast<TfComanda*>(d);
        // FormActivate is called by hand. It runs the first add loop, which opens payment dialogs
        // until one is cancelled or nothing is left to pay. Those dialogs take the answers queued
        // after this one.
        c->FormActivate();
        // Each click opens one more payment dialog and uses the next queued answer.
        for (int i = 0; i < adicionar; ++i) c->findChild<QPushButton*>("btn_AddRec")->click();
        if (antes) antes(c);
        auto* fin = c->findChild<QPushButton*>("btn_Confirmar");
        // When Finalizar is hidden or disabled it is not clicked, and the dialog returns whatever
        // result it already has.
        if (mostrado(fin) && fin->isEnabled()) fin->click();
        return c->result();
    });
}

// One PEDVEN_RECEBTO row with its value in cents. In the cases below, tp_transacao 0 is a payment
// and 1 is a change row that carries a negative value. The defaulted == and the operator<< let
// EXPECT_EQ compare vectors of rows and print them when they differ.
struct linha_recebto {
    int tp_transacao;
    int id_formapagto;
    int64_t vl_pagto;
    bool operator==(const linha_recebto&) const = default;
};

std::ostream& operator<<(std::ostream& o, const linha_recebto& l) {
    return o << "(" << l.tp_transacao << "," << l.id_formapagto << "," << l.vl_pagto << ")";
}

}  // namespace

class Finalizacao : public BaseTeste {
protected:
    // The unit database id is set to 7, which recebtos checks on every receipt. Customer 10 is the
    // one cria_pedido uses.
    void SetUp() override {
        BaseTeste::SetUp();
        sql("UPDATE PARAMETRO SET DS_PARAMETRO = '7' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
        sql("INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR) VALUES (10, 'Maria da Silva')");
    }

    // Inserts an open order (OP_STATUS_ATEND 1) and returns the id the database generated through
    // RETURNING. It then disconnects, so later checks of dm->conectado() depend only on the code
    // under test.
    int cria_pedido() {
        dm->MySQL2.SQL("INSERT INTO PEDVEN (ID_UNIDADE_DATABASE, TP_FRETE, ID_CLIFOR, OP_STATUS_ATEND, OP_CHANGED_L, DT_ADD, DT_UPDATE) VALUES (7, 0, 10, 1, 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) RETURNING ID_PEDVEN_L;");
        dm->MySQL2.Open();
        const int id = dm->MySQL2.campo_int("ID_PEDVEN_L");
        dm->MySQL2.Close();
        dm->desconectaire();
        return id;
    }

    // Reads this order's receipts in the order they were inserted. VL_PAGTO is turned into cents
    // with llround, so 12.50 becomes 1250 even when the double is 1249.9999. Each row must also
    // carry unit id 7 and an _LPK equal to its own id.
    std::vector<linha_recebto> recebtos(int id_pedven) {
        std::vector<linha_recebto> r;
        dm->conectaire();
        QSqlQuery q(dm->Conn());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT TP_TRANSACAO, ID_FORMAPAGTO, VL_PAGTO, ID_UNIDADE_DATABASE, ID_PEDVEN_RECEBTO_LPK, "
            "ID_PEDVEN_RECEBTO_L FROM PEDVEN_RECEBTO WHERE ID_PEDVEN_L = %1 ORDER BY ID_PEDVEN_RECEBTO_L").arg(id_pedven)));
        while (q.next()) {
            r.push_back({q.value(0).toInt(), q.value(1).toInt(),
                         static_cast<int64_t>(std::llround(q.value(2).toDouble() * 100))});
            EXPECT_EQ(q.value(3).toInt(), 7) << "receipt without the unit's database id";
            EXPECT_EQ(q.value(4).toInt(), q.value(5).toInt()) << "receipt without its _LPK copy";
        }
        // The query is finished before disconnecting, so no open result set is left on the
        // connection.
        q.finish();
        dm->desconectaire();
        return r;
    }

    // Counts every row in PEDVEN_RECEBTO, not only this order's rows. The tests create a single
    // order each, so this holds: the order is still open (status 1) and has no finish date.
    void espera_aberto_sem_recebtos(int id) {
        EXPECT_EQ(conta("PEDVEN_RECEBTO"), 0);
        EXPECT_EQ(valor(QStringLiteral("SELECT OP_STATUS_ATEND FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);
        EXPECT_TRUE(valor(QStringLiteral("SELECT DT_FINALIZACAO FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).isNull());
    }
};

// ---- the finishing table ----------------------------------------------------

struct caso_finalizacao {
    const char* nome;
    // Sale total in cents; 3750 is 37,50.
    int64_t total;
    std::vector<resposta_pagamento> respostas;  // in the order the dialogs open
    int cliques_adicionar;                      // "Adicionar pagamento" after the first loop
    const char* a_receber;                      // what the dialog shows before finishing
    // Change text the dialog shows before finishing.
    const char* troco;
    // Expected PEDVEN_RECEBTO rows for the order, in insertion order.
    std::vector<linha_recebto> esperado;
};

// gtest prints the case by name, not by its bytes.
void PrintTo(const caso_finalizacao& c, std::ostream* os) { *os << c.nome; }

class TabelaFinalizacao : public Finalizacao, public ::testing::WithParamInterface<caso_finalizacao> {};

TEST_P(TabelaFinalizacao, WritesTheReceiptsAndFinishesTheOrder) {
    const caso_finalizacao& c = GetParam();
    const int id = cria_pedido();

    QString a_receber, troco;
    int altura = 0;
    // The inspector runs after the extra add clicks and just before Finalizar, so it captures the
    // final amount due, the change and the window height.
    fila_comanda(c.cliques_adicionar, [&](TfComanda* f) {
        a_receber = f->lbl_vl_receber->text();
        troco = f->lbl_vl_troco->text();
        altura = f->height();
    });
    // Payment answers are queued after the finishing dialog's answer, in the order the dialogs
    // open.
    for (const auto& r : c.respostas) fila_pagamento(r);

    ASSERT_TRUE(executa_comanda(nullptr, c.total));
    EXPECT_EQ(a_receber, QString::fromUtf8(c.a_receber));
    EXPECT_EQ(troco, QString::fromUtf8(c.troco));
    // The window grows 24 pixels for each recorded payment above 264. With two receipts it is 312.
    EXPECT_EQ(altura, 264 + 24 * cm_qt_recebtos);

    // Writing is a separate step: the dialog only fills cm_recebtos and cm_vl_troco, and
    // grava_finalizacao stores them.
    grava_finalizacao(id, recebimentos_registrados(), cm_vl_troco);

    EXPECT_EQ(recebtos(id), c.esperado);
    // Status 3 marks the order finished. OP_CHANGED_L must be 1 and a finish date must be set.
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_STATUS_ATEND FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 3);
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);
    EXPECT_FALSE(valor(QStringLiteral("SELECT DT_FINALIZACAO FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).isNull());
    EXPECT_FALSE(dm->conectado());
}

// Trace of troco_em_dinheiro: 50,00 in cash against 37,50 shows 12,50 of change and stores 5000
// plus a change row of -1250. In debito_cancelado_depois_pix, 60,00 by button 2 leaves 40,00. The
// cancelled dialog ends the first loop, and the single extra click opens a PIX dialog that accepts
// the proposed 40,00.
INSTANTIATE_TEST_SUITE_P(
    Casos, TabelaFinalizacao,
    ::testing::Values(
        caso_finalizacao{"troco_em_dinheiro", 3750, {{0, "5000"}}, 0, "0,00", "12,50",
                         {{0, 1, 5000}, {1, 1, -1250}}},
        caso_finalizacao{"valor_proposto", 10000, {{0, ""}}, 0, "0,00", "0,00", {{0, 1, 10000}}},
        caso_finalizacao{"centavos_somam_exato", 130, {{0, "100"}, {1, "30"}}, 0, "0,00", "0,00",
                         {{0, 1, 100}, {0, 2, 30}}},
        caso_finalizacao{"debito_cancelado_depois_pix", 10000, {{2, "6000"}, {-1, ""}, {1, ""}}, 1, "0,00", "0,00",
                         {{0, 3, 6000}, {0, 2, 4000}}},
        // A change caused by a card is still handed back in cash.
        caso_finalizacao{"troco_de_cartao", 8000, {{2, "10000"}}, 0, "0,00", "20,00",
                         {{0, 3, 10000}, {1, 1, -2000}}}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- the dialogs ------------------------------------------------------------

TEST_F(Finalizacao, AnOverpaymentShowsTheChangeBoldOnOrange) {
    QColor cor_troco;
    bool negrito = false;
    QString rotulo, valor_linha;
    fila_comanda(0, [&](TfComanda* f) {
        // The change panel's background comes from its palette's Window role.
        cor_troco = f->Panel5->palette().color(QPalette::Window);
        negrito = f->lbl_vl_troco->font().bold() && f->Label7->font().bold();
        // Receipt row 1 shows the method's name and its value; 10000 cents is shown as "100,00".
        rotulo = f->findChild<QLabel*>("lbl_dsreceb_1")->text();
        valor_linha = f->findChild<QLabel*>("lbl_vlreceb_1")->text();
    });
    fila_pagamento({0, "10000"});
    ASSERT_TRUE(executa_comanda(nullptr, 8000));
    EXPECT_EQ(cor_troco, QColor(0xF1, 0x79, 0x01));
    EXPECT_TRUE(negrito);
    EXPECT_EQ(rotulo, "Dinheiro");
    EXPECT_EQ(valor_linha, "100,00");
    // 100,00 paid against 80,00 leaves 2000 cents of change.
    EXPECT_EQ(cm_vl_troco, 2000);
}

// After 60,00 of 100,00, a cancelled dialog returns control to the finishing window, which still
// shows 40,00 due.
TEST_F(Finalizacao, CancellingTheNextPaymentOffersAddingInsteadOfFinishing) {
    QString proposto;
    bool finalizar = true, adicionar = false;
    QString a_receber;
    // Replaces fila_comanda so the window can be inspected and then closed instead of finished.
    mensagens::fila_modal([&](QDialog* d) {
        auto* c = static_cast<TfComanda*>(d);
        c->FormActivate();
        finalizar = mostrado(c->btn_Confirmar);
        adicionar = mostrado(c->btn_AddRec) && c->btn_AddRec->isEnabled();
        a_receber = c->lbl_vl_receber->text();
        c->btn_Close->click();
        return c->result();
    });
    fila_pagamento({2, "6000"});
    fila_pagamento({-1, ""}, &proposto);
    EXPECT_FALSE(executa_comanda(nullptr, 10000));
    EXPECT_FALSE(finalizar);
    EXPECT_TRUE(adicionar);
    // 100,00 - 60,00 still due.
    EXPECT_EQ(a_receber, "40,00");
    EXPECT_EQ(cm_qt_recebtos, 1);
}

TEST_F(Finalizacao, TheNextDialogProposesWhatIsStillDue) {
    QString proposto;
    fila_comanda(0);
    fila_pagamento({2, "6000"});
    fila_pagamento({1, ""}, &proposto);
    ASSERT_TRUE(executa_comanda(nullptr, 10000));
    // The second dialog proposes the 40,00 left after 60,00 of 100,00.
    EXPECT_EQ(proposto, "40,00");
}

// A backspace with nothing typed confirms a zero value, which is not recorded, so the loop opens
// another dialog. That dialog's empty answer takes the proposed 25,00.
TEST_F(Finalizacao, BackspaceFirstConfirmsZeroWhichRecordsNothingAndAsksAgain) {
    fila_comanda(0);
    fila_pagamento({0, "\b"});
    fila_pagamento({0, ""});
    ASSERT_TRUE(executa_comanda(nullptr, 2500));
    ASSERT_EQ(cm_qt_recebtos, 1);
    EXPECT_EQ(cm_recebtos[0].vl_pagto, 2500);
}

TEST_F(Finalizacao, TypedDigitsShiftInAsCentsAndStopAtTheLimit) {
    QString digitos;
    // 999 is overwritten by the first digit, which shows that the value is rebuilt from the digit
    // string and not from its old value.
    int64_t valor = 999;
    std::vector<QString> mostrado_apos;
    for (QChar c : QStringLiteral("1250")) {
        // Each digit shifts in as the new last cent: "1250" gives 1, 12, 125, 1250, that is 12,50.
        digita_valor_pagamento(digitos, valor, c);
        mostrado_apos.push_back(QString::number(valor));
    }
    EXPECT_EQ(mostrado_apos, (std::vector<QString>{"1", "12", "125", "1250"}));

    digitos.clear();
    // Of 20 digits only the first 9 are kept, giving 123456789. A backspace drops the last one,
    // giving 12345678.
    for (QChar c : QStringLiteral("12345678901234567890")) digita_valor_pagamento(digitos, valor, c);
    EXPECT_EQ(valor, 123456789);
    digita_valor_pagamento(digitos, valor, QChar(u'\b'));
    EXPECT_EQ(valor, 12345678);

    // Through the dialog: a flood of digits records at most 9.999.999,99.
    fila_comanda(0);
    // The cap of 999999999 cents also holds in the dialog, and the change is that amount minus the
    // 1,00 due.
    fila_pagamento({0, "99999999999999999999"});
    ASSERT_TRUE(executa_comanda(nullptr, 100));
    EXPECT_EQ(cm_recebtos[0].vl_pagto, 999999999);
    EXPECT_EQ(cm_vl_troco, 999999999 - 100);
}

TEST_F(Finalizacao, AZeroTotalOpensNoPaymentDialogAndCannotBeFinished) {
    bool finalizar = true, adicionar = true;
    mensagens::fila_modal([&](QDialog* d) {
        auto* c = static_cast<TfComanda*>(d);
        c->FormActivate();
        finalizar = mostrado(c->btn_Confirmar);
        adicionar = mostrado(c->btn_AddRec);
        return c->result();
    });
    // Would be taken by a payment dialog if one opened.
    bool abriu = false;
    // Catches any dialog opened after the finishing window. With a zero total, this callback must
    // not run.
    mensagens::fila_modal([&](QDialog*) {
        abriu = true;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(executa_comanda(nullptr, 0));
    EXPECT_FALSE(abriu);
    EXPECT_FALSE(finalizar);
    EXPECT_FALSE(adicionar);
}

TEST_F(Finalizacao, AThirtySecondPaymentIsRefusedWithAMessage) {
    int top_terceira = -1, altura = 0;
    bool adicionar = false;
    mensagens::fila_modal([&](QDialog* d) {
        auto* c = static_cast<TfComanda*>(d);
        c->FormActivate();
        // The third receipt row's label sits at y 80.
        top_terceira = c->findChild<QLabel*>("lbl_dsreceb_3")->y();
        altura = c->height();
        adicionar = mostrado(c->btn_AddRec);
        // Asking again is refused again, without a dialog.
        c->btn_AddRec->click();
        c->btn_Close->click();
        return c->result();
    });
    // Each payment is one cent, so 100,00 is never reached and the loop keeps adding until
    // MAX_RECEBTOS receipts exist.
    for (int i = 0; i < MAX_RECEBTOS; ++i) fila_pagamento({0, "1"});
    bool abriu_32 = false;
    // Would take a payment dialog past the limit. The test expects it never to be used.
    mensagens::fila_modal([&](QDialog* d) {
        abriu_32 = true;
        d->reject();
        return d->result();
    });

    EXPECT_FALSE(executa_comanda(nullptr, 10000));
    EXPECT_FALSE(abriu_32);
    EXPECT_EQ(cm_qt_recebtos, MAX_RECEBTOS);
    // MAX_RECEBTOS payments of one cent each.
    EXPECT_EQ(cm_vl_recebido, MAX_RECEBTOS);
    EXPECT_TRUE(adicionar);
    EXPECT_EQ(top_terceira, 80);
    EXPECT_EQ(altura, 264 + 24 * MAX_RECEBTOS);
    EXPECT_EQ(mensagens::textos().count(QString::fromUtf8(MSG_LIMITE_RECEBTOS)), 2);
}

TEST_F(Finalizacao, EscCancelsBothDialogs) {
    // Runs first, but its Esc is handled only after FormActivate's loop has run the payment dialog
    // answered below.
    mensagens::fila_modal([](QDialog* d) {
        static_cast<TfComanda*>(d)->FormActivate();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d, &esc);
        return d->result();
    });
    mensagens::fila_modal([](QDialog* d) {
        // Esc after a method is chosen still cancels the payment dialog, so nothing is confirmed
        // or recorded.
        d->findChild<QPushButton*>("btn_3")->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d, &esc);
        return d->result();
    });
    EXPECT_FALSE(executa_comanda(nullptr, 5000));
    EXPECT_FALSE(ap_confirmou);
    EXPECT_EQ(cm_qt_recebtos, 0);
}

TEST_F(Finalizacao, TheMethodCannotBeChangedOnceChosen) {
    fila_comanda(0);
    mensagens::fila_modal([](QDialog* d) {
        // Choosing "btn_1" fixes the method as PIX (id 2). The later click on "btn_6" leaves it
        // unchanged.
        d->findChild<QPushButton*>("btn_1")->click();
        d->findChild<QPushButton*>("btn_6")->click();
        d->findChild<QPushButton*>("btn_Confirmar")->click();
        return d->result();
    });
    ASSERT_TRUE(executa_comanda(nullptr, 1000));
    ASSERT_EQ(cm_qt_recebtos, 1);
    EXPECT_EQ(cm_recebtos[0].id_formapagto, 2);
    EXPECT_EQ(cm_recebtos[0].nm_formapagto, "PIX");
}

// ---- failures while writing ---------------------------------------------------

struct caso_falha {
    const char* nome;
    const char* gatilho;  // a trigger that makes one statement of the finish fail
};

void PrintTo(const caso_falha& c, std::ostream* os) { *os << c.nome; }

// Each case adds one trigger that raises E_FALHA_TESTE at a different statement of
// grava_finalizacao.
class FalhaFinalizacao : public Finalizacao, public ::testing::WithParamInterface<caso_falha> {};

// Whichever statement fails, the finish throws with the database's message, leaves dm disconnected
// and stores nothing: no receipt, status still 1 and no finish date.
TEST_P(FalhaFinalizacao, LeavesTheOrderOpenWithoutReceipts) {
    const int id = cria_pedido();
    sql("CREATE EXCEPTION E_FALHA_TESTE 'falha provocada'");
    sql(QString::fromUtf8(GetParam().gatilho));

    // 30,00 cash plus 20,00 of method 3, with 12,50 of change, so the change row is written too.
    const std::vector<dadosReceb> pagos{{1, "Dinheiro", 3000}, {3, "Cartão Débito", 2000}};
    try {
        grava_finalizacao(id, pagos, 1250);
        // Reached only when grava_finalizacao returns without throwing.
        ADD_FAILURE() << "the finish did not fail";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("falha provocada"), -1) << e.what();
    }
    EXPECT_FALSE(dm->conectado());
    espera_aberto_sem_recebtos(id);
}

// The first trigger fails on the change row's insert, the second on setting status 3, and the
// third on an update that sets ID_UNIDADE_DATABASE on a receipt.
INSTANTIATE_TEST_SUITE_P(
    Pontos, FalhaFinalizacao,
    ::testing::Values(
        caso_falha{"linha_de_troco",
                   "CREATE TRIGGER TG_FALHA FOR PEDVEN_RECEBTO BEFORE INSERT AS BEGIN "
                   "IF (NEW.TP_TRANSACAO = 1) THEN EXCEPTION E_FALHA_TESTE; END"},
        caso_falha{"fim_do_pedido",
                   "CREATE TRIGGER TG_FALHA FOR PEDVEN BEFORE UPDATE AS BEGIN "
                   "IF (NEW.OP_STATUS_ATEND = 3) THEN EXCEPTION E_FALHA_TESTE; END"},
        caso_falha{"carimbo_dos_recebimentos",
                   "CREATE TRIGGER TG_FALHA FOR PEDVEN_RECEBTO BEFORE UPDATE AS BEGIN "
                   "IF (NEW.ID_UNIDADE_DATABASE IS NOT NULL) THEN EXCEPTION E_FALHA_TESTE; END"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Finalizacao, AUnitDatabaseIdThatIsNotANumberStoresNothing) {
    const int id = cria_pedido();
    // The order is created while the id is still '7'. Only the finish then sees 'x1'.
    sql("UPDATE PARAMETRO SET DS_PARAMETRO = 'x1' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
    const std::vector<dadosReceb> pagos{{1, "Dinheiro", 500}};
    EXPECT_THROW(grava_finalizacao(id, pagos, 0), std::exception);
    EXPECT_FALSE(dm->conectado());
    espera_aberto_sem_recebtos(id);
}

// ---- the order window's finishing command ------------------------------------

class FinalizacaoJanela : public Finalizacao {
protected:
    void SetUp() override {
        Finalizacao::SetUp();
        // Seeds the data that customer 1, product 1 and the order helpers use.
        sementes::venda_basica();
    }

    // An open delivery of customer 1 totalling 37,50.
    int pedido_aberto() {
        sementes::pedido p;
        p.id_clifor = 1;
        const int id = sementes::pedven(p);
        // 3 × 1250 = 3750 cents, the 37,50 total.
        sementes::pedven_item(id, {.id_prodserv = 1, .qt = 3, .vl_unitario = 1250});
        return id;
    }

    // Opens the order as the main window does and lets `clerk` work in it.
    resultado_pedven abre(int id, std::function<void(TfPedVen*)> clerk) {
        // The order window is opened as a modal dialog, and this queued answer runs the clerk's
        // actions inside it. Dialogs the clerk opens are queued from there.
        mensagens::fila_modal([clerk](QDialog* d) {
            clerk(static_cast<TfPedVen*>(d));
            return d->result();
        });
        return abre_pedven(nullptr, id, 1, 1, 0, 1, 1);
    }

    // Sets *abriu if any further dialog opens, then rejects it.
    void sem_dialogo_de_pagamento(bool* abriu) {
        mensagens::fila_modal([abriu](QDialog*) {
            *abriu = true;
            return int(QDialog::Rejected);
        });
    }
};

TEST_F(FinalizacaoJanela, F8StoresTheReceiptsAndClosesTheOrder) {
    const int id = pedido_aberto();
    bool comanda_sobre_pedido = false;
    const auto r = abre(id, [&](TfPedVen* j) {
        // Checks that the finishing dialog opens over the order window, with its title and the
        // order's 37,50.
        mensagens::fila_modal([&, j](QDialog* d) {
            comanda_sobre_pedido = d->parent() == j && d->windowTitle() == "FINALIZAR VENDA" &&
                                   static_cast<TfComanda*>(d)->lbl_vl_venda->text() == "37,50";
            static_cast<TfComanda*>(d)->FormActivate();
            static_cast<TfComanda*>(d)->btn_Confirmar->click();
            return d->result();
        });
        fila_pagamento({0, "5000"});
        // The F8 menu action runs the same finish. Paying 50,00 cash leaves the change row of
        // -1250.
        j->mnu_arq_fin->trigger();
    });
    EXPECT_TRUE(comanda_sobre_pedido);
    EXPECT_TRUE(r.alterou);
    EXPECT_TRUE(r.fechou);
    EXPECT_EQ(recebtos(id), (std::vector<linha_recebto>{{0, 1, 5000}, {1, 1, -1250}}));
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_STATUS_ATEND FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 3);
}

TEST_F(FinalizacaoJanela, CancellingTheFinishingDialogLeavesTheOrderOpen) {
    const int id = pedido_aberto();
    bool paineis = false;
    // Starts non-empty, so the isEmpty check below also proves the label was read.
    QString msg = "x";
    const auto r = abre(id, [&](TfPedVen* j) {
        mensagens::fila_modal([](QDialog* d) {
            static_cast<TfComanda*>(d)->FormActivate();
            static_cast<TfComanda*>(d)->btn_Close->click();
            return d->result();
        });
        fila_pagamento({0, ""});
        // Cancelling the finishing dialog shows Panel2 and Panel4 again, leaves no message and
        // keeps the order open.
        finaliza_pedven(j);
        paineis = !j->findChild<QWidget*>("Panel2")->isHidden() && !j->findChild<QWidget*>("Panel4")->isHidden();
        msg = j->lbl_msg->text();
    });
    EXPECT_TRUE(paineis);
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_FALSE(r.fechou);
    espera_aberto_sem_recebtos(id);
}

// While the finishing dialog is open the order window shows only its left
// panel: the bottom bar (Imprimir, F8, Gravar, Fechar) and the item grid are
// hidden, and they come back when the clerk cancels.
TEST_F(FinalizacaoJanela, FinishingHidesTheBottomBarAndTheItemGridUntilCancelled) {
    const int id = pedido_aberto();
    using Visiveis = std::map<std::string, bool>;
    // Maps each widget's objectName to isVisible. The window is shown and events are processed
    // first, because isVisible is false while the window is off screen.
    auto olha = [](TfPedVen* j) {
        Visiveis v;
        for (QWidget* w : std::initializer_list<QWidget*>{j->btn_Print, j->btn_Finalizar, j->btn_Gravar, j->btn_close,
                                                          j->sg1, j->ed_inc, j->st_vl_totalll, j->st_NM_CLIFOR,
                                                          j->rb_TP_FRETE_ENT, j->cb_DS_FORMA_PAGTO})
            v[w->objectName().toStdString()] = w->isVisible();
        return v;
    };
    Visiveis antes, durante, depois;
    abre(id, [&](TfPedVen* j) {
        j->show();
        QApplication::processEvents();
        antes = olha(j);
        mensagens::fila_modal([&, j](QDialog* d) {
            // Captured when the finishing dialog opens, before its FormActivate runs any payment
            // dialog.
            durante = olha(j);
            static_cast<TfComanda*>(d)->FormActivate();
            static_cast<TfComanda*>(d)->btn_Close->click();
            return d->result();
        });
        fila_pagamento({0, ""});
        QTest::keyClick(j, Qt::Key_F8);
        depois = olha(j);
    });
    const Visiveis todos{{"btn_Print", true},       {"btn_Finalizar", true},          {"btn_Gravar", true},
                         {"btn_close", true},       {"sg1", true},                    {"ed_inc", true},
                         {"st_vl_totalll", true},   {"st_NM_CLIFOR", true},           {"rb_TP_FRETE_ENT", true},
                         {"cb_DS_FORMA_PAGTO", true}};
    EXPECT_EQ(antes, todos);
    EXPECT_EQ(durante, (Visiveis{{"btn_Print", false},     {"btn_Finalizar", false},         {"btn_Gravar", false},
                                 {"btn_close", false},     {"sg1", false},                   {"ed_inc", false},
                                 {"st_vl_totalll", false}, {"st_NM_CLIFOR", true},           {"rb_TP_FRETE_ENT", true},
                                 {"cb_DS_FORMA_PAGTO", true}}));
    EXPECT_EQ(depois, todos);
}

TEST_F(FinalizacaoJanela, AFailedWriteIsReportedAndTheOrderStaysOpen) {
    const int id = pedido_aberto();
    sql("CREATE EXCEPTION E_FALHA_TESTE 'falha provocada'");
    // Every update of PEDVEN_RECEBTO fails, so the finish fails after the order's receipts are
    // inserted.
    sql("CREATE TRIGGER TG_FALHA FOR PEDVEN_RECEBTO BEFORE UPDATE AS BEGIN EXCEPTION E_FALHA_TESTE; END");
    QString msg;
    const auto r = abre(id, [&](TfPedVen* j) {
        fila_comanda(0);
        fila_pagamento({0, ""});
        finaliza_pedven(j);
        msg = j->lbl_msg->text();
    });
    EXPECT_FALSE(r.fechou);
    EXPECT_TRUE(msg.startsWith("ERRO! ")) << msg.toStdString();
    EXPECT_NE(msg.indexOf("falha provocada"), -1);
    ASSERT_FALSE(mensagens::registros().empty());
    const auto& caixa = mensagens::registros().back();
    EXPECT_EQ(caixa.tipo, mensagens::Tipo::Erro);
    // The error box text starts with a fixed prefix and a carriage return, followed by the
    // database's message.
    EXPECT_TRUE(caixa.texto.startsWith("Erro ao finalizar venda: \r")) << caixa.texto.toStdString();
    espera_aberto_sem_recebtos(id);
}

struct caso_checagem_fin {
    const char* nome;
    bool com_itens;
    bool gravacao_falha;
    // When null, the test expects the database's "gravacao recusada" text instead of a fixed
    // message.
    const char* msg;  // nullptr: the database's text of the failed store
};

void PrintTo(const caso_checagem_fin& c, std::ostream* os) { *os << c.nome; }

class ChecagemFinalizacao : public FinalizacaoJanela, public ::testing::WithParamInterface<caso_checagem_fin> {};

// finaliza_pedven stores the order before its checks. A failed store is reported even when the
// order has no items, and no payment dialog opens in any case.
TEST_P(ChecagemFinalizacao, StoresFirstShowsTheLastFailureAndOpensNoDialog) {
    const caso_checagem_fin& c = GetParam();
    int id = 0;
    if (c.com_itens) {
        id = pedido_aberto();
    } else {
        sementes::pedido p;
        p.id_clifor = 1;
        id = sementes::pedven(p);
    }
    // Clears the flag on every order, so a successful store shows up as OP_CHANGED_L 1.
    sql("UPDATE PEDVEN SET OP_CHANGED_L = 0");
    if (c.gravacao_falha) {
        sql("CREATE EXCEPTION E_FALHA_GRAVAR 'gravacao recusada'");
        // Every update of PEDVEN fails, so the store step itself fails.
        sql("CREATE TRIGGER TG_FALHA FOR PEDVEN BEFORE UPDATE AS BEGIN EXCEPTION E_FALHA_GRAVAR; END");
    }
    bool abriu = false;
    QString msg;
    abre(id, [&](TfPedVen* j) {
        sem_dialogo_de_pagamento(&abriu);
        finaliza_pedven(j);
        msg = j->lbl_msg->text();
    });
    EXPECT_FALSE(abriu);
    if (c.msg)
        EXPECT_EQ(msg, QString::fromUtf8(c.msg));
    else
        EXPECT_NE(msg.indexOf("gravacao recusada"), -1) << msg.toStdString();
    // Stored before the message, unless the store itself failed.
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(),
              c.gravacao_falha ? 0 : 1);
    espera_aberto_sem_recebtos(id);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ChecagemFinalizacao,
    ::testing::Values(caso_checagem_fin{"sem_itens", false, false, "ERRO! SEM ITENS NO PEDIDO"},
                      caso_checagem_fin{"gravacao_vence_itens", false, true, nullptr},
                      caso_checagem_fin{"gravacao_falha", true, true, nullptr}),
    [](const auto& info) { return std::string(info.param.nome); });
