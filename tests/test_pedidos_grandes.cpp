// Orders of large amounts: the sales board after a sign-in and after F5.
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
// final total given (quantity 1).
void pedido(int id, int id_clifor, int tp_frete, QTime hora, const std::vector<int64_t>& totais) {
    const QDateTime dthr(QDate(2024, 3, 15), hora);
    sementes::executa("INSERT INTO PEDVEN (ID_PEDVEN_L, ID_PEDVEN_LPK, ID_CLIFOR, TP_FRETE, DT_PEDVEN, HR_PEDVEN, "
                      "DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 1)",
                      {id, id, id_clifor, tp_frete, dthr.date(), dthr.time(), dthr});
    for (int64_t t : totais)
        sementes::executa(QStringLiteral("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, "
                                         "VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) VALUES (?, 1, 1, %1, %1, 0, %1)")
                              .arg(literal(t)),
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

    janela->resize(1200, 700);
    teclado::ativa(janela.get());
    QTest::mouseClick(janela->ed_DS_EMAIL, Qt::LeftButton);
    teclado::digita(janela->ed_DS_EMAIL, "ana@loja.com");
    QTest::mouseClick(janela->ed_DS_SENHA, Qt::LeftButton);
    teclado::digita(janela->ed_DS_SENHA, "certa");
    QTest::mouseClick(janela->btn_Acessar, Qt::LeftButton);
    QApplication::processEvents();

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

TEST_F(QuadrosGrandes, AStoredOrderRefreshesItsTileWhole) {
    pedido(101, 1, 0, QTime(8, 0), {1250});
    estado_app = 2;
    janela->refresha_pend_ent();
    ASSERT_EQ(rotulo("ent", 0), "00101 08:00     12,50\nMariazinha");

    // Stored from its tile with a new price, the order's tile alone is
    // read again.
    sementes::executa("UPDATE PEDVEN_PRODSERV SET VL_UNITARIO = 789100000, VL_TOTAL = 789100000, "
                      "VL_TOTAL_FINAL = 789100000 WHERE ID_PEDVEN_L = 101");
    fechamento_pedven r;
    r.alterou = true;
    janela->apos_pedven_quadro(0, 0, r);
    EXPECT_EQ(rotulo("ent", 0), "00101 08:00\n         789100000,00\nMariazinha");
}
