// The accelerators and shortcuts of the sales windows pressed as a clerk
// presses them: QTest key events on the active window, through Qt's
// shortcut system, with the focus where the clerk left it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_fselclifor.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

const QDateTime EMISSAO(QDate(2024, 5, 2), QTime(14, 30, 15));

class AtalhosPedido : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        // The seeded user counts as the one logged in.
        id_usuario_logado = 5;
        sementes::executa("UPDATE PARAMETRO SET DS_PARAMETRO = '7' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
    }
    void TearDown() override {
        // A popup left open, such as a menu an Alt letter opened, is closed so it cannot take the
        // keys of the next test's window.
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
        BaseTeste::TearDown();
    }

    // The window on screen and active, the focus in the item field, a bar
    // code scanned into it.
    static void abre_com_item(TfPedVen& j) {
        // The window must be shown and active for window shortcuts to apply. The ASSERT only
        // leaves this helper, so the caller goes on and its own checks show a missing item.
        teclado::ativa(&j);
        j.ed_inc->setFocus();
        teclado::digita(j.ed_inc, "7890000000017");
        teclado::tecla(j.ed_inc, Qt::Key_Return);
        ASSERT_EQ(j.ar_itens.size(), 1u);
    }
};

// With the store button enabled, Alt+A reaches the button and not a menu with the same letter: no
// popup opens, the order and its single item are stored, and the window closes.
TEST_F(AtalhosPedido, AltAStoresTheOrderAndClosesTheWindow) {
    TfPedVen j;
    carrega_pedido(j);
    abre_com_item(j);
    teclado::tecla(j.ed_inc, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(conta("PEDVEN"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 1);
    EXPECT_TRUE(pv_alterou);
    EXPECT_FALSE(j.isVisible());
}

// A disabled button does not take its letter: nothing is stored and the window stays open.
TEST_F(AtalhosPedido, AltAWithTheStoreButtonDisabledLeavesTheKeyToTheMenu) {
    TfPedVen j;
    carrega_pedido(j);
    abre_com_item(j);
    j.btn_Gravar->setEnabled(false);
    teclado::tecla(j.ed_inc, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(conta("PEDVEN"), 0);
    EXPECT_TRUE(j.isVisible());
}

struct CasoComando {
    const char* nome;
    Qt::Key tecla;
    Qt::KeyboardModifiers mods;
    // Picks the notes field (true) or the item field (false) as the one that holds the focus when
    // the key is pressed.
    bool no_campo_de_notas;
};

// Google Test prints each parameter by this name in failure messages.
void PrintTo(const CasoComando& c, std::ostream* os) { *os << c.nome; }

class ComandoDoPedido : public AtalhosPedido, public ::testing::WithParamInterface<CasoComando> {};

// Each command works while the focus is in a field whose own default would
// take the key (Ctrl+X cuts): the field's text stays as it was.
TEST_P(ComandoDoPedido, ReachesItsCommandFromAnEditField) {
    const CasoComando& c = GetParam();
    // A stored order with one item, so the cancel command exists; a new order has none (see the
    // test below).
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    teclado::ativa(&j);
    // The cast gives both branches of the conditional one type.
    QWidget* campo = c.no_campo_de_notas ? static_cast<QWidget*>(j.ed_DS_OBSERVACOES) : j.ed_inc;
    campo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), campo);
    teclado::digita(campo, "abc");
    // The whole text selected, as a clerk about to cut it would have it.
    if (c.no_campo_de_notas)
        j.ed_DS_OBSERVACOES->selectAll();
    else
        j.ed_inc->selectAll();
    const QString antes = c.no_campo_de_notas ? j.ed_DS_OBSERVACOES->toPlainText() : j.ed_inc->text();
    ASSERT_EQ(antes, "abc");

    QStringList janelas;
    // Any modal dialog that opens is recorded by object name and rejected, so F8's window cannot
    // block the test.
    mensagens::fila_modal([&](QDialog* d) {
        janelas << d->objectName();
        return int(QDialog::Rejected);
    });
    // The cancel question is answered no, so Ctrl+X leaves the order as it was.
    mensagens::fila_sim_nao(false);
    // No order is marked changed before the key; afterwards a count of 1 shows the command stored
    // it.
    ASSERT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 0);

    teclado::tecla(campo, c.tecla, c.mods);

    const QString depois = c.no_campo_de_notas ? j.ed_DS_OBSERVACOES->toPlainText() : j.ed_inc->text();
    EXPECT_EQ(depois, "abc");
    if (c.tecla == Qt::Key_X) {
        // Cancelling asks first.
        ASSERT_FALSE(mensagens::registros().empty());
        EXPECT_EQ(mensagens::registros()[0].texto, "CONFIRMA O CANCELAMENTO DESTA VENDA?");
        EXPECT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 0);
    } else {
        // Finishing and printing store the order first.
        EXPECT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 1);
        if (c.tecla == Qt::Key_F8) { EXPECT_EQ(janelas, QStringList{"fComanda"}); }
    }
}

