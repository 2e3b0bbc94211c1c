// Order items (adding, choosing, editing, removing), storing an order and
// cancelling it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_fprodservsel.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"

namespace {

const QDateTime EMISSAO(QDate(2024, 5, 2), QTime(14, 30, 15));

// Fixture shared by every test here. Each test starts from the base setup plus the basic sales
// seed, two extra products, one price, a logged-in user and the unit database id.
class ItensPedido : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
        // Product 5 is seeded with op_status 0. The searches below ("milho", "BOLO") expect it
        // never to be found or listed, although its name matches.
        sementes::prodserv({.id = 5, .nome_s = "Bolo de milho", .op_status = 0});
        // Product 6 has a long name, a reference and a bar code, so one product can be matched by
        // any of the three. "frescal qm-5" and the "500" search rely on this.
        sementes::prodserv({.id = 6, .nome_s = "Queijo minas", .nome_l = "Queijo minas frescal",
                            .referencia = "QM-500", .codigo_barras = "7890000000055"});
        // Product 6 gets a price of 10,00 in table 1 only. Under table 2 the chooser lists it at
        // 0,00 (see NomeComVariosAchadosTabela2).
        sementes::preco(6, 1, 1000);
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        // The cancel tests expect ID_USUARIO_UNIDADE = 5 and "por Rita Caixa", so this must match
        // the user seeded just above.
        id_usuario_logado = 5;
        // Unit database id 7 is what the storing tests check in ID_UNIDADE_DATABASE. One
        // store-failure case overwrites it with a non-number.
        sementes::executa("UPDATE PARAMETRO SET DS_PARAMETRO = '7' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
    }

    // Puts the text in the add field and calls the add handler directly, as a click would. It
    // bypasses whether the field is enabled, which the read-only tests depend on.
    static void adiciona(TfPedVen& j, const QString& texto) {
        j.ed_inc->setText(texto);
        j.ed_incButtonClick();
    }

    // Sends a press and a release through sendEvent, so every handler has run before this returns.
    // `texto` carries the typed character when a digit key must reach a line edit.
    static void tecla(QObject* alvo, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& texto = {}) {
        QKeyEvent p(QEvent::KeyPress, k, m, texto);
        QCoreApplication::sendEvent(alvo, &p);
        QKeyEvent s(QEvent::KeyRelease, k, m, texto);
        QCoreApplication::sendEvent(alvo, &s);
    }

    // Opens the item dialog on a grid row (1 = first item) and lets `acao`
    // act in it as the clerk would.
    static void edita(TfPedVen& j, int linha, const std::function<void(TfPedVenItem&)>& acao) {
        // The grid is 0-based while `linha` counts from 1.
        j.sg1->setCurrentCell(linha - 1, 0);
        // The dialog is queued before the double-click because it opens inside sg1DblClick. The
        // callback hands back the dialog's own result once `acao` has confirmed or not.
        mensagens::fila_modal([acao](QDialog* d) {
            acao(*static_cast<TfPedVenItem*>(d));
            return d->result();
        });
        j.sg1DblClick();
    }

    // The database keeps money as decimals. llround turns 5.5 into 550 even when the double reads
    // back as 5.4999…, which plain truncation would make 549.
    static int64_t centavos_db(const QVariant& v) { return std::llround(v.toDouble() * 100.0); }
};

// ---- adding

TEST_F(ItensPedido, TheSameBarCodeThreeTimesGivesOneLineOfThree) {
    TfPedVen j;
    carrega_pedido(j);
    // Three routes to the same product: plain text, text padded with spaces, and the Enter key.
    // All three must land on one line.
    adiciona(j, "7890000000017");
    adiciona(j, " 7890000000017 ");
    j.ed_inc->setText("7890000000017");
    tecla(j.ed_inc, Qt::Key_Return);  // Enter adds, and goes no further
    // A product already in the order raises the quantity of its line instead of adding a second
    // line.
    ASSERT_EQ(j.ar_itens.size(), 1u);
    EXPECT_EQ(j.ar_itens[0].id_prodserv, 1);
    EXPECT_EQ(j.ar_itens[0].qt_venda, 3);
    EXPECT_EQ(j.ar_itens[0].vl_unitario, 550);
    // 3 x 5,50: vl_total is 550 * 3 = 1650 cents, and with no discount the final value equals it.
    EXPECT_EQ(j.ar_itens[0].vl_total, 1650);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, 1650);
    // Grid and total texts carry a trailing space after the formatted number.
    EXPECT_EQ(j.sg1->item(0, 2)->text(), "3 ");
    EXPECT_EQ(j.sg1->item(0, 4)->text(), "16,50 ");
    EXPECT_EQ(j.st_vl_totalll->text(), "16,50 ");
    EXPECT_EQ(j.ed_inc->text(), "");
    // linha_atual counts from 1, unlike the grid's current row.
    EXPECT_EQ(j.linha_atual(), 1);
    EXPECT_FALSE(dm->conectado());
    // Adding items only touches memory. The database stays closed and empty until gravou_venda.
    EXPECT_EQ(conta("PEDVEN"), 0);  // nothing is written before the order is stored
}

TEST_F(ItensPedido, WordsFindProductsByNameOrReferenceInAnyOrderAndCase) {
    // Customer 2 is in class 2, which selects price table 2. This is why the bar code case gives
    // 4,50 there instead of 5,50.
    sementes::clifor({.id = 2, .nome = "Atacadista", .id_classe = 2});
    struct Caso {
        const char* texto;
        int id_clifor;
        int id_prodserv;
        int64_t preco;
    } casos[] = {
        {"2040", 1, 3, 1200},              // digits of a reference, not a bar code
        {"CENOURA bolo", 1, 3, 1200},      // two words, any order, any case
        {"frescal qm-5", 1, 6, 1000},      // long name and reference
        {"7890000000017", 2, 1, 450},      // the customer's class sets the price table
        {"fubá", 1, 4, 0},                 // no price in the table: 0,00
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // A fresh window for each case, so earlier items can't merge with the one under test.
        TfPedVen j;
        carrega_pedido(j, {.id_clifor = c.id_clifor});
        adiciona(j, QString::fromUtf8(c.texto));
        ASSERT_EQ(j.ar_itens.size(), 1u);
        EXPECT_EQ(j.ar_itens[0].id_prodserv, c.id_prodserv);
        EXPECT_EQ(j.ar_itens[0].vl_unitario, c.preco);
        EXPECT_EQ(j.ar_itens[0].vl_total_final, c.preco);
        // A single match must add silently, without asking or warning.
        EXPECT_TRUE(mensagens::registros().empty());
    }
}

