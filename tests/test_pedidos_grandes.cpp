// Orders of large amounts and of many lines: the sales board after a
// sign-in and after F5, the item dialog as a clerk types a price (a bar code
// scanned into it included), and the comanda of a hundred lines or of a
// thousand units.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_imprime_comanda.h"
#include "shell/u_fmmenu.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "support/cabe_texto.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"
#include "support/servidor_web.h"
#include "support/teclado.h"

namespace {

// An amount in cents as an SQL literal, so that every digit is stored as
// written.
QString literal(int64_t centavos) {
    const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
    const uint64_t m = centavos < 0 ? 0 - static_cast<uint64_t>(centavos) : static_cast<uint64_t>(centavos);
    return sinal + QString::number(m / 100) + u'.' + QString::number(m % 100).rightJustified(2, u'0');
}

// An order on 15/03/2024 at `hora` with one item row of product 1 per
// final total given: one unit, with a discount of 7,00 off its price.
void pedido(int id, int id_clifor, int tp_frete, QTime hora, const std::vector<int64_t>& totais) {
    const QDateTime dthr(QDate(2024, 3, 15), hora);
    sementes::executa("INSERT INTO PEDVEN (ID_PEDVEN_L, ID_PEDVEN_LPK, ID_CLIFOR, TP_FRETE, DT_PEDVEN, HR_PEDVEN, "
                      "DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 1)",
                      {id, id, id_clifor, tp_frete, dthr.date(), dthr.time(), dthr});
    for (int64_t t : totais)
        sementes::executa(QStringLiteral("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, "
                                         "VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) VALUES (?, 1, 1, %1, %1, 7, %2)")
                              .arg(literal(t + 700), literal(t)),
                          {id});
}

QStringList ids(const std::vector<dados_arrpend>& blocos) {
    QStringList r;
    for (const dados_arrpend& b : blocos) r << QString::number(b.id_pedven);
    return r;
}

}  // namespace

// ------------------------------------------------------------ the boards