// The name generator uses nome, so each case shows in the output as, for example,
// Teclas/ComandoDoPedido.ReachesItsCommandFromAnEditField/F8_nas_observacoes.
INSTANTIATE_TEST_SUITE_P(
    Teclas, ComandoDoPedido,
    ::testing::Values(CasoComando{"CtrlX_no_campo_do_item", Qt::Key_X, Qt::ControlModifier, false},
                      CasoComando{"CtrlX_nas_observacoes", Qt::Key_X, Qt::ControlModifier, true},
                      CasoComando{"F8_no_campo_do_item", Qt::Key_F8, Qt::NoModifier, false},
                      CasoComando{"F8_nas_observacoes", Qt::Key_F8, Qt::NoModifier, true},
                      CasoComando{"CtrlP_no_campo_do_item", Qt::Key_P, Qt::ControlModifier, false},
                      CasoComando{"CtrlP_nas_observacoes", Qt::Key_P, Qt::ControlModifier, true}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(AtalhosPedido, CtrlXOnANewOrderStillCutsInTheField) {
    // No cancel command for an order never stored: the field keeps its key.
    TfPedVen j;
    carrega_pedido(j);
    teclado::ativa(&j);
    j.ed_inc->setFocus();
    teclado::digita(j.ed_inc, "abc");
    j.ed_inc->selectAll();
    teclado::tecla(j.ed_inc, Qt::Key_X, Qt::ControlModifier);
    // The field's own cut ran: the text is gone and no message was asked.
    EXPECT_EQ(j.ed_inc->text(), "");
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(AtalhosPedido, EscAndAltRCloseWithoutStoring) {
    // Each key gets a fresh window. espera is needed because the close may happen a moment after
    // the key, when the event loop runs.
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_R}) {
        TfPedVen j;
        carrega_pedido(j);
        abre_com_item(j);
        teclado::tecla(j.ed_inc, k, k == Qt::Key_R ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_TRUE(teclado::espera([&] { return !j.isVisible(); })) << k;
        EXPECT_EQ(conta("PEDVEN"), 0) << k;
    }
}

TEST_F(AtalhosPedido, ANewOrReopenedSaleTakesAScanInTheItemField) {
    const int aberto = sementes::pedven({.dthr = EMISSAO});
    // Id 0 opens a new sale; the other id reopens the seeded order.
    for (int id : {0, aberto}) {
        SCOPED_TRACE(id);
        // The window is gone once it closes: keep the focused field's name,
        // not the field.
        QString com_foco;
        size_t itens = 0;
        // The handler runs while abre_pedven holds the window open as a modal dialog; the checks
        // after the call see what it captured.
        mensagens::fila_modal([&](QDialog* d) {
            auto* j = static_cast<TfPedVen*>(d);
            teclado::ativa(j);
            QWidget* campo = QApplication::focusWidget();
            // No focused widget: the dialog is rejected and the expectations below fail on the
            // empty name.
            if (!campo) return int(QDialog::Rejected);
            com_foco = campo->objectName();
            // The scanner types the code and Enter at once.
            teclado::digita(campo, "7890000000017");
            teclado::tecla(campo, Qt::Key_Return);
            itens = j->ar_itens.size();
            EXPECT_EQ(j->ed_inc->text(), "");
            return int(QDialog::Rejected);
        });
        abre_pedven(nullptr, id, 1, 1, 0, 1, 1);
        EXPECT_EQ(com_foco, "ed_inc");
        EXPECT_EQ(itens, 1u);
    }
}

// Alt with a label's letter puts the focus in the label's field, one after
// the other, whichever field had it before.
TEST_F(AtalhosPedido, LabelLettersMoveTheFocus) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    teclado::ativa(&j);
    j.ed_inc->setFocus();
    const struct {
        Qt::Key letra;
        QWidget* campo;
    } passos[] = {{Qt::Key_F, j.cb_DS_FORMA_PAGTO}, {Qt::Key_T, j.rb_troco_no}, {Qt::Key_B, j.ed_DS_OBSERVACOES},
                  {Qt::Key_E, j.sg1}, {Qt::Key_I, j.ed_inc}};
    for (const auto& p : passos) {
        // Each press goes to the widget that has the focus now, so every step starts from where
        // the step before left the focus.
        teclado::tecla(QApplication::focusWidget(), p.letra, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), p.campo) << p.letra;
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(AtalhosPedido, TheItemDialogsLettersAndButtons) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 1000});
    for (Qt::Key botao : {Qt::Key_R, Qt::Key_A}) {
        SCOPED_TRACE(botao);
        TfPedVen j;
        carrega_pedido(j, {.id_pedven = id});
        // Row 0 is current, so the double click below opens the seeded item.
        j.sg1->setCurrentCell(0, 0);
        bool fechou = false;
        mensagens::fila_modal([&](QDialog* d) {
            auto* item = static_cast<TfPedVenItem*>(d);
            teclado::ativa(item);
            const struct {
                Qt::Key letra;
                QWidget* campo;
            } passos[] = {{Qt::Key_U, item->ed_VL_UNITARIO}, {Qt::Key_D, item->ed_VL_DESCONTO},
                          {Qt::Key_E, item->ed_PC_DESCONTO}, {Qt::Key_Q, item->se_QT_ITEM}};
            for (const auto& p : passos) {
                teclado::tecla(QApplication::focusWidget(), p.letra, Qt::AltModifier);
                EXPECT_EQ(QApplication::focusWidget(), p.campo) << p.letra;
            }
            // One more unit, then the button's letter.
            teclado::tecla(QApplication::focusWidget(), Qt::Key_Up);
            // Up in the quantity box raises 2 to 3.
            EXPECT_EQ(item->se_QT_ITEM->value(), 3);
            teclado::tecla(QApplication::focusWidget(), botao, Qt::AltModifier);
            fechou = teclado::espera([item] { return !item->isVisible(); });
            // The dialog's own result is returned, so the order window applies the change for
            // Alt+A and drops it for Alt+R.
            return item->result();
        });
        j.sg1DblClick();
        EXPECT_TRUE(fechou);
        // Only Alt+A keeps the new quantity of 3; Alt+R leaves the stored 2.
        EXPECT_EQ(j.ar_itens[0].qt_venda, botao == Qt::Key_A ? 3 : 2);
    }
}