TEST_F(ItensPedido, NothingFoundSaysSoAndKeepsTheText) {
    TfPedVen j;
    carrega_pedido(j);
    // "milho" matches only the inactive product. "bolo xyzzy" matches on one word but not the
    // other, so every word must match. The quoted text must come back as plain not-found.
    for (const char* texto : {"xyzzy", "milho", "bolo xyzzy", "' OR 1=1 --"}) {
        SCOPED_TRACE(texto);
        adiciona(j, texto);
        EXPECT_TRUE(j.ar_itens.empty());
        EXPECT_EQ(j.lbl_msg->text(), QString("ITEM NÃO ENCONTRADO"));
        EXPECT_FALSE(j.lbl_msg->isHidden());
        EXPECT_EQ(j.lbl_msg->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_TRUE(j.lbl_msg->font().bold());
        // The timer is started alongside the red bold message.
        EXPECT_TRUE(j.Timer1->isActive());
        // The unmatched text stays in the field so the clerk can correct it.
        EXPECT_EQ(j.ed_inc->text(), texto);
        // Runs the timer's handler by hand so the next text meets the label in the state the timer
        // leaves it.
        j.Timer1Timer();
    }
}

TEST_F(ItensPedido, SeveralMatchesOpenTheChooser) {
    TfPedVen j;
    carrega_pedido(j);

    // Esc adds nothing and keeps the text.
    QString titulo;
    QStringList linhas;
    mensagens::fila_modal([&](QDialog* d) {
        auto* c = static_cast<TfProdServSel*>(d);
        titulo = c->windowTitle();
        // The chooser fills its list from a timer, so it is still empty here. ps_confirmou is
        // false until a row is chosen.
        EXPECT_TRUE(c->tmr_loadinfo->isActive());
        EXPECT_FALSE(ps_confirmou);
        // Filling the list by hand. Only after this do rows and the default selection exist.
        c->tmr_loadinfoTimer();
        for (int i = 0; i < c->lv1->topLevelItemCount(); ++i)
            linhas << c->lv1->topLevelItem(i)->text(0) + " | " + c->lv1->topLevelItem(i)->text(1);
        // The first row is selected when the list opens.
        EXPECT_EQ(c->indice_selecionado(), 0);
        // Shown so the Escape key press reaches a visible dialog.
        c->show();
        tecla(c, Qt::Key_Escape);
        return c->result();
    });
    adiciona(j, "BOLO");
    EXPECT_EQ(titulo, "SELECIONE O ITEM");
    // Rows are ordered by name with the table-1 price. Bolo de fubá has no price row, so it shows
    // R$ 0,00. The inactive Bolo de milho is absent.
    EXPECT_EQ(linhas, (QStringList{"Bolo de cenoura | R$ 12,00", QString("Bolo de fubá | R$ 0,00")}));
    EXPECT_TRUE(j.ar_itens.empty());
    // Giving up in the chooser keeps the searched text for another try.
    EXPECT_EQ(j.ed_inc->text(), "BOLO");

    // "Cancela&r" adds nothing either.
    mensagens::fila_modal([](QDialog* d) {
        auto* c = static_cast<TfProdServSel*>(d);
        c->tmr_loadinfoTimer();
        c->btn_close->click();
        return c->result();
    });
    adiciona(j, "bolo");
    EXPECT_TRUE(j.ar_itens.empty());

    // Enter on the second row adds it, at its price.
    mensagens::fila_modal([](QDialog* d) {
        auto* c = static_cast<TfProdServSel*>(d);
        c->tmr_loadinfoTimer();
        c->lv1->clearSelection();
        c->lv1->topLevelItem(1)->setSelected(true);
        // Enter on the list confirms the selected row, here the second one: Bolo de fubá, product
        // 4, at 0.
        tecla(c->lv1, Qt::Key_Return);
        return c->result();
    });
    adiciona(j, "bolo");
    ASSERT_EQ(j.ar_itens.size(), 1u);
    EXPECT_EQ(j.ar_itens[0].id_prodserv, 4);
    EXPECT_EQ(j.ar_itens[0].vl_unitario, 0);
    // A confirmed choice clears the add field, as a direct match does.
    EXPECT_EQ(j.ed_inc->text(), "");

    // A double-click adds the row clicked.
    mensagens::fila_modal([](QDialog* d) {
        auto* c = static_cast<TfProdServSel*>(d);
        c->tmr_loadinfoTimer();
        // With the default selection on row 0, the double-click adds Bolo de cenoura, product 3.
        // It becomes a new second line.
        c->lv1DblClick();
        return c->result();
    });
    adiciona(j, "bolo");
    ASSERT_EQ(j.ar_itens.size(), 2u);
    EXPECT_EQ(j.ar_itens[1].id_prodserv, 3);
    EXPECT_EQ(j.linha_atual(), 2);
}

// The web service may list several price rows of one table for a product
// (it replaced one and the station never hears of a removal). Every reader
// takes the row with the highest id, the last the web service added: the
// bar code, a name search with one match, and the chooser's list and the
// item it adds.
struct CasoPrecoRepetido {
    // Case name, also used as the test name suffix and by PrintTo.
    const char* nome;
    const char* texto;
    // Chooses the customer, and through its class, the price table.
    int id_clifor;           // 1: class 1, table 1; 2: class 2, table 2
    const char* lista;       // the chooser's rows, "; " between them; empty: no chooser
    // Expected unit price in cents.
    int64_t preco;
};

// Lets gtest print a failing parameter by its name instead of raw bytes.
void PrintTo(const CasoPrecoRepetido& c, std::ostream* os) { *os << c.nome; }

class PrecoRepetido : public ItensPedido, public ::testing::WithParamInterface<CasoPrecoRepetido> {};

TEST_P(PrecoRepetido, EveryReaderTakesTheLatestRowOfTheTable) {
    const CasoPrecoRepetido& c = GetParam();
    sementes::clifor({.id = 2, .nome = "Atacadista", .id_classe = 2});
    // Product 101 is the only one with several rows per table. Product 102 has one, to share the
    // "500" search.
    sementes::prodserv({.id = 101, .nome_s = "Leite 500 ml", .codigo_barras = "7891000001013"});
    sementes::prodserv({.id = 102, .nome_s = "Iogurte 500 g"});
    // Table 1: the highest id holds neither the lowest nor the highest
    // price, nor the first row; the highest id of all is table 2's.
    for (const char* linha : {"2009, 101, 1, 3.70", "2011, 101, 1, 3.10", "2012, 101, 2, 2.80",
                              "2013, 101, 1, 3.40", "2015, 101, 2, 2.90", "2014, 102, 1, 6.60"})
        sementes::executa(QStringLiteral("INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, "
                                         "ID_TABPRECO, VL_VENDA) VALUES (%1)").arg(QLatin1String(linha)));
    TfPedVen j;
    carrega_pedido(j, {.id_clifor = c.id_clifor});
    QStringList lista;
    // An empty expected list means the text must resolve without the chooser, so no dialog is
    // queued.
    const bool escolhe = *c.lista != '\0';
    if (escolhe) {
        mensagens::fila_modal([&](QDialog* d) {
            auto* s = static_cast<TfProdServSel*>(d);
            s->tmr_loadinfoTimer();
            for (int i = 0; i < s->lv1->topLevelItemCount(); ++i)
                lista << s->lv1->topLevelItem(i)->text(0) + " | " + s->lv1->topLevelItem(i)->text(1);
            // "Leite 500 ml" is the second row (ordered by name).
            s->lv1->clearSelection();
            // Row 1 must be Leite 500 ml, the product every case checks.
            s->lv1->topLevelItem(1)->setSelected(true);
            tecla(s->lv1, Qt::Key_Return);
            return s->result();
        });
    }
    j.ed_inc->setText(QString::fromUtf8(c.texto));
    // Enter in the add field rather than adiciona, so the key path is the one under test.
    tecla(j.ed_inc, Qt::Key_Return);
    // Any message at all, such as a not-found or a question, fails the case.
    for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
    // When no chooser opened, `lista` stays empty and joins to the empty expected list.
    EXPECT_EQ(lista.join("; ").toStdString(), c.lista);
    ASSERT_EQ(j.ar_itens.size(), 1u);
    EXPECT_EQ(j.ar_itens[0].id_prodserv, 101);
    EXPECT_EQ(j.ar_itens[0].vl_unitario, c.preco);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, c.preco);
    EXPECT_EQ(j.ed_inc->text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Leitores, PrecoRepetido,
    ::testing::Values(
        CasoPrecoRepetido{"CodigoDeBarrasTabela1", "7891000001013", 1, "", 340},
        CasoPrecoRepetido{"CodigoDeBarrasTabela2", "7891000001013", 2, "", 290},
        CasoPrecoRepetido{"NomeComUmAchado", "leite", 1, "", 340},
        CasoPrecoRepetido{"NomeComVariosAchadosTabela1", "500", 1,
                          "Iogurte 500 g | R$ 6,60; Leite 500 ml | R$ 3,40; Queijo minas | R$ 10,00", 340},
        CasoPrecoRepetido{"NomeComVariosAchadosTabela2", "500", 2,
                          "Iogurte 500 g | R$ 0,00; Leite 500 ml | R$ 2,90; Queijo minas | R$ 0,00", 290}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ItensPedido, ReadOnlyOrdersTakeNoNewItems) {
    // op_status_atend 3 is the state the tests here treat as read-only.
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status_atend = 3});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    EXPECT_FALSE(j.ed_inc->isEnabled());
    // The handler is called even though the field is disabled. The refusal must therefore hold in
    // the handler itself, not only in the widget.
    adiciona(j, "7890000000017");
    EXPECT_TRUE(j.ar_itens.empty());
}