class QuadrosGrandes : public BaseWebTeste {
protected:
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        define_identidade(42, "KEY-UNI", 7, "KEY-EST");
        sementes::executa("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
                          "VALUES (10, 'ana@loja.com', 'Ana', ?, 1)",
                          {gera_hash_senha("certa")});
        sementes::clifor({.id = 1, .nome = "Maria da Silva", .nome_pref = "Mariazinha Doce"});
        sementes::clifor({.id = 2, .nome = QString::fromUtf8("João Pereira")});
        sementes::clifor({.id = 3, .nome = "Ana"});
        sementes::prodserv({.id = 1, .nome_s = "Agua"});
        janela = std::make_unique<TfMMenu>();
    }
    void TearDown() override {
        janela.reset();
        BaseWebTeste::TearDown();
    }

    QString rotulo(const char* tipo, int i) const {
        auto* l = janela->findChild<QLabel*>(QStringLiteral("lb_cli_%1_%2").arg(tipo).arg(i));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Every tile's label that does not show its whole text.
    QStringList cortados() const {
        QStringList r;
        auto* primeiro = janela->findChild<QLabel*>("lb_cli_ent_0");
        if (!primeiro || !primeiro->isVisible()) r << "the board is not shown";
        for (const char* tipo : {"ent", "ret"})
            for (int i = 0; i < 20; ++i)
                if (auto* l = janela->findChild<QLabel*>(QStringLiteral("lb_cli_%1_%2").arg(tipo).arg(i))) {
                    const QString c = rotulo_cortado(l);
                    if (!c.isEmpty()) r << c;
                }
        return r;
    }

    // The clerk signs in with the mouse and the keyboard.
    void entra() {
        janela->resize(1200, 700);
        teclado::ativa(janela.get());
        QTest::mouseClick(janela->ed_DS_EMAIL, Qt::LeftButton);
        teclado::digita(janela->ed_DS_EMAIL, "ana@loja.com");
        QTest::mouseClick(janela->ed_DS_SENHA, Qt::LeftButton);
        teclado::digita(janela->ed_DS_SENHA, "certa");
        QTest::mouseClick(janela->btn_Acessar, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<TfMMenu> janela;
};

TEST_F(QuadrosGrandes, EveryOrderShowsOnItsTileWholeAtSignInAndAtTheRefresh) {
    // A price of 789.100.000,00 (a bar code scanned into the price field),
    // totals from 10.000.000,00 up, and an order of older data whose items
    // add up past what a 64-bit sum of the column holds.
    pedido(101, 1, 0, QTime(8, 0), {1250});
    pedido(102, 2, 0, QTime(8, 10), {78910000000});
    pedido(103, 3, 0, QTime(8, 20), {999999999, 999999999});
    pedido(104, 1, 1, QTime(8, 30), {1000000000});
    pedido(105, 2, 1, QTime(8, 40), {999999999});
    pedido(109, 1, 1, QTime(8, 45), {99999999});
    pedido(106, 3, 0, QTime(8, 50), {5000000000000000000, 5000000000000000000});
    pedido(107, 1, 1, QTime(9, 0), {399});
    pedido(123456, 2, 1, QTime(9, 10), {1999999998});

    entra();

    ASSERT_EQ(estado_app, 2);
    EXPECT_EQ(mensagens::textos(), QStringList());
    EXPECT_EQ(ids(ar_blocos_ent), (QStringList{"101", "102", "103", "106"}));
    EXPECT_EQ(ids(ar_blocos_ret), (QStringList{"104", "105", "109", "107", "123456"}));
    // A total that fits its ten characters stays on the first line; a
    // longer one takes a line of its own, ending where the others end.
    const QStringList entregas = {
        "00101 08:00     12,50\nMariazinha",
        QString::fromUtf8("00102 08:10\n         789100000,00\nJoão"),
        "00103 08:20\n          19999999,98\nAna",
        "00106 08:50\n100000000000000000,00\nAna",
    };
    const QStringList retiradas = {
        "00104 08:30\n          10000000,00\nMariazinha",
        QString::fromUtf8("00105 08:40\n           9999999,99\nJoão"),
        "00109 08:45 999999,99\nMariazinha",
        "00107 09:00      3,99\nMariazinha",
        QString::fromUtf8("123456 09:10\n           19999999,98\nJoão"),
    };
    for (int i = 0; i < entregas.size(); ++i) EXPECT_EQ(rotulo("ent", i), entregas[i]) << i;
    for (int i = 0; i < retiradas.size(); ++i) EXPECT_EQ(rotulo("ret", i), retiradas[i]) << i;
    EXPECT_EQ(cortados(), QStringList());

    // Another station's order of 789.100.000,00 comes in; F5 shows it with
    // all the others.
    pedido(108, 3, 1, QTime(9, 20), {78910000000});
    teclado::tecla(janela.get(), Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(mensagens::textos(), QStringList());
    EXPECT_EQ(ids(ar_blocos_ent), (QStringList{"101", "102", "103", "106"}));
    EXPECT_EQ(ids(ar_blocos_ret), (QStringList{"104", "105", "109", "107", "123456", "108"}));
    for (int i = 0; i < entregas.size(); ++i) EXPECT_EQ(rotulo("ent", i), entregas[i]) << i;
    for (int i = 0; i < retiradas.size(); ++i) EXPECT_EQ(rotulo("ret", i), retiradas[i]) << i;
    EXPECT_EQ(rotulo("ret", 5), "00108 09:20\n         789100000,00\nAna");
    EXPECT_EQ(cortados(), QStringList());

    // The order of the scanned price opens from its tile.
    QString unitario, total;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        unitario = j->sg1->item(0, 3)->text();
        total = j->st_vl_totalll->text();
        return d->result();
    });
    QWidget* bloco = janela->findChild<QWidget*>("lb_cli_ent_1");
    ASSERT_NE(bloco, nullptr);
    QTest::mouseClick(bloco, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(unitario, "789.100.000,00 ");
    EXPECT_EQ(total, "789.100.000,00 ");
    EXPECT_EQ(mensagens::textos(), QStringList());
}

// An older version took any amount typed as free text: an order whose
// items add up past a 64-bit sum shows in the last-sales grid at sign-in,
// finished, and prints its comanda while pending.
TEST_F(QuadrosGrandes, AnOlderOrderPastA64BitSumShowsInTheGridAndPrints) {
    pedido(106, 3, 0, QTime(8, 50), {5000000000000000000, 5000000000000000000});
    pedido(110, 1, 0, QTime(9, 0), {5000000000000000000, 5000000000000000000});
    pedido(111, 2, 1, QTime(9, 5), {1250});
    sementes::executa("UPDATE PEDVEN SET OP_STATUS_ATEND = 3, DT_FINALIZACAO = DTHR_PEDVEN WHERE ID_PEDVEN_L IN (110, 111)");

    entra();
    ASSERT_EQ(estado_app, 2);
    EXPECT_EQ(mensagens::textos(), QStringList());
    EXPECT_EQ(ids(ar_blocos_ent), (QStringList{"106"}));
    ASSERT_EQ(janela->sg1->rowCount(), 2);
    EXPECT_EQ(janela->sg1->item(0, 0)->text().trimmed(), "00111");
    EXPECT_EQ(janela->sg1->item(0, 3)->text(), "12,50 ");
    EXPECT_EQ(janela->sg1->item(1, 0)->text().trimmed(), "00110");
    EXPECT_EQ(janela->sg1->item(1, 3)->text(), "100.000.000.000.000.000,00 ");

    const QString doc = monta_comanda(le_dados_comanda(106, QString()));
    EXPECT_TRUE(doc.contains("TOTAL R$ 100.000.000.000.000.000,00")) << doc.toStdString();
    EXPECT_TRUE(doc.contains(" 1 <n>Agua")) << doc.toStdString();
}

TEST_F(QuadrosGrandes, AStoredOrderRefreshesItsTileWhole) {
    pedido(101, 1, 0, QTime(8, 0), {1250});
    estado_app = 2;
    janela->refresha_pend_ent();
    ASSERT_EQ(rotulo("ent", 0), "00101 08:00     12,50\nMariazinha");

    // Stored from its tile with a new price, the order's tile alone is
    // read again.
    sementes::executa("UPDATE PEDVEN_PRODSERV SET VL_UNITARIO = 789100007, VL_TOTAL = 789100007, "
                      "VL_DESCONTO = 7, VL_TOTAL_FINAL = 789100000 WHERE ID_PEDVEN_L = 101");
    fechamento_pedven r;
    r.alterou = true;
    janela->apos_pedven_quadro(0, 0, r);
    EXPECT_EQ(rotulo("ent", 0), "00101 08:00\n         789100000,00\nMariazinha");
}

// ------------------------------------------------------------ the item dialog and the comanda

namespace {

// The printer's bytes without the print-mode, alignment, code-page and cut
// commands, in lines.
QList<QByteArray> linhas_impressas(const QByteArray& b) {
    QByteArray r;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        const char k = i + 1 < b.size() ? b[i + 1] : '\0';
        if (c == '\x1b' && (k == '!' || k == 'a' || k == 't' || k == '3')) {
            i += 2;
            continue;
        }
        if (c == '\x1b' && (k == '2' || k == '@')) {
            i += 1;
            continue;
        }
        if (c == '\x1d' && (k == 'B' || k == 'V')) {
            i += 2;
            continue;
        }
        r += c;
    }
    return r.split('\n');
}

QByteArray le_arquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

class PedidoGrande : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
        sementes::prodserv({.id = 20, .nome_s = "Pao frances"});
        sementes::prodserv({.id = 21, .nome_s = "Refrigerante lata 350ml"});
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        id_usuario_logado = 5;
        sementes::executa("UPDATE PARAMETRO SET DS_PARAMETRO = '7' WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
        grava_ini("PosPrinter", "Porta", porta());
        grava_ini("PosPrinter", "Modelo", "1");
        grava_ini("PosPrinter", "PaginaDeCodigo", "2");
    }

    QString porta() const { return dir_->filePath("impressora.prn"); }

    // Ctrl+P in the order window; the printed lines.
    QList<QByteArray> imprime(TfPedVen& j) {
        QFile::remove(porta());
        teclado::ativa(&j);
        teclado::tecla(&j, Qt::Key_P, Qt::ControlModifier);
        QApplication::processEvents();
        return linhas_impressas(le_arquivo(porta()));
    }

    // Opens the item dialog of the grid's current row with Ctrl+Enter and
    // lets `acao` work in it as the clerk; returns whether it was confirmed.
    static bool edita(TfPedVen& j, const std::function<void(TfPedVenItem&)>& acao) {
        mensagens::fila_modal([acao](QDialog* d) {
            auto* item = static_cast<TfPedVenItem*>(d);
            teclado::ativa(item);
            acao(*item);
            if (item->isVisible()) teclado::tecla(item, Qt::Key_Escape);
            return d->result();
        });
        teclado::tecla(j.sg1, Qt::Key_Return, Qt::ControlModifier);
        return pvi_confirmou;
    }

    // The clerk types product 1's bar code into the item field and Enter.
    static void adiciona_por_codigo(TfPedVen& j) {
        teclado::ativa(&j);
        QTest::mouseClick(j.ed_inc, Qt::LeftButton);
        teclado::digita(j.ed_inc, "7890000000017");
        teclado::tecla(j.ed_inc, Qt::Key_Return);
    }

    // Clicks into the edit, selects its text and types.
    static void digita_em(QWidget* campo, const QString& teclas) {
        QTest::mouseClick(campo, Qt::LeftButton, Qt::NoModifier, QPoint(campo->width() / 2, campo->height() / 2));
        teclado::tecla(campo, Qt::Key_A, Qt::ControlModifier);
        teclado::digita(campo, teclas);
    }
};

TEST_F(PedidoGrande, ABarCodeScannedIntoThePriceWithTheCommaTypedIsStoredShownOnItsTileAndPrinted) {
    sementes::parametro_usr(5, "op_ValAuto", "2");
    TfPedVen j;
    carrega_pedido(j);
    adiciona_por_codigo(j);
    ASSERT_EQ(j.ar_itens.size(), 1u);

    // The scanner types the code's digits into the price and ends with
    // Enter: the first nine digits are whole reais, the rest dropped.
    QString preco, final_;
    const bool confirmou = edita(j, [&](TfPedVenItem& d) {
        QTest::mouseClick(d.ed_VL_UNITARIO, Qt::LeftButton, Qt::NoModifier,
                          QPoint(d.ed_VL_UNITARIO->width() / 2, d.ed_VL_UNITARIO->height() / 2));
        teclado::digita(d.ed_VL_UNITARIO, "7891000000001");
        preco = d.ed_VL_UNITARIO->text();
        final_ = d.st_VL_TOTAL_FINAL->text();
        teclado::tecla(d.ed_VL_UNITARIO, Qt::Key_Return);
    });
    EXPECT_EQ(preco, "789.100.000,00");
    EXPECT_EQ(final_, "789.100.000,00");
    ASSERT_TRUE(confirmou);
    EXPECT_EQ(j.ar_itens[0].vl_unitario, 78910000000);
    EXPECT_EQ(j.ar_itens[0].vl_total_final, 78910000000);
    EXPECT_EQ(j.sg1->item(0, 3)->text(), "789.100.000,00 ");
    EXPECT_EQ(j.st_vl_totalll->text(), "789.100.000,00 ");

    // Alt+A stores it and closes the window.
    teclado::tecla(&j, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(teclado::espera([&] { return pv_alterou; }));
    const int id = pv_id_pedven;
    EXPECT_EQ(linhas(QStringLiteral("SELECT CAST(VL_UNITARIO AS VARCHAR(30)), CAST(VL_TOTAL_FINAL AS VARCHAR(30)) "
                                    "FROM PEDVEN_PRODSERV WHERE ID_PEDVEN_L = %1")
                         .arg(id)),
              QStringList{"789100000.00|789100000.00"});

    // The board shows it whole.
    TfMMenu principal;
    estado_app = 2;
    principal.resize(1200, 700);
    principal.refresha_tela_inicial();
    ASSERT_EQ(ar_blocos_ent.size(), 1u);
    auto* rotulo = principal.findChild<QLabel*>("lb_cli_ent_0");
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(rotulo->text().startsWith(QStringLiteral("%1 ").arg(id, 5, 10, QChar(u'0'))));
    EXPECT_TRUE(rotulo->text().endsWith("\n         789100000,00\nMaria")) << rotulo->text().toStdString();

    // And its comanda prints.
    TfPedVen outra;
    carrega_pedido(outra, {.id_pedven = id});
    const QList<QByteArray> impresso = imprime(outra);
    EXPECT_EQ(mensagens::textos(), QStringList());
    EXPECT_TRUE(impresso.contains(QByteArray(" 1 Caf\x82 expresso         1 789.100.000,00 789.100.000,00")))
        << impresso.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(impresso.begin(), impresso.end(),
                            [](const QByteArray& l) { return l.endsWith("TOTAL R$ 789.100.000,00"); }));
}

struct CasoValorLivre {
    const char* nome;
    const char* quantidade;
    const char* preco;      // typed as free text
    bool aceito;
    int64_t total;          // the item's total when taken
};

void PrintTo(const CasoValorLivre& c, std::ostream* os) { *os << c.nome; }

class ValorLivre : public PedidoGrande, public ::testing::WithParamInterface<CasoValorLivre> {};

// With the money typed as free text, an item is taken while its total fits
// the order's columns: 9.999.999.999.999,99.
TEST_P(ValorLivre, TheItemDialogTakesATotalUpToWhatTheOrderStores) {
    const CasoValorLivre& c = GetParam();
    sementes::parametro_usr(5, "op_ValAuto", "0");
    TfPedVen j;
    carrega_pedido(j);
    adiciona_por_codigo(j);
    ASSERT_EQ(j.ar_itens.size(), 1u);

    QString msg;
    bool aberto_depois = false;
    const bool confirmou = edita(j, [&](TfPedVenItem& d) {
        digita_em(d.se_QT_ITEM->findChild<QLineEdit*>(), QString::fromLatin1(c.quantidade));
        digita_em(d.ed_VL_UNITARIO, QString::fromLatin1(c.preco));
        teclado::tecla(d.ed_VL_UNITARIO, Qt::Key_Return);
        aberto_depois = d.isVisible();
        msg = d.lbl_msg->isVisible() ? d.lbl_msg->text() : QString();
    });
    EXPECT_EQ(confirmou, c.aceito);
    EXPECT_EQ(aberto_depois, !c.aceito);
    EXPECT_EQ(msg, c.aceito ? QString() : QString::fromUtf8("VALOR INVÁLIDO"));
    EXPECT_EQ(j.ar_itens[0].vl_total, c.aceito ? c.total : 550);
    if (!c.aceito) return;

    // Stored, the item reads back as it was shown, and the board shows it.
    teclado::tecla(&j, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(teclado::espera([&] { return pv_alterou; }));
    EXPECT_EQ(linhas(QStringLiteral("SELECT CAST(VL_TOTAL_FINAL AS VARCHAR(30)) FROM PEDVEN_PRODSERV WHERE ID_PEDVEN_L = %1")
                         .arg(pv_id_pedven)),
              QStringList{QString::number(c.total / 100) + "." + QString::number(c.total % 100).rightJustified(2, u'0')});
    TfPedVen outra;
    carrega_pedido(outra, {.id_pedven = pv_id_pedven});
    ASSERT_EQ(outra.ar_itens.size(), 1u);
    EXPECT_EQ(outra.ar_itens[0].vl_total_final, c.total);
    EXPECT_EQ(outra.st_vl_totalll->text(), formata_centavos(c.total) + " ");
}

INSTANTIATE_TEST_SUITE_P(Casos, ValorLivre,
                         ::testing::Values(CasoValorLivre{"Largest", "1", "9999999999999,99", true, 999999999999999},
                                           CasoValorLivre{"ACentMore", "1", "10000000000000", false, 0},
                                           CasoValorLivre{"ThreeUnitsUpToIt", "3", "3333333333333,33", true,
                                                          999999999999999},
                                           CasoValorLivre{"TwoUnitsPastIt", "2", "5000000000000", false, 0},
                                           CasoValorLivre{"FarPastIt", "1", "50000000000000000", false, 0}),
                         [](const ::testing::TestParamInfo<CasoValorLivre>& i) { return std::string(i.param.nome); });

struct CasoComanda {
    const char* nome;
    int linhas;        // item rows of 1 unit of 1,00
    int quantidade;    // then one row of this many units of 0,50; none when 0
    std::vector<const char*> esperadas;  // printed lines, in order
};

void PrintTo(const CasoComanda& c, std::ostream* os) { *os << c.nome; }

class ComandaGrande : public PedidoGrande, public ::testing::WithParamInterface<CasoComanda> {};

// The position and the quantity take the room they need: the line grows
// past 42 characters, nothing is cut.
TEST_P(ComandaGrande, PrintsEveryLineWhole) {
    const CasoComanda& c = GetParam();
    sementes::pedido p;
    p.id_clifor = 1;
    p.tp_frete = 1;
    p.dthr = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    const int id = sementes::pedven(p);
    for (int i = 0; i < c.linhas; ++i) sementes::pedven_item(id, {.id_prodserv = 20, .qt = 1, .vl_unitario = 100});
    if (c.quantidade) sementes::pedven_item(id, {.id_prodserv = 21, .qt = c.quantidade, .vl_unitario = 50});

    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id, .tp_frete = 1});
    const QList<QByteArray> impresso = imprime(j);
    EXPECT_EQ(mensagens::textos(), QStringList());
    ASSERT_FALSE(impresso.isEmpty());
    qsizetype desde = 0;
    for (const char* e : c.esperadas) {
        const qsizetype i = impresso.indexOf(QByteArray(e), desde);
        EXPECT_GE(i, 0) << e << "\n" << impresso.join('\n').toStdString();
        if (i >= 0) desde = i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ComandaGrande,
    ::testing::Values(
        CasoComanda{"AHundredLines",
                    100,
                    0,
                    {" 1 Pao frances           1     1,00   1,00", "99 Pao frances           1     1,00   1,00",
                     "100 Pao frances           1     1,00   1,00"}},
        CasoComanda{"AThousandUnits", 0, 1000, {" 1 Refrigerante lata 351000     0,50 500,00"}},
        CasoComanda{"BothPastTheirFields",
                    101,
                    12345,
                    {"101 Pao frances           1     1,00   1,00",
                     "102 Refrigerante lata 3512345     0,50 6.172,50"}}),
    [](const ::testing::TestParamInfo<CasoComanda>& i) { return std::string(i.param.nome); });