// ---- customer search

class AtalhosBusca : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::tabpreco(1);
        sementes::classe(1, 1);
        sementes::clifor({.id = 7, .nome = "Marta Quintal", .fones = {"11 3333-4444"}});
        // These are globals that outlive a window, so each test starts them cleared.
        sc_clifors.clear();
        sc_confirmou = false;
        sc_novo_clifor = false;
    }
};

TEST_F(AtalhosBusca, AltNAsksForANewCustomerAfterASearch) {
    // "marta" finds the seeded customer and "zzzz" finds none; Alt+N works in both once the bottom
    // panel shows.
    for (const char* texto : {"marta", "zzzz"}) {
        SCOPED_TRACE(texto);
        // Reset for each text, so the second pass cannot pass on the first pass's result.
        sc_confirmou = false;
        sc_novo_clifor = false;
        TfSelCliFor j;
        j.layout_recolhido();
        teclado::ativa(&j);
        j.ed_pesq->setFocus();
        // Collapsed: the command is not offered and the key does nothing.
        teclado::tecla(j.ed_pesq, Qt::Key_N, Qt::AltModifier);
        EXPECT_FALSE(sc_confirmou);
        EXPECT_TRUE(j.isVisible());
        teclado::digita(j.ed_pesq, texto);
        teclado::tecla(j.ed_pesq, Qt::Key_Return);
        ASSERT_FALSE(j.pn_Bottom->isHidden());
        teclado::tecla(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(sc_confirmou);
        EXPECT_TRUE(sc_novo_clifor);
        EXPECT_FALSE(j.isVisible());
    }
}

TEST_F(AtalhosBusca, LettersMoveTheFocusAndAltRCloses) {
    TfSelCliFor j;
    j.layout_recolhido();
    teclado::ativa(&j);
    j.ed_pesq->setFocus();
    teclado::digita(j.ed_pesq, "marta");
    teclado::tecla(j.ed_pesq, Qt::Key_Return);
    // After a search with results the focus moves to the result list.
    ASSERT_EQ(QApplication::focusWidget(), j.lst1);
    teclado::tecla(j.lst1, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), j.ed_pesq);
    teclado::tecla(j.ed_pesq, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), j.lst1);
    teclado::tecla(j.lst1, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(teclado::espera([&] { return !j.isVisible(); }));
    EXPECT_FALSE(sc_confirmou);
}

TEST_F(AtalhosBusca, AltAChoosesTheCustomerFound) {
    TfSelCliFor j;
    j.layout_recolhido();
    teclado::ativa(&j);
    j.ed_pesq->setFocus();
    teclado::digita(j.ed_pesq, "quintal");
    teclado::tecla(j.ed_pesq, Qt::Key_Return);
    ASSERT_EQ(j.lst1->topLevelItemCount(), 1);
    teclado::tecla(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(teclado::espera([&] { return !j.isVisible(); }));
    EXPECT_TRUE(sc_confirmou);
    EXPECT_FALSE(sc_novo_clifor);
    EXPECT_FALSE(j.isVisible());
}

}  // namespace