// ---- editing

TEST_F(ItensPedido, TheItemDialogRecalculatesDiscountsBothWays) {
    // Every case starts from 2 x 10,00 = 20,00. Each case types into the item dialog and lists the
    // discount, percentage and final value it must show.
    struct Caso {
        const char* nome;
        std::function<void(TfPedVenItem&)> digita;
        const char* desconto;
        const char* percentual;
        const char* final_;
    } casos[] = {
        {"10 percent",
         [](TfPedVenItem& d) {
             d.ed_PC_DESCONTO->setText("10,00");
             d.ed_PC_DESCONTOKeyUp();
         },
         "2,00", "10,00", "18,00"},
        {"3,00 off",
         [](TfPedVenItem& d) {
             d.ed_VL_DESCONTO->setText("3,00");
             // A money discount is taken up by the unit-price key handler. 3,00 of 20,00 is 15,00
             // percent, leaving 17,00.
             d.ed_VL_UNITARIOKeyUp();
         },
         "3,00", "15,00", "17,00"},
        {"33,33 percent rounds to the cent",
         [](TfPedVenItem& d) {
             // 20,00 x 33,33 % = 6,666, shown as 6,67. The final value is 20,00 - 6,67 = 13,33.
             d.ed_PC_DESCONTO->setText("33,33");
             d.ed_PC_DESCONTOKeyUp();
         },
         "6,67", "33,33", "13,33"},
        {"a new unit price keeps the money discount",
         [](TfPedVenItem& d) {
             d.ed_VL_DESCONTO->setText("3,00");
             d.ed_VL_UNITARIOKeyUp();
             // 2 x 7,50 = 15,00 with the 3,00 discount kept, so the percentage becomes 20,00 and
             // the final value 12,00.
             d.ed_VL_UNITARIO->setText("7,50");
             d.ed_VL_UNITARIOKeyUp();
         },
         "3,00", "20,00", "12,00"},
        {"a third unit",
         [](TfPedVenItem& d) {
             d.ed_VL_DESCONTO->setText("3,00");
             d.ed_VL_UNITARIOKeyUp();
             // 3 x 10,00 = 30,00. The 3,00 discount is now 10,00 percent, leaving 27,00.
             d.se_QT_ITEM->setValue(3);
         },
         "3,00", "10,00", "27,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both tables are emptied so each case seeds an order whose single item is row 1.
        sementes::executa("DELETE FROM PEDVEN_PRODSERV");
        sementes::executa("DELETE FROM PEDVEN");
        const int id = sementes::pedven({.dthr = EMISSAO});
        sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 1000});
        TfPedVen j;
        carrega_pedido(j, {.id_pedven = id});
        QString desconto, percentual, final_, titulo;
        edita(j, 1, [&](TfPedVenItem& d) {
            titulo = d.windowTitle();
            // The dialog shows the product id padded to six digits.
            EXPECT_EQ(d.st_ID->text(), "000001");
            EXPECT_EQ(d.st_NM_PRODVEN->text(), QString(" Café expresso"));
            EXPECT_EQ(d.se_QT_ITEM->value(), 2);
            EXPECT_EQ(d.ed_VL_UNITARIO->text(), "10,00");
            EXPECT_EQ(d.st_VL_TOTAL->text(), "20,00");
            EXPECT_EQ(d.ed_PC_DESCONTO->text(), "0,00");
            c.digita(d);
            desconto = d.ed_VL_DESCONTO->text();
            percentual = d.ed_PC_DESCONTO->text();
            final_ = d.st_VL_TOTAL_FINAL->text();
            // Confirming copies the dialog's values back into ar_itens and the grid, checked
            // below.
            d.btn_ConfirmaClick();
        });
        EXPECT_EQ(titulo, "EDITAR ITEM NA VENDA");
        EXPECT_EQ(desconto, c.desconto);
        EXPECT_EQ(percentual, c.percentual);
        EXPECT_EQ(final_, c.final_);
        const dados_itens& it = j.ar_itens[0];
        EXPECT_EQ(formata_centavos(it.vl_desconto), c.desconto);
        EXPECT_EQ(formata_centavos(it.vl_total_final), c.final_);
        // The discount never changes the gross total, which stays unit price times quantity.
        EXPECT_EQ(it.vl_total, it.vl_unitario * it.qt_venda);
        EXPECT_EQ(j.sg1->item(0, 4)->text(), QString(c.final_) + " ");
    }
}

TEST_F(ItensPedido, FreeTextAmountsFinerThanACentAreRoundedWhenWrittenBack) {
    // Kept in cents, such an amount would leave the item's final value apart
    // from its total minus its discount (typed and confirmed as they are,
    // they are refused: see DescontoItem).
    sementes::parametro_usr(5, "op_ValAuto", "0");
    TfPedVen j;
    carrega_pedido(j);
    // Product 3 at 12,00, one unit.
    adiciona(j, "2040");  // 12,00
    edita(j, 1, [&](TfPedVenItem& d) {
        // Written back when another value changes, the discount is shown in
        // cents and the final value follows the discount shown.
        d.ed_VL_DESCONTO->setText("1,005");
        d.ed_VL_UNITARIO->setText("10,5");
        // The unit change writes the typed discount back rounded to 1,01. The final value is 10,50
        // - 1,01 = 9,49, so total, discount and final value still agree in cents.
        d.ed_VL_UNITARIOKeyUp();
        EXPECT_EQ(d.ed_VL_DESCONTO->text(), "1,01");
        EXPECT_EQ(d.st_VL_TOTAL_FINAL->text(), "9,49");
        d.btn_ConfirmaClick();
    });
    // Rounding on write-back makes the values acceptable, so the confirm goes through.
    EXPECT_TRUE(pvi_confirmou);
    const dados_itens& it = j.ar_itens[0];
    EXPECT_EQ(it.vl_unitario, 1050);
    EXPECT_EQ(it.vl_total, 1050);
    EXPECT_EQ(it.vl_desconto, 101);
    EXPECT_EQ(it.vl_total_final, 949);
}

TEST_F(ItensPedido, ImpliedCentsAreTypedThroughTheFormatter) {
    // op_ValAuto 1: digits are typed as cents and the formatter places the comma.
    sementes::parametro_usr(5, "op_ValAuto", "1");  // the key the configuration window stores
    TfPedVen j;
    carrega_pedido(j);
    adiciona(j, "7890000000017");
    // The second scan raises the line to 2 x 5,50 = 11,00.
    adiciona(j, "7890000000017");  // 2 x 5,50
    int modo = -1;
    edita(j, 1, [&](TfPedVenItem& d) {
        modo = pvi_op_vl_auto;
        d.show();
        d.ed_VL_DESCONTO->setFocus();
        // Focus-in is sent explicitly because setFocus alone may not deliver the event without an
        // active window. The formatter's handling starts from this event.
        QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(d.ed_VL_DESCONTO, &entra);
        // Typing 1, 1, 0 as implied cents reads 1,10, which is 10 % of 11,00 and leaves 9,90.
        for (const char* k : {"1", "1", "0"}) tecla(d.ed_VL_DESCONTO, Qt::Key_0 + (k[0] - '0'), Qt::NoModifier, k);
        EXPECT_EQ(d.ed_VL_DESCONTO->text(), "1,10");
        EXPECT_EQ(d.ed_PC_DESCONTO->text(), "10,00");
        EXPECT_EQ(d.st_VL_TOTAL_FINAL->text(), "9,90");
        tecla(&d, Qt::Key_Return);  // the default button confirms
    });
    // pvi_op_vl_auto is read while the dialog is open, to show it took the stored parameter.
    EXPECT_EQ(modo, 1);
    EXPECT_EQ(j.ar_itens[0].vl_desconto, 110);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, 990);
}

TEST_F(ItensPedido, ReadOnlyOrdersShowTheItemButChangeNothing) {
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status_atend = 3});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 1000});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    edita(j, 1, [](TfPedVenItem& d) {
        EXPECT_FALSE(d.se_QT_ITEM->isEnabled());
        EXPECT_FALSE(d.ed_VL_UNITARIO->isEnabled());
        EXPECT_FALSE(d.ed_VL_DESCONTO->isEnabled());
        EXPECT_FALSE(d.ed_PC_DESCONTO->isEnabled());
        EXPECT_FALSE(d.btn_Confirma->isEnabled());
        // The disabled Confirm is bypassed by calling its handler. The stored discount must still
        // stay 0.
        d.ed_VL_DESCONTO->setText("5,00");
        d.btn_ConfirmaClick();
    });
    EXPECT_EQ(j.ar_itens[0].vl_desconto, 0);
}

TEST_F(ItensPedido, CtrlEnterInTheGridOpensTheItem) {
    TfPedVen j;
    carrega_pedido(j);
    adiciona(j, "7890000000017");
    bool abriu = false;
    mensagens::fila_modal([&](QDialog* d) {
        abriu = dynamic_cast<TfPedVenItem*>(d) != nullptr;
        // Rejecting keeps the item unchanged. Only the opening is under test.
        return int(QDialog::Rejected);
    });
    tecla(j.sg1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(abriu);
}

// ---- removing

TEST_F(ItensPedido, RemovingAndAddingAgainRestoresTheLineAsItWas) {
    TfPedVen j;
    carrega_pedido(j);
    adiciona(j, "7890000000017");
    // A second product (Pão de queijo, 4,00), so one row remains after the removal.
    adiciona(j, "7890000000024");
    edita(j, 1, [](TfPedVenItem& d) {
        d.se_QT_ITEM->setValue(4);
        d.ed_VL_DESCONTO->setText("2,00");
        d.ed_VL_UNITARIOKeyUp();
        // The line becomes 4 x 5,50 = 22,00 less 2,00 = 20,00. These values must survive the
        // removal.
        d.btn_ConfirmaClick();
    });
    ASSERT_EQ(j.ar_itens[0].qt_venda, 4);

    // No: nothing changes.
    j.sg1->setCurrentCell(0, 0);
    // Answer No to the confirmation. Exactly one question is recorded, with its title and text.
    mensagens::fila_sim_nao(false);
    tecla(j.sg1, Qt::Key_Delete);
    EXPECT_EQ(j.sg1->rowCount(), 2);
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].titulo, "CONFIRMAR");
    EXPECT_EQ(mensagens::registros()[0].texto, "RETIRAR ESTE ITEM DO PEDIDO?");

    mensagens::fila_sim_nao(true);
    tecla(j.sg1, Qt::Key_Delete);
    // Removal marks the item rather than erasing it from ar_itens. Only the grid row goes, and the
    // total drops to the other line's 4,00.
    EXPECT_TRUE(j.ar_itens[0].excluido);
    EXPECT_EQ(j.sg1->rowCount(), 1);
    EXPECT_EQ(j.sg1->item(0, 1)->text(), QString("Pão de queijo"));
    EXPECT_EQ(j.st_vl_totalll->text(), "4,00 ");

    // Adding the removed product again unmarks its old line. Quantity 4 and discount 2,00 come
    // back, with no extra unit and no third item.
    adiciona(j, "7890000000017");
    EXPECT_FALSE(j.ar_itens[0].excluido);
    EXPECT_EQ(j.ar_itens[0].qt_venda, 4);
    EXPECT_EQ(j.ar_itens[0].vl_desconto, 200);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, 2000);
    EXPECT_EQ(j.ar_itens.size(), 2u);
}

TEST_F(ItensPedido, DeleteAsksNothingOnReadOnlyOrdersOrWithoutAnItemRow) {
    struct Caso {
        const char* nome;
        int op_status;
        int op_status_atend;
    } casos[] = {{"finished", 1, 3}, {"cancelled", 0, 3}, {"cancelled while open", 0, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Finished, cancelled, and cancelled while still open. None of these may ask about
        // removing.
        const int id = sementes::pedven({.dthr = EMISSAO, .op_status = c.op_status, .op_status_atend = c.op_status_atend});
        sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
        TfPedVen j;
        carrega_pedido(j, {.id_pedven = id, .op_status = c.op_status, .op_status_atend = c.op_status_atend});
        mensagens::limpa_registros();
        // A Yes is queued. If Delete wrongly asked, it would remove the item, which the check on
        // excluido would catch.
        mensagens::fila_sim_nao(true);
        j.sg1->setCurrentCell(0, 0);
        tecla(j.sg1, Qt::Key_Delete);
        EXPECT_TRUE(mensagens::registros().empty());
        EXPECT_FALSE(j.ar_itens[0].excluido);
        mensagens::modo_teste(true);
    }
    // A new order with no rows: Delete on an empty grid must ask nothing either.
    TfPedVen j;
    carrega_pedido(j);
    tecla(j.sg1, Qt::Key_Delete);
    EXPECT_TRUE(mensagens::registros().empty());
}

// ---- storing

TEST_F(ItensPedido, StoringANewOrderWritesOneHeaderAndItsItems) {
    TfPedVen j;
    carrega_pedido(j);
    // A fixed emission time, compared below with the stored date, time and timestamp columns.
    j.dthr_pedven = EMISSAO;
    adiciona(j, "7890000000017");
    adiciona(j, "7890000000017");
    adiciona(j, "7890000000024");
    // Whitespace-only observations are stored as NULL (checked by DS_OBSERVACOES IS NULL).
    j.ed_DS_OBSERVACOES->setPlainText("   \n  ");
    // Cancelling is offered only once the order has been stored.
    EXPECT_FALSE(j.mnu_arq_cancel->isVisible());

    ASSERT_TRUE(j.gravou_venda()) << pv_ds_erro.toStdString();
    const int id = pv_id_pedven;
    ASSERT_GT(id, 0);
    EXPECT_FALSE(dm->conectado());
    // After storing, the window shows the new local id padded to six digits.
    EXPECT_EQ(j.st_ID->text(), QString("%1").arg(id, 6, 10, QChar('0')));
    EXPECT_TRUE(j.mnu_arq_cancel->isVisible());
    EXPECT_TRUE(j.mnu_arq_cancel->isEnabled());
    EXPECT_TRUE(j.N2->isVisible());

    EXPECT_EQ(conta("PEDVEN"), 1);
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    // A new order is stored open (OP_STATUS 1, OP_STATUS_ATEND 1) and flagged changed. Its LPK
    // copies its local id, and it carries unit 7.
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 1 AND OP_STATUS_ATEND = 1 AND OP_CHANGED_L = 1 "
                                     "AND ID_PEDVEN_LPK = ID_PEDVEN_L AND ID_UNIDADE_DATABASE = 7 AND TP_FRETE = 0 "
                                     "AND ID_CLIFOR = 1 AND OP_TROCO = 0 AND DS_FORMA_PAGTO_PREV IS NULL "
                                     "AND DS_OBSERVACOES IS NULL AND DT_ADD IS NOT NULL AND DT_UPDATE IS NOT NULL "
                                     "AND DT_FINALIZACAO IS NULL"),
              1);
    EXPECT_EQ(valor("SELECT DTHR_PEDVEN FROM PEDVEN WHERE " + onde).toDateTime(), EMISSAO);
    EXPECT_EQ(valor("SELECT DT_PEDVEN FROM PEDVEN WHERE " + onde).toDate(), EMISSAO.date());
    EXPECT_EQ(valor("SELECT HR_PEDVEN FROM PEDVEN WHERE " + onde).toTime(), EMISSAO.time());

    // Two item rows, not three: the doubled bar code is one line with quantity 2.
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 2);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PEDVEN_PRODSERV_LPK = ID_PEDVEN_PRODSERV_L "
                                              "AND ID_UNIDADE_DATABASE = 7"),
              2);
    for (const dados_itens& it : j.ar_itens) {
        // Each stored item gets its local row id written back into memory. Storing again relies on
        // it to update rather than insert.
        ASSERT_GT(it.id_pedven_prodserv_l, 0);
        const QString item = QString(" FROM PEDVEN_PRODSERV WHERE ID_PEDVEN_PRODSERV_L = %1").arg(it.id_pedven_prodserv_l);
        EXPECT_EQ(valor("SELECT ID_PRODSERV" + item).toInt(), it.id_prodserv);
        EXPECT_EQ(valor("SELECT QT_VENDA" + item).toDouble(), static_cast<double>(it.qt_venda));
        EXPECT_EQ(centavos_db(valor("SELECT VL_UNITARIO" + item)), it.vl_unitario);
        EXPECT_EQ(centavos_db(valor("SELECT VL_TOTAL" + item)), it.vl_total);
        EXPECT_EQ(centavos_db(valor("SELECT VL_DESCONTO" + item)), it.vl_desconto);
        EXPECT_EQ(centavos_db(valor("SELECT VL_TOTAL_FINAL" + item)), it.vl_total_final);
    }

    // Storing again rewrites the same rows.
    const std::vector<int> ids{j.ar_itens[0].id_pedven_prodserv_l, j.ar_itens[1].id_pedven_prodserv_l};
    ASSERT_TRUE(j.gravou_venda());
    EXPECT_EQ(pv_id_pedven, id);
    EXPECT_EQ(conta("PEDVEN"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 2);
    EXPECT_EQ(j.ar_itens[0].id_pedven_prodserv_l, ids[0]);
    EXPECT_EQ(j.ar_itens[1].id_pedven_prodserv_l, ids[1]);
}

TEST_F(ItensPedido, TheStoreButtonClosesTheWindowAndTellsTheMainWindow) {
    // abre_pedven runs the window modally. The queued handler plays the clerk inside it.
    mensagens::fila_modal([](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        adiciona(*j, "7890000000017");
        // The payment text is stored trimmed, as 'PIX'.
        j->cb_DS_FORMA_PAGTO->setEditText("  PIX ");
        j->btn_Gravar->click();
        return j->result();
    });
    const resultado_pedven r = abre_pedven(nullptr, 0, 1, 1, 1, 1, 1);
    // alterou reports a store. fechou stays false because the order was not finished.
    EXPECT_TRUE(r.alterou);
    EXPECT_FALSE(r.fechou);
    EXPECT_EQ(r.tp_frete, 1);
    EXPECT_GT(r.id_pedven, 0);
    EXPECT_EQ(conta("PEDVEN", "TP_FRETE = 1 AND DS_FORMA_PAGTO_PREV = 'PIX'"), 1);
}

TEST_F(ItensPedido, StoringAStoredOrderRewritesHeaderItemsAndRemovals) {
    const int id = sementes::pedven({.dthr = EMISSAO, .observacoes = "antiga"});
    // The seeded header is aged and marked unchanged, so the rewrite shows in DT_UPDATE and
    // OP_CHANGED_L.
    sementes::executa("UPDATE PEDVEN SET DT_UPDATE = '2020-01-01 00:00:00', OP_CHANGED_L = 0");
    const int fica = sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    const int sai = sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 400});

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    // Choosing pickup stores TP_FRETE = 1.
    j.rb_TP_FRETE_RET->click();
    j.ed_DS_OBSERVACOES->setPlainText(" nova ");
    // The "yes, change" radio button asks for an amount. The queued "50" answers it and lands in
    // VL_TROCO_PARA.
    mensagens::fila_texto(QString("50"));
    j.rb_troco_yes->click();
    // Product 1 is already stored, so its line goes to 2 x 5,50 = 11,00 and keeps its row id.
    adiciona(j, "7890000000017");   // the stored line gains one
    // Row 1 is the stored product 2 line (`sai`).
    j.sg1->setCurrentCell(1, 0);
    mensagens::fila_sim_nao(true);
    j.remove_item_atual();          // the stored one goes
    // 2040 appends a new line at grid row 1. Removing it before storing means it is never
    // inserted.
    adiciona(j, "2040");            // added and removed before storing: never written
    j.sg1->setCurrentCell(1, 0);
    mensagens::fila_sim_nao(true);
    j.remove_item_atual();

    ASSERT_TRUE(j.gravou_venda()) << pv_ds_erro.toStdString();
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN", onde + " AND TP_FRETE = 1 AND OP_CHANGED_L = 1 AND DS_OBSERVACOES = 'nova' "
                                     "AND OP_TROCO = 1 AND VL_TROCO_PARA = 50 AND DT_UPDATE > '2020-01-01 00:00:00'"),
              1);
    EXPECT_EQ(valor("SELECT DTHR_PEDVEN FROM PEDVEN WHERE " + onde).toDateTime(), EMISSAO);
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 1);
    // The kept row is updated in place: QT_VENDA 2 and VL_TOTAL 11.
    EXPECT_EQ(conta("PEDVEN_PRODSERV", QString("ID_PEDVEN_PRODSERV_L = %1 AND QT_VENDA = 2 AND VL_TOTAL = 11").arg(fica)), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", QString("ID_PEDVEN_PRODSERV_L = %1").arg(sai)), 0);
    // The line added and removed before storing never got a row id.
    EXPECT_EQ(j.ar_itens[2].id_pedven_prodserv_l, 0);

    // The removed lines keep their marks; storing again changes nothing.
    ASSERT_TRUE(j.gravou_venda());
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 1);
}

TEST_F(ItensPedido, AProductAddedAgainAfterItsRowWasDeletedIsStoredAgain) {
    // The window stays open after a store (printing, a finish given up), so
    // the clerk can remove a stored line, store, and add the product again.
    const int id = sementes::pedven({.dthr = EMISSAO});
    // `antigo` is compared below with the id of the row inserted after re-adding.
    const int antigo = sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    j.sg1->setCurrentCell(0, 0);
    mensagens::fila_sim_nao(true);
    j.remove_item_atual();
    ASSERT_TRUE(j.gravou_venda()) << pv_ds_erro.toStdString();
    // Storing deletes the removed item's row.
    ASSERT_EQ(conta("PEDVEN_PRODSERV"), 0);

    // Re-adding unmarks the old line with its quantity 2.
    adiciona(j, "7890000000017");
    ASSERT_FALSE(j.ar_itens[0].excluido);
    ASSERT_TRUE(j.gravou_venda()) << pv_ds_erro.toStdString();
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 1 AND QT_VENDA = 2 AND VL_TOTAL_FINAL = 11 "
                                              "AND ID_PEDVEN_PRODSERV_LPK = ID_PEDVEN_PRODSERV_L"),
              1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 1);
    // Its old row is gone, so the store inserts a new row with a larger id instead of updating a
    // deleted one.
    EXPECT_GT(j.ar_itens[0].id_pedven_prodserv_l, antigo);

    // Reloaded, the order shows the line it showed before.
    carrega_pedido(j, {.id_pedven = id});
    ASSERT_EQ(j.sg1->rowCount(), 1);
    EXPECT_EQ(j.st_vl_totalll->text(), "11,00 ");
}

TEST_F(ItensPedido, AStoreThatFailsHalfWayLeavesNothingAndKeepsTheWindow) {
    sql("CREATE EXCEPTION E_FALHA_TESTE 'falha injetada'");
    // The trigger lets the first item of an order in and rejects the second. The store therefore
    // fails after a header and one item were already written.
    sql("CREATE TRIGGER TG_FALHA_SEGUNDO_ITEM FOR PEDVEN_PRODSERV BEFORE INSERT AS BEGIN "
        "IF ((SELECT COUNT(*) FROM PEDVEN_PRODSERV P WHERE P.ID_PEDVEN_L = NEW.ID_PEDVEN_L) >= 1) THEN "
        "EXCEPTION E_FALHA_TESTE; END");

    TfPedVen j;
    carrega_pedido(j);
    adiciona(j, "7890000000017");
    adiciona(j, "7890000000024");
    adiciona(j, "2040");
    j.ed_DS_OBSERVACOES->setPlainText("Entregar depois das 18h");
    j.cb_DS_FORMA_PAGTO->setEditText("Dinheiro");
    // A snapshot to show the failure leaves the items in memory as they were.
    const std::vector<dados_itens> antes = j.ar_itens;

    j.btn_Gravar->click();
    // A failed store keeps the window open, with the error shown in red and its timer running.
    EXPECT_NE(j.result(), QDialog::Accepted);
    EXPECT_FALSE(pv_alterou);
    EXPECT_TRUE(pv_ds_erro.contains("falha injetada")) << pv_ds_erro.toStdString();
    EXPECT_FALSE(j.lbl_msg->isHidden());
    EXPECT_EQ(j.lbl_msg->text(), pv_ds_erro);
    EXPECT_EQ(j.lbl_msg->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(j.Timer1->isActive());
    EXPECT_FALSE(dm->conectado());
    // The connection is closed and no transaction is left open after the failure.
    EXPECT_FALSE(dm->em_transacao());

    // Nothing partial remains: no header and no item.
    EXPECT_EQ(conta("PEDVEN"), 0);
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 0);
    // The order's id and the items' row ids go back to 0, so the next store inserts afresh.
    EXPECT_EQ(pv_id_pedven, 0);
    EXPECT_EQ(j.st_ID->text(), "");
    EXPECT_FALSE(j.mnu_arq_cancel->isVisible());
    ASSERT_EQ(j.ar_itens.size(), antes.size());
    for (size_t i = 0; i < antes.size(); ++i) {
        EXPECT_EQ(j.ar_itens[i].id_pedven_prodserv_l, 0);
        EXPECT_EQ(j.ar_itens[i].id_prodserv, antes[i].id_prodserv);
        EXPECT_EQ(j.ar_itens[i].vl_total_final, antes[i].vl_total_final);
    }
    // What the clerk typed survives the failure.
    EXPECT_EQ(j.ed_DS_OBSERVACOES->toPlainText(), "Entregar depois das 18h");
    EXPECT_EQ(j.cb_DS_FORMA_PAGTO->currentText(), "Dinheiro");

    // Once the cause is gone the same window stores one order, not two.
    sql("DROP TRIGGER TG_FALHA_SEGUNDO_ITEM");
    ASSERT_TRUE(j.gravou_venda()) << pv_ds_erro.toStdString();
    EXPECT_EQ(conta("PEDVEN"), 1);
    // One header and three items: the retry does not leave a second order.
    EXPECT_EQ(conta("PEDVEN_PRODSERV"), 3);
    EXPECT_EQ(conta("PEDVEN", "ID_PEDVEN_LPK = ID_PEDVEN_L AND DS_OBSERVACOES = 'Entregar depois das 18h'"), 1);
}

TEST_F(ItensPedido, AFailedStoreOfAStoredOrderUndoesItsHeaderAndRemovals) {
    const int id = sementes::pedven({.dthr = EMISSAO, .observacoes = "antiga"});
    const int item = sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 400});
    sql("CREATE EXCEPTION E_FALHA_TESTE 'falha injetada'");
    // Every item insert fails, so the new line's insert aborts the store after the header update
    // and the deletion.
    sql("CREATE TRIGGER TG_FALHA_ITEM FOR PEDVEN_PRODSERV BEFORE INSERT AS BEGIN EXCEPTION E_FALHA_TESTE; END");

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    j.ed_DS_OBSERVACOES->setPlainText("nova");
    mensagens::fila_sim_nao(true);
    j.sg1->setCurrentCell(0, 0);
    j.remove_item_atual();
    adiciona(j, "7890000000017");
    EXPECT_FALSE(j.gravou_venda());
    // A stored order keeps its id after a failed store.
    EXPECT_EQ(pv_id_pedven, id);
    // The header keeps its old observations and OP_CHANGED_L 0, and the deleted item row is back.
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND DS_OBSERVACOES = 'antiga' AND OP_CHANGED_L = 0").arg(id)), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", QString("ID_PEDVEN_PRODSERV_L = %1").arg(item)), 1);
    // In memory the removed line keeps its row id and mark, so the next store deletes it again.
    EXPECT_EQ(j.ar_itens[0].id_pedven_prodserv_l, item);
    EXPECT_TRUE(j.ar_itens[0].excluido);
    EXPECT_EQ(j.ar_itens[1].id_pedven_prodserv_l, 0);
}

TEST_F(ItensPedido, AnUnreachableDatabaseOrABadUnitIdFailTheStoreVisibly) {
    struct Caso {
        const char* nome;
        std::function<void()> estraga;
    } casos[] = {
        {"unit database id not a number",
         []() {
             // A unit id that is not a number must stop the store before anything is written.
             sementes::executa("UPDATE PARAMETRO SET DS_PARAMETRO = 'abc' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
         }},
        {"database gone", [this]() { dm->configura_conexao("", pasta() + "/nao_existe.fdb", ""); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TfPedVen j;
        carrega_pedido(j);
        adiciona(j, "7890000000017");
        c.estraga();
        // Cleared so a non-empty error must come from this store.
        pv_ds_erro.clear();
        j.btn_GravarClick();
        EXPECT_FALSE(pv_ds_erro.isEmpty());
        EXPECT_EQ(j.lbl_msg->text(), pv_ds_erro);
        EXPECT_FALSE(j.lbl_msg->isHidden());
        EXPECT_NE(j.result(), QDialog::Accepted);
        EXPECT_EQ(pv_id_pedven, 0);
        EXPECT_EQ(j.ar_itens.size(), 1u);
        // The real connection is restored before counting, and no header may have been written.
        dm->configura_conexao("", caminho_db(), "");
        EXPECT_EQ(conta("PEDVEN"), 0);
    }
}

TEST_F(ItensPedido, EscClosesAtOnceAndStoresNothing) {
    TfPedVen j;
    carrega_pedido(j);
    adiciona(j, "7890000000017");
    j.show();
    // Escape closes the window at once. It does not ask or store, and pv_alterou stays false.
    tecla(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
    EXPECT_FALSE(pv_alterou);
    EXPECT_EQ(conta("PEDVEN"), 0);
}

// ---- cancelling

TEST_F(ItensPedido, NoOrAnAbandonedReasonChangesNothing) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    // The first answer is No. The second attempt says Yes, then abandons the reason prompt
    // (nullopt).
    mensagens::fila_sim_nao(false);
    j.mnu_arq_cancel->trigger();
    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(std::nullopt);
    j.mnu_arq_cancelClick();
    // Three messages: the first question, the second question, and the reason prompt at index 2.
    ASSERT_EQ(mensagens::registros().size(), 3u);
    EXPECT_EQ(mensagens::registros()[0].titulo, "CANCELAR VENDA");
    EXPECT_EQ(mensagens::registros()[0].texto, "CONFIRMA O CANCELAMENTO DESTA VENDA?");
    EXPECT_EQ(mensagens::registros()[2].texto, "Informe o MOTIVO do cancelamento:");
    // The order stays open, no cancel row is written, and the pv_ flags report no change.
    EXPECT_EQ(conta("PEDVEN", "OP_STATUS = 1 AND OP_STATUS_ATEND = 1"), 1);
    EXPECT_EQ(conta("PEDVEN_CANCEL"), 0);
    EXPECT_EQ(pv_op_status, 1);
    EXPECT_FALSE(pv_fechou);
    EXPECT_FALSE(pv_alterou);
}

TEST_F(ItensPedido, AReasonCancelsTheOrderAndTheWindowBecomesReadOnly) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    // This item is never stored. Cancelling reloads the order, leaving only the stored line.
    adiciona(j, "2040");  // not stored: the reload drops it
    mensagens::fila_sim_nao(true);
    // Empty and blank reasons are refused and asked again. The third reason is stored as typed,
    // spaces included, and shown trimmed.
    mensagens::fila_texto(QString(""));
    mensagens::fila_texto(QString("   "));
    mensagens::fila_texto(QString(" Cliente desistiu "));
    j.mnu_arq_cancelClick();

    int perguntas = 0;
    for (const auto& r : mensagens::registros()) perguntas += r.tipo == mensagens::Tipo::Entrada;
    EXPECT_EQ(perguntas, 3);
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    // Cancelling stores OP_STATUS 0 and OP_STATUS_ATEND 3 with a finish time. It also writes a
    // cancel row with the user and the reason.
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 0 AND OP_STATUS_ATEND = 3 AND OP_CHANGED_L = 1 "
                                     "AND DT_FINALIZACAO IS NOT NULL"),
              1);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde + " AND ID_USUARIO_UNIDADE = 5 AND DS_MOTIVO = ' Cliente desistiu ' "
                                            "AND DT_CANCELAMENTO IS NOT NULL"),
              1);
    EXPECT_EQ(pv_op_status, 0);
    EXPECT_TRUE(pv_fechou);
    EXPECT_TRUE(pv_alterou);
    EXPECT_FALSE(dm->conectado());

    EXPECT_EQ(j.ar_itens.size(), 1u);
    // After cancelling the window is read-only: no adding, no cancel or finish menu, and no
    // confirm panel.
    EXPECT_FALSE(j.ed_inc->isEnabled());
    EXPECT_FALSE(j.mnu_arq_cancel->isVisible());
    EXPECT_FALSE(j.mnu_arq_fin->isVisible());
    EXPECT_TRUE(j.pn_btn_conf->isHidden());
    EXPECT_TRUE(j.tmr_load_cancel->isActive());
    // The cancel panel is filled by a timer. Its handler is run by hand to check the user and
    // reason shown.
    j.tmr_load_cancelTimer();
    EXPECT_FALSE(j.pn_cancel->isHidden());
    EXPECT_TRUE(j.lbl_canceladopor->text().endsWith(" por Rita Caixa)"));
    EXPECT_EQ(j.lbl_motcanc->text(), "Cliente desistiu");
}

TEST_F(ItensPedido, AChangeChosenButNotStoredIsGoneAfterCancelling) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    // The change amount is chosen in the window but never stored.
    mensagens::fila_texto(QString("100"));
    j.rb_troco_yes->click();
    ASSERT_FALSE(j.lbl_troco->isHidden());

    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(QString("Engano"));
    j.mnu_arq_cancelClick();
    ASSERT_EQ(pv_op_status, 0);
    // The stored order has no change: none is shown beside "Não".
    EXPECT_TRUE(j.rb_troco_no->isChecked());
    EXPECT_TRUE(j.lbl_troco->isHidden());
    EXPECT_TRUE(j.lbl_troco_para->isHidden());
    EXPECT_EQ(pv_vl_troco_para, 0);
}

TEST_F(ItensPedido, AReloadThatFailsAfterCancellingLeavesNoRowPointingPastTheItems) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 400});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    ASSERT_EQ(j.sg1->rowCount(), 2);
    // The cancel is stored; reading the items back then fails.
    sql("ALTER TABLE PEDVEN_PRODSERV ALTER COLUMN VL_DESCONTO TO VL_DESCONTO_X");
    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(QString("Engano"));
    EXPECT_ANY_THROW(j.mnu_arq_cancelClick());
    ASSERT_EQ(conta("PEDVEN_CANCEL"), 1);

    // Even with the reload failed, each grid row maps to an existing item index.
    ASSERT_EQ(j.sg1->rowCount(), static_cast<int>(j.ar_linhas.size()));
    for (int i : j.ar_linhas) ASSERT_LT(static_cast<size_t>(i), j.ar_itens.size());
    // The clerk goes on in the same window: nothing reads past the items.
    j.sg1->setCurrentCell(1, 0);
    // A double-click on row 1, a summary refresh and a total must all work on the window as it was
    // left.
    j.sg1DblClick();
    j.refresha_resumo();
    EXPECT_GE(j.total_pedido(), 0);
}

TEST_F(ItensPedido, CancellingAFinishedOrderKeepsItsPayments) {
    const int id = sementes::pedven({.dthr = EMISSAO, .op_status_atend = 3,
                                     .dt_finalizacao = QDateTime(QDate(2020, 1, 1), QTime(8, 0))});
    sementes::pedven_recebto(id, 0, 1, 550);
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .op_status_atend = 3});
    ASSERT_TRUE(j.mnu_arq_cancel->isEnabled());
    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(QString("Devolvido"));
    j.mnu_arq_cancelClick();
    // The payment row is kept after cancelling.
    EXPECT_EQ(conta("PEDVEN_RECEBTO", QString("ID_PEDVEN_L = %1").arg(id)), 1);
    // The finish time is rewritten with the cancel time, later than the seeded one.
    EXPECT_EQ(conta("PEDVEN", "OP_STATUS = 0 AND DT_FINALIZACAO > '2020-01-02'"), 1);
    EXPECT_FALSE(j.pn_res_recebido->isHidden());
    EXPECT_EQ(j.findChildren<QLabel*>("lbl_tx_0").size(), 0);
}

TEST_F(ItensPedido, AFailedCancelLeavesNeitherRow) {
    const int id = sementes::pedven({.dthr = EMISSAO});
    sql("CREATE EXCEPTION E_FALHA_TESTE 'cancelamento recusado'");
    // The cancel row's insert fails, after the header's status change has been attempted.
    sql("CREATE TRIGGER TG_FALHA_CANCEL FOR PEDVEN_CANCEL BEFORE INSERT AS BEGIN EXCEPTION E_FALHA_TESTE; END");
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    mensagens::fila_sim_nao(true);
    mensagens::fila_texto(QString("Engano"));
    j.mnu_arq_cancelClick();
    // Both writes are undone together: the header is still open and unchanged, and there is no
    // cancel row.
    EXPECT_EQ(conta("PEDVEN", "OP_STATUS = 1 AND OP_STATUS_ATEND = 1 AND OP_CHANGED_L = 0 AND DT_FINALIZACAO IS NULL"), 1);
    EXPECT_EQ(conta("PEDVEN_CANCEL"), 0);
    // The error starts with "ERRO AO CANCELAR" followed by the database message. Unlike the
    // not-found message, it is not bold.
    EXPECT_TRUE(j.lbl_msg->text().startsWith("ERRO AO CANCELAR\n"));
    EXPECT_TRUE(j.lbl_msg->text().contains("cancelamento recusado"));
    EXPECT_FALSE(j.lbl_msg->font().bold());
    EXPECT_TRUE(j.Timer1->isActive());
    EXPECT_EQ(pv_op_status, 1);
    EXPECT_FALSE(pv_fechou);
    // The window stays editable and the order is still reported open.
    EXPECT_TRUE(j.ed_inc->isEnabled());
    EXPECT_FALSE(dm->conectado());
}

}  // namespace
