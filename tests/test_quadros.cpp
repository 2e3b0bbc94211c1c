// The sales board (tiles of pending deliveries and pick-ups) and the paged
// grid of finished and cancelled sales, against orders seeded in a fresh
// database.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

#include "sales/u_fpedven.h"
#include "shell/u_fmmenu.h"
#include "shell/u_mensagens.h"
#include "shell/u_soma_valores.h"
#include "shell/u_visual.h"
#include "support/base_teste.h"
#include "support/cabe_texto.h"

// ------------------------------------------------------------ colour texts

TEST(HexParaCor, ParsesSixAndThreeDigitTexts) {
    // Each case lists the text, the colour expected back (-1 is the fallback passed in, returned
    // on rejection) and the length expected in the out parameter. The table expects "#abc" to
    // double each digit, and the first pair of digits to land in the lowest byte, so "#ff0000"
    // reads as 0x0000FF.
    const struct {
        const char* texto;
        int cor;
        int tamanho;
    } casos[] = {
        {"#8c8c8c", 0x8C8C8C, 6}, {"#000000", 0x000000, 6}, {"#abc", 0xCCBBAA, 3},
        {"#ff0000", 0x0000FF, 6}, {"ff0000;x", 0x0000FF, 6}, {"#12345", -1, 5},
        {"#ggg", -1, 3},          {"#", -1, 0},              {"", -1, 0},
        {"#00ff00 resto", 0x00FF00, 6}, {"#0000ff_", -1, 7},
    };
    for (const auto& c : casos) {
        // The length starts at 99, so a case expecting 0 proves the call writes the length even
        // when it rejects the text.
        int n = 99;
        // The third argument, -1, is the value the table expects on every rejected text.
        EXPECT_EQ(hex_para_cor(QString::fromUtf8(c.texto), n, -1), c.cor) << c.texto;
        // The table expects a plain space or ';' after six digits to end a valid colour, while a
        // trailing '_' makes "#0000ff_" fail with all 7 characters counted.
        EXPECT_EQ(n, c.tamanho) << c.texto;
    }
    // cor_de_valor reads the low byte as red, which matches the table: 0x0000FF comes back as pure
    // red.
    EXPECT_EQ(cor_de_valor(0x8C8C8C), QColor(0x8c, 0x8c, 0x8c));
    EXPECT_EQ(cor_de_valor(0x0000FF), QColor(255, 0, 0));
    // '_' counts as a name character and '-' does not.
    EXPECT_TRUE(eh_char_nome('_'));
    EXPECT_FALSE(eh_char_nome('-'));
    EXPECT_TRUE(eh_digito_hex('F'));
    EXPECT_FALSE(eh_digito_hex('g'));
}

// ------------------------------------------------------------ seeded orders

namespace {

// One seeded order. The defaults give a pending delivery (tp_frete 0) for customer 1 with both
// statuses 1, no finish time and no items. The tests use op_status 0 to mean cancelled and
// op_status_atend 3 to mean finished.
struct Pedido {
    int id = 0;
    int id_clifor = 1;
    int tp_frete = 0;
    QDateTime dthr;
    int op_status = 1;
    int op_status_atend = 1;
    QDateTime dt_finalizacao;
    int op_changed_l = 0;
    qint64 centavos = 0;  // one item with this final total; none when 0
};

// Runs one statement with positional values inside its own connect/disconnect pair. A failed
// prepare or exec reports the driver's error, and exec also reports the statement text.
void executa(const QString& texto, const QVariantList& valores) {
    dm->conectaire();
    {
        // The query lives in an inner block, so it is destroyed before desconectaire closes the
        // connection it uses.
        QSqlQuery q(dm->Conn());
        ASSERT_TRUE(q.prepare(texto)) << q.lastError().text().toStdString();
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << texto.toStdString();
    }
    dm->desconectaire();
}

// An empty preferred name is stored as a typed SQL NULL, not as an empty text. This lets
// COALESCE(NM_CLIFOR_PREF, NM_CLIFOR) fall back to the full name on the boards and in the grid.
void cliente(int id, const QString& nome, const QString& pref = QString()) {
    executa("INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF) VALUES (?, ?, ?)",
            {id, nome, pref.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pref)});
}

// The same id goes into both ID_PEDVEN_L and ID_PEDVEN_LPK. The date, the time and the combined
// timestamp all come from dthr. An invalid dt_finalizacao is written as NULL, so the order has no
// finish time.
void pedido(const Pedido& p) {
    executa("INSERT INTO PEDVEN (ID_PEDVEN_L, ID_PEDVEN_LPK, ID_CLIFOR, TP_FRETE, DT_PEDVEN, HR_PEDVEN, DTHR_PEDVEN, "
            "OP_STATUS, OP_STATUS_ATEND, DT_FINALIZACAO, OP_CHANGED_L) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {p.id, p.id, p.id_clifor, p.tp_frete, p.dthr.date(), p.dthr.time(), p.dthr, p.op_status,
             p.op_status_atend,
             p.dt_finalizacao.isValid() ? QVariant(p.dt_finalizacao) : QVariant(QMetaType::fromType<QDateTime>()),
             p.op_changed_l});
    // An item row is added only when centavos is nonzero. Its unit, total and final total are all
    // centavos/100, so 1250 stores 12.50.
    if (p.centavos != 0)
        executa("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, "
                "VL_TOTAL_FINAL) VALUES (?, 1, 1, ?, ?, 0, ?)",
                {p.id, p.centavos / 100.0, p.centavos / 100.0, p.centavos / 100.0});
}

// Every order placed with hoje falls on the same fixed day, which keeps the hh:nn parts of labels
// and grid cells predictable.
QDateTime hoje(int h, int m) { return QDateTime(QDate(2024, 3, 15), QTime(h, m)); }

// `n` finished orders, ids from `primeiro`, each finished a minute after the
// previous one (so the newest has the highest id).
void finalizados(int n, int primeiro = 1000) {
    // Run as written: the block's own variables must not be taken for
    // parameters.
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        const QString texto = QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO PEDVEN (ID_PEDVEN_L, ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, "
            "DT_FINALIZACAO, OP_CHANGED_L) VALUES (%2 + :I, 1, MOD(:I, 2), TIMESTAMP '2024-03-01 08:00:00', 1, 3, "
            "DATEADD(:I MINUTE TO TIMESTAMP '2024-03-01 09:00:00'), 0); I = I + 1; END END")
                                  .arg(n)
                                  .arg(primeiro);
        // The text is run directly, without prepare or binding.
        EXPECT_TRUE(q.exec(texto)) << q.lastError().text().toStdString();
    }
    dm->desconectaire();
}

}  // namespace

// Fixture for board and grid tests. It seeds three customers, the first with a preferred name and
// the others without. The main window is built only after that, and estado_app is set to 2 for
// every test.
class Quadros : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        // If the base setup failed fatally, the fixture seeds nothing and builds no window.
        if (HasFatalFailure()) return;
        cliente(1, "Maria da Silva", "Mariazinha Doce");
        cliente(2, "João Pereira");
        cliente(3, "Ana");
        // The window is created after the customers exist, so any data it loads at construction
        // already sees them.
        janela = std::make_unique<TfMMenu>();
        estado_app = 2;
    }
    void TearDown() override {
        // The window is destroyed before the base teardown runs.
        janela.reset();
        BaseTeste::TearDown();
    }

    // Looks up a tile frame by its object name, pn_blk_<tipo>_<i>. The result is null when no such
    // tile exists, which the rebuild test checks.
    QFrame* bloco(const char* tipo, int i) const {
        return janela->findChild<QFrame*>(QStringLiteral("pn_blk_%1_%2").arg(tipo).arg(i));
    }
    QString rotulo(const char* tipo, int i) const {
        auto* l = janela->findChild<QLabel*>(QStringLiteral("lb_cli_%1_%2").arg(tipo).arg(i));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Counts every descendant object whose name starts with the prefix. If a rebuild only hid old
    // tiles instead of freeing them, this count would grow.
    int conta_nomes(const QString& prefixo) const {
        int n = 0;
        for (QObject* o : janela->findChildren<QObject*>())
            if (o->objectName().startsWith(prefixo)) ++n;
        return n;
    }
    // Enabled states of the four paging buttons. The defaulted == lets EXPECT_EQ compare all four
    // at once.
    struct Botoes {
        bool primeira, anterior, proxima, ultima;
        bool operator==(const Botoes&) const = default;
    };
    Botoes botoes() const {
        return {janela->btn_first_1->isEnabled(), janela->btn_previous_1->isEnabled(),
                janela->btn_next_1->isEnabled(), janela->btn_last_1->isEnabled()};
    }
    QString celula(int r, int c) const {
        auto* it = janela->sg1->item(r, c);
        return it ? it->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<TfMMenu> janela;
};

TEST_F(Quadros, EmptyBoardsAndGrid) {
    janela->refresha_pend_ent();
    janela->refresha_pend_ret();
    // From its use further down, load_sg1 takes the order to select as its first argument and the
    // page as its third.
    janela->load_sg1(0, 0, 1, false);

    EXPECT_TRUE(ar_blocos_ent.empty());
    EXPECT_TRUE(ar_blocos_ret.empty());
    EXPECT_EQ(conta_nomes("pn_blk_"), 0);
    EXPECT_EQ(janela->sg1->rowCount(), 0);
    // An empty grid shows a count of "0" and leaves the page caption blank rather than showing
    // "Página 1 de 0".
    EXPECT_EQ(janela->lbl_count1->text(), "0");
    EXPECT_EQ(janela->pn_paginas_1->text(), "");
    EXPECT_EQ(botoes(), (Botoes{false, false, false, false}));
    // Ctrl+Enter and a double click open nothing.
    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Return, Qt::ControlModifier));
    janela->sg1DblClick();
    EXPECT_TRUE(mensagens::registros().empty());
    // No call may leave the database connection open.
    EXPECT_FALSE(dm->conectado());
}

TEST_F(Quadros, TilesCarryNamesPositionsAndTwoLineLabels) {
    pedido({.id = 7, .id_clifor = 1, .tp_frete = 0, .dthr = hoje(9, 5), .centavos = 1250});
    pedido({.id = 123456, .id_clifor = 2, .tp_frete = 0, .dthr = hoje(10, 30)});
    // op_status_atend 0 is still pending, so this order gets a tile. It is also the one with a
    // four-digit total.
    pedido({.id = 12, .id_clifor = 3, .tp_frete = 0, .dthr = hoje(11, 0), .op_status_atend = 0, .centavos = 123450});
    // tp_frete 1 sends the order to the pick-up board instead of the delivery board.
    pedido({.id = 13, .id_clifor = 2, .tp_frete = 1, .dthr = hoje(8, 0), .centavos = 399});
    // Finished and cancelled orders are not pending.
    pedido({.id = 14, .tp_frete = 0, .dthr = hoje(7, 0), .op_status_atend = 3, .dt_finalizacao = hoje(7, 30)});
    pedido({.id = 15, .tp_frete = 1, .dthr = hoje(7, 0), .op_status = 0, .op_status_atend = 3});

    // Tiles are 153 wide and start at x 8, 155 apart. At a width of 330 a third tile would end at
    // 8+310+153=471, so each row holds two tiles.
    janela->sb1->resize(330, 300);
    janela->sb2->resize(330, 300);
    janela->refresha_pend_ent();
    janela->refresha_pend_ret();

    EXPECT_EQ(blocos_por_linha_ent, 2);
    ASSERT_EQ(ar_blocos_ent.size(), 3u);
    ASSERT_EQ(ar_blocos_ret.size(), 1u);
    // Oldest first.
    EXPECT_EQ(ar_blocos_ent[0].id_pedven, 7);
    EXPECT_EQ(ar_blocos_ent[1].id_pedven, 123456);
    EXPECT_EQ(ar_blocos_ent[2].id_pedven, 12);
    EXPECT_EQ(ar_blocos_ent[1].id_clifor, 2);
    EXPECT_EQ(ar_blocos_ent[2].tp_frete, 0);
    EXPECT_EQ(ar_blocos_ret[0].id_pedven, 13);
    EXPECT_EQ(ar_blocos_ret[0].tp_frete, 1);

    // Columns are 155 apart and rows 55 apart (52 tall plus a 3-pixel gap), so tile 2 wraps to (8,
    // 58).
    const QPoint posicoes[] = {{8, 3}, {163, 3}, {8, 58}};
    for (int i = 0; i < 3; ++i) {
        QFrame* pn = bloco("ent", i);
        ASSERT_NE(pn, nullptr) << i;
        EXPECT_EQ(pn->geometry(), QRect(posicoes[i], QSize(153, 52))) << i;
        // Tiles are parented to the scroll area's inner widget, not to the scroll area itself.
        EXPECT_EQ(pn->parentWidget(), janela->sb1->widget());
        // Every part of a tile carries Tag = its index and a pointing-hand cursor. This lets a
        // click on the image, the icon or the label be mapped back to ar_blocos_ent[i].
        for (const char* pref : {"im_blk_ent_", "im_ico_ent_", "lb_cli_ent_"}) {
            QWidget* w = pn->findChild<QWidget*>(pref + QString::number(i));
            ASSERT_NE(w, nullptr) << pref << i;
            EXPECT_EQ(w->property("Tag").toInt(), i);
            EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
        }
        EXPECT_EQ(pn->property("Tag").toInt(), i);
    }
    EXPECT_EQ(janela->findChild<QWidget*>("im_ico_ent_0")->geometry(), QRect(7, 14, 24, 24));
    EXPECT_EQ(janela->findChild<QWidget*>("lb_cli_ent_0")->pos(), QPoint(38, 12));
    EXPECT_EQ(bloco("ret", 0)->geometry(), QRect(8, 3, 153, 52));

    // Number padded (never cut), hh:nn, the total in 10 characters, then
    // the first word of the preferred name (or of the name).
    EXPECT_EQ(rotulo("ent", 0), "00007 09:05     12,50\nMariazinha");
    // Order 123456 has no item row, so its total shows as 0,00.
    EXPECT_EQ(rotulo("ent", 1), QString::fromUtf8("123456 10:30      0,00\nJoão"));
    EXPECT_EQ(rotulo("ent", 2), "00012 11:00   1234,50\nAna");
    EXPECT_EQ(rotulo("ret", 0), QString::fromUtf8("00013 08:00      3,99\nJoão"));
    // Building both boards must leave the connection closed.
    EXPECT_FALSE(dm->conectado());
}

TEST_F(Quadros, RebuildFreesTheOldTilesAndANarrowBoxKeepsOneTilePerRow) {
    for (int i = 0; i < 3; ++i) pedido({.id = 20 + i, .dthr = hoje(9, i)});
    janela->sb1->resize(330, 300);
    janela->refresha_pend_ent();
    // Rebuilding twice still leaves exactly three tiles and three labels, so the first set was
    // freed.
    janela->refresha_pend_ent();
    EXPECT_EQ(conta_nomes("pn_blk_ent_"), 3);
    EXPECT_EQ(conta_nomes("lb_cli_ent_"), 3);

    // At 100 pixels not even one tile fits, yet the layout still places one per row rather than
    // zero.
    janela->sb1->resize(100, 300);
    janela->refresha_pend_ent();
    EXPECT_EQ(blocos_por_linha_ent, 1);
    EXPECT_EQ(bloco("ent", 0)->pos(), QPoint(8, 3));
    EXPECT_EQ(bloco("ent", 1)->pos(), QPoint(8, 58));
    EXPECT_EQ(bloco("ent", 2)->pos(), QPoint(8, 113));
    // The inner widget must grow to hold the last row: its top at 113 plus its 52 height.
    EXPECT_GE(janela->sb1->widget()->height(), 113 + 52);

    // Finishing order 21 takes it off the board. The two remaining tiles are renumbered 0 and 1,
    // so there is no index 2 any more.
    sql("UPDATE PEDVEN SET OP_STATUS_ATEND = 3 WHERE ID_PEDVEN_L = 21");
    janela->refresha_pend_ent();
    EXPECT_EQ(ar_blocos_ent.size(), 2u);
    EXPECT_EQ(conta_nomes("pn_blk_ent_"), 2);
    EXPECT_EQ(bloco("ent", 2), nullptr);
}

TEST_F(Quadros, AfterTheOrderWindowOnlyWhatChangedIsRefreshed) {
    pedido({.id = 30, .id_clifor = 1, .dthr = hoje(9, 0), .centavos = 1000});
    pedido({.id = 31, .id_clifor = 3, .dthr = hoje(9, 10), .centavos = 500});
    janela->refresha_pend_ent();
    janela->refresha_pend_ret();
    ASSERT_EQ(rotulo("ent", 1), "00031 09:10      5,00\nAna");

    // Only the stored total changes here; the board still shows 5,00 until one of the calls below
    // re-reads it.
    sql("UPDATE PEDVEN_PRODSERV SET VL_TOTAL_FINAL = 7.25 WHERE ID_PEDVEN_L = 31");
    // Closed without a change: nothing.
    janela->apos_pedven_quadro(0, 1, {});
    EXPECT_EQ(rotulo("ent", 1), "00031 09:10      5,00\nAna");
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    // Stored and still pending on this board: only its label.
    janela->apos_pedven_quadro(0, 1, {.alterou = true});
    EXPECT_EQ(rotulo("ent", 1), "00031 09:10      7,25\nAna");
    EXPECT_EQ(rotulo("ent", 0), "00030 09:00     10,00\nMariazinha");
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    // Any busy cursor set during the refresh must be restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Switched to pick-up: both boards are rebuilt by the timer.
    sql("UPDATE PEDVEN SET TP_FRETE = 1 WHERE ID_PEDVEN_L = 30");
    // A change of freight can move a tile between boards, so both boards are rebuilt. This goes
    // through a 200 ms single-use timer rather than happening at once.
    janela->apos_pedven_quadro(0, 0, {.alterou = true, .mudou_frete = true});
    EXPECT_TRUE(janela->tmr_refresha_quadros.isActive());
    EXPECT_EQ(janela->tmr_refresha_quadros.interval(), 200);
    // The timer's slot is called directly instead of waiting for it to fire.
    janela->tmr_refresha_quadrosTimer();
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    ASSERT_EQ(ar_blocos_ent.size(), 1u);
    ASSERT_EQ(ar_blocos_ret.size(), 1u);
    EXPECT_EQ(ar_blocos_ret[0].id_pedven, 30);
    EXPECT_EQ(rotulo("ent", 0), "00031 09:10      7,25\nAna");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The window must be left with updates enabled after the rebuild.
    EXPECT_TRUE(janela->updatesEnabled());

    // Finished from its tile: rebuilt, and it leaves the board.
    sql("UPDATE PEDVEN SET OP_STATUS_ATEND = 3, DT_FINALIZACAO = CURRENT_TIMESTAMP WHERE ID_PEDVEN_L = 31");
    // fechou also reloads the grid, which is why order 31 now appears as its one row.
    janela->apos_pedven_quadro(0, 0, {.alterou = true, .fechou = true});
    janela->tmr_refresha_quadrosTimer();
    EXPECT_TRUE(ar_blocos_ent.empty());
    EXPECT_EQ(janela->sg1->rowCount(), 1);

    // A new order that was stored asks for the same rebuild.
    janela->apos_pedven_novo(false);
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    janela->apos_pedven_novo(true);
    EXPECT_TRUE(janela->tmr_refresha_quadros.isActive());
}

TEST_F(Quadros, ClickingATileReachesItsOrderAndF6F7ReachTheNewSale) {
    pedido({.id = 40, .dthr = hoje(9, 0)});
    pedido({.id = 41, .dthr = hoje(9, 5)});
    janela->refresha_pend_ent();
    ASSERT_EQ(ar_blocos_ent.size(), 2u);
    // The tile clicked is the order opened: its number in the caption and
    // the order window loaded with it.
    int aberto = 0;
    QString titulo;
    mensagens::fila_modal([&](QDialog* d) {
        titulo = d->windowTitle();
        aberto = pv_id_pedven;
        return int(QDialog::Rejected);
    });
    QWidget* lb = janela->findChild<QWidget*>("lb_cli_ent_1");
    ASSERT_NE(lb, nullptr);
    // The expected id is read before the click, from the tile's own entry.
    const int esperado = ar_blocos_ent[1].id_pedven;
    // A click on the label is taken by its tile (the label alone would let
    // it go by).
    const QPointF ponto(5, 5);
    QMouseEvent aperta(QEvent::MouseButtonPress, ponto, lb->mapToGlobal(ponto), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(lb, &aperta);
    // The press must be accepted, which shows the tile takes the click rather than letting it pass
    // through.
    EXPECT_TRUE(aperta.isAccepted());
    QMouseEvent solta(QEvent::MouseButtonRelease, ponto, lb->mapToGlobal(ponto), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(lb, &solta);
    EXPECT_TRUE(solta.isAccepted());
    EXPECT_EQ(aberto, esperado);
    // The caption pads the id to six digits, so 41 shows as "VENDA Nº 000041".
    EXPECT_EQ(titulo, QStringLiteral("VENDA Nº %1").arg(esperado, 6, 10, QChar('0')));
    // With the order window closed unchanged, nothing is rebuilt.
    mensagens::fila_modal([&](QDialog*) {
        aberto = pv_id_pedven;
        return int(QDialog::Rejected);
    });
    // abreVend_Pend_Ent is called directly with a label; the label's Tag (0) picks the first
    // tile's order.
    janela->abreVend_Pend_Ent(janela->findChild<QWidget*>("lb_cli_ent_0"));
    EXPECT_EQ(aberto, ar_blocos_ent[0].id_pedven);
    // The two new-sale actions leave no message, start no rebuild and leave both tiles in place.
    janela->mnu_log_arq_novaven_entClick();
    janela->mnu_log_arq_novaven_retClick();
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    EXPECT_EQ(ar_blocos_ent.size(), 2u);
}

// One grid case: finished orders seeded, rows on page 1, the count label's text, the page caption,
// and whether next/last are enabled.
struct CasoGrade {
    int finalizados;
    int linhas;
    const char* contagem;
    const char* paginas;
    bool proxima;
};

// Gives gtest a short name for a case in its failure output.
void PrintTo(const CasoGrade& c, std::ostream* os) { *os << c.finalizados << " finished"; }

class Grade : public Quadros, public ::testing::WithParamInterface<CasoGrade> {};

TEST_P(Grade, FirstPageCountsAndButtons) {
    const CasoGrade& c = GetParam();
    cliente(9, "Cliente Bloco");
    if (c.finalizados > 0) finalizados(c.finalizados);
    janela->load_sg1(0, 0, 1, false);

    EXPECT_EQ(janela->sg1->rowCount(), c.linhas);
    EXPECT_EQ(janela->lbl_count1->text(), QString::fromUtf8(c.contagem));
    EXPECT_EQ(janela->pn_paginas_1->text(), QString::fromUtf8(c.paginas));
    // First and previous are always off on page 1. Next and last are on only when more than ten
    // orders are listed.
    EXPECT_EQ(botoes(), (Botoes{false, false, c.proxima, c.proxima}));
    EXPECT_EQ(janela->pagina_atual, 1);
    if (c.linhas > 0) {
        EXPECT_EQ(janela->sg1->currentRow(), 0);
        // Newest first.
        EXPECT_EQ(janela->linhas_sg1[0].id_pedven, 1000 + c.finalizados - 1);
    }
}

// Pages hold ten rows: 11 orders need 2 pages and 1005 need 101 (100.5 rounded up). The count uses
// '.' as its thousands separator, giving "1.005".
INSTANTIATE_TEST_SUITE_P(Contagens, Grade,
                         ::testing::Values(CasoGrade{0, 0, "0", "", false},
                                           CasoGrade{10, 10, "10", "Página 1 de 1", false},
                                           CasoGrade{11, 10, "11", "Página 1 de 2", true},
                                           CasoGrade{12, 10, "12", "Página 1 de 2", true},
                                           CasoGrade{1005, 10, "1.005", "Página 1 de 101", true}),
                         [](const auto& info) { return "finalizados_" + std::to_string(info.param.finalizados); });

TEST_F(Quadros, PagingSelectsTheSecondRowOrTheOnlyOne) {
    // Twelve orders make page 2 hold only ids 1001 and 1000.
    finalizados(12);
    janela->load_sg1(0, 0, 1, false);

    // The first-button click handler is passed btn_next_1 as its sender and moves to the next
    // page, so the handler acts on the button it is given.
    janela->btn_first_1Click(janela->btn_next_1);
    EXPECT_EQ(janela->pagina_atual, 2);
    EXPECT_EQ(janela->sg1->rowCount(), 2);
    // On a page with more than one row the second row is selected.
    EXPECT_EQ(janela->sg1->currentRow(), 1);
    EXPECT_EQ(janela->pn_paginas_1->text(), QString::fromUtf8("Página 2 de 2"));
    EXPECT_EQ(botoes(), (Botoes{true, true, false, false}));
    // Row 1 holds the oldest order, 1000.
    EXPECT_EQ(janela->linhas_sg1[1].id_pedven, 1000);
    // The next button must not be left looking pressed.
    EXPECT_FALSE(janela->btn_next_1->isDown());

    // Ctrl+Right on the last page is consumed and changes nothing; Right
    // alone is the grid's own.
    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(janela->pagina_atual, 2);
    // Plain Right and Alt+Ctrl+Left return false, so the grid handles them itself.
    EXPECT_FALSE(janela->sg1KeyDown(Qt::Key_Right, Qt::NoModifier));
    EXPECT_FALSE(janela->sg1KeyDown(Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier));

    // Going back to page 1 also selects its second row.
    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(janela->pagina_atual, 1);
    EXPECT_EQ(janela->sg1->currentRow(), 1);

    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(janela->pagina_atual, 2);
    EXPECT_TRUE(janela->sg1KeyDown(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(janela->pagina_atual, 1);
    // An unknown direction text leaves the page as it is.
    janela->muda_pagina1("sideways");
    EXPECT_EQ(janela->pagina_atual, 1);

    // Deleting 1011 leaves 11 orders, so page 2 holds only 1000. A single row is selected at index
    // 0.
    sql("DELETE FROM PEDVEN WHERE ID_PEDVEN_L = 1011");
    janela->muda_pagina1("next");
    EXPECT_EQ(janela->sg1->rowCount(), 1);
    EXPECT_EQ(janela->sg1->currentRow(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(dm->conectado());
}

TEST_F(Quadros, GridRowsShowTheirSaleAndCancelledOnesAreGrey) {
    // Order 50 is finished the next day at 14:07. Its 1234,50 item plus the extra 1.00 item
    // inserted below adds up to 1.235,50.
    pedido({.id = 50, .id_clifor = 1, .tp_frete = 0, .dthr = hoje(8, 0), .op_status_atend = 3,
            .dt_finalizacao = QDateTime(QDate(2024, 3, 16), QTime(14, 7)), .op_changed_l = 1, .centavos = 123450});
    // Cancelled while still open: listed, shown at its order time.
    pedido({.id = 51, .id_clifor = 2, .tp_frete = 1, .dthr = hoje(9, 30), .op_status = 0, .op_status_atend = 1});
    // Order 52 has a 5-centavo item, shown as 0,05.
    pedido({.id = 52, .id_clifor = 3, .tp_frete = 1, .dthr = hoje(7, 0), .op_status_atend = 3,
            .dt_finalizacao = hoje(10, 0), .op_changed_l = 0, .centavos = 5});
    pedido({.id = 53, .dthr = hoje(7, 0)});  // pending: not in the grid
    // An order whose customer row is missing is neither listed nor counted.
    pedido({.id = 54, .id_clifor = 99, .dthr = hoje(6, 0), .op_status_atend = 3, .dt_finalizacao = hoje(11, 0)});
    // The total adds every item of the order.
    sql("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_TOTAL_FINAL) VALUES (50, 1, 1, 1.00)");

    // Order 52 is asked to be selected.
    janela->load_sg1(52, 0, 1, false);

    // Rows are sorted by shown time, newest first: 50 (finished the next day), then 52 (10:00),
    // then 51 (09:30).
    ASSERT_EQ(janela->sg1->rowCount(), 3);
    EXPECT_EQ(janela->lbl_count1->text(), "3");
    // The id fills 12 characters (seven spaces and five digits). The date starts with a space, and
    // the total ends with one and uses '.' for thousands.
    EXPECT_EQ(celula(0, 0), "       00050");
    EXPECT_EQ(celula(0, 1), " 16/03 14:07");
    EXPECT_EQ(celula(0, 2), "Mariazinha");
    EXPECT_EQ(celula(0, 3), "1.235,50 ");
    EXPECT_EQ(celula(1, 0), "       00052");
    EXPECT_EQ(celula(1, 3), "0,05 ");
    EXPECT_EQ(celula(2, 0), "       00051");
    EXPECT_EQ(celula(2, 1), " 15/03 09:30");
    EXPECT_EQ(celula(2, 2), QString::fromUtf8("João"));
    EXPECT_EQ(celula(2, 3), "0,00 ");
    EXPECT_EQ(janela->sg1->item(0, 3)->textAlignment() & Qt::AlignRight, Qt::AlignRight);
    // The order to select is found.
    EXPECT_EQ(janela->sg1->currentRow(), 1);

    const dados_sg1& a = janela->linhas_sg1[0];
    // The icon follows OP_CHANGED_L: 1 gives 135 and 0 gives 136, as in the CASE of the reference
    // statement below.
    EXPECT_EQ(a.ico_atchang, 135);
    EXPECT_EQ(a.tp_frete, 0);
    EXPECT_EQ(a.cor_fonte, "000000");
    EXPECT_EQ(janela->linhas_sg1[1].ico_atchang, 136);
    const dados_sg1& c = janela->linhas_sg1[2];
    EXPECT_EQ(c.op_status, 0);
    EXPECT_EQ(c.op_status_atend, 1);
    EXPECT_EQ(c.id_clifor, 2);
    // A cancelled row gets the grey text colour; a finished row gets black.
    EXPECT_EQ(c.cor_fonte, "8c8c8c");
    // sg1PrepareCanvas turns the row's cor_fonte text into its pen colour.
    EXPECT_EQ(janela->sg1PrepareCanvas(0), QColor(0, 0, 0));
    EXPECT_EQ(janela->sg1PrepareCanvas(2), QColor(0x8c, 0x8c, 0x8c));

    // After the order window changed a row the grid reloads the same page
    // and keeps that order selected.
    sql("UPDATE PEDVEN SET OP_STATUS = 0 WHERE ID_PEDVEN_L = 50");
    // The grid reloads the same page and keeps order 50 selected, which has now turned grey.
    janela->apos_pedven_grid(50, true);
    EXPECT_EQ(janela->sg1->currentRow(), 0);
    EXPECT_EQ(janela->linhas_sg1[0].cor_fonte, "8c8c8c");
}

// Every column of one page of a grid statement, one text per row.
QStringList pagina_da_grade(const QString& sql, int pagina) {
    QStringList r;
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        q.bindValue(":REGS", 10);
        q.bindValue(":SKIPAR", (pagina - 1) * 10);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList colunas;
            for (const char* c : {"ID_PEDVEN_L", "DTHRSHOW", "NMCLIFOR", "OP_STATUS", "TP_FRETE", "ID_CLIFOR",
                                  "OP_STATUS_ATEND", "OP_CHANGED_L", "VLTOTALFINAL", "QTREGS", "NMABREV", "ICOATCHANG"}) {
                // The window's statement gives the total in two parts.
                if (QByteArray(c) == "VLTOTALFINAL" && q.record().indexOf(c) < 0) {
                    // When the statement has no VLTOTALFINAL column, the millions part and the
                    // remainder (rounded to cents) are combined by soma_centavos. Both kinds of
                    // statement then yield the same formatted total.
                    colunas << formata_soma_centavos(soma_centavos(
                                   q.value("VLTOTALMILHOES").toDouble(),
                                   std::llround(q.value("VLTOTALRESTO").toDouble() * 100.0)));
                    continue;
                }
                if (QByteArray(c) == "VLTOTALFINAL") {
                    // llround takes the nearest cent, so a double just below a whole cent is not
                    // cut down to the one before it.
                    colunas << formata_soma_centavos(std::llround(q.value(c).toDouble() * 100.0));
                    continue;
                }
                // NULLs are written as "<null>" so they cannot be mistaken for empty texts.
                colunas << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
            }
            r << colunas.join('|');
        }
    }
    dm->desconectaire();
    return r;
}

TEST_F(Quadros, GridPagesAreThoseOfTheStatementOverEveryFinishedOrder) {
    // Ties on the shown time, cancelled open orders shown at their order
    // time, pending orders, an order whose customer is missing, items added
    // up, and two orders without any time.
    cliente(4, "Rui Barbosa Neto", "Ruizinho");
    // Since 7 and 33 share no factor, (i*7)%33 gives each id from 2000 to 2032 exactly once, in a
    // shuffled order. Three orders share each finish minute (i/3), so ties must be broken by id.
    // Customers cycle 1..4, every fifth order is cancelled and every third is marked as changed.
    int id = 2000;
    for (int i = 0; i < 33; ++i) {
        const QDateTime fim = QDateTime(QDate(2024, 3, 10), QTime(12, 0)).addSecs(60 * (i / 3));
        pedido({.id = id + (i * 7) % 33, .id_clifor = 1 + i % 4, .tp_frete = i % 2, .dthr = fim.addSecs(-3600),
                .op_status = i % 5 == 0 ? 0 : 1, .op_status_atend = 3, .dt_finalizacao = fim,
                .op_changed_l = i % 3 == 0 ? 1 : 0, .centavos = 100 + i});
    }
    // A cancelled open order is listed, while 2101 (pending) and 2102 (missing customer) are not.
    pedido({.id = 2100, .id_clifor = 2, .dthr = QDateTime(QDate(2024, 3, 10), QTime(12, 5)), .op_status = 0});
    pedido({.id = 2101, .id_clifor = 3, .dthr = QDateTime(QDate(2024, 3, 10), QTime(12, 5)), .op_status = 1});
    pedido({.id = 2102, .id_clifor = 99, .dthr = hoje(6, 0), .op_status_atend = 3, .dt_finalizacao = hoje(11, 0)});
    sql("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_TOTAL_FINAL) VALUES (2003, 1, 1, 2.25)");
    // Orders 2200 and 2201 have neither an order time nor a finish time.
    sql("INSERT INTO PEDVEN (ID_PEDVEN_L, ID_CLIFOR, OP_STATUS, OP_STATUS_ATEND) VALUES (2200, 1, 0, 1)");
    sql("INSERT INTO PEDVEN (ID_PEDVEN_L, ID_CLIFOR, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) VALUES (2201, 3, 1, 3, 1)");

    // The statement that joins and sums every finished order, newest first,
    // ties by order number.
    const QString todos = QStringLiteral(
        "SELECT T1.*, IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS NMABREV, "
        "CASE OP_CHANGED_L WHEN 1 THEN 135 WHEN 0 THEN 136 END AS ICOATCHANG    FROM ( SELECT FIRST :REGS SKIP :SKIPAR "
        "PV.ID_PEDVEN_L, COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) AS DTHRSHOW, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, "
        "PV.OP_STATUS, PV.TP_FRETE, PV.ID_CLIFOR, PV.OP_STATUS_ATEND, PV.OP_CHANGED_L, COALESCE(SUM(PP.VL_TOTAL_FINAL),0) AS VLTOTALFINAL, "
        "COUNT(1) OVER () AS QTREGS FROM PEDVEN PV JOIN CLIFOR CF ON PV.ID_CLIFOR = CF.ID_CLIFOR                "
        "LEFT JOIN PEDVEN_PRODSERV PP ON PV.ID_PEDVEN_L = PP.ID_PEDVEN_L WHERE ((PV.OP_STATUS_ATEND=3) OR (PV.OP_STATUS=0)) "
        "GROUP BY 1,2,3,4,5,6,7,8 ORDER BY 2 DESC, 1 DESC) AS T1");

    // 33 finished orders plus 2100, 2200 and 2201 make 36 rows: pages of 10, 10, 10 and 6, and an
    // empty page 5.
    for (int pagina = 1; pagina <= 5; ++pagina) {
        SCOPED_TRACE(pagina);
        const QStringList esperado = pagina_da_grade(todos, pagina);
        EXPECT_EQ(esperado.size(), pagina <= 3 ? 10 : pagina == 4 ? 6 : 0);
        // The window's own statement must return exactly the rows of the reference statement, page
        // by page.
        EXPECT_EQ(pagina_da_grade(sql_grid(), pagina), esperado);
    }

    // The window shows the count and page count of all 36 listed orders.
    janela->load_sg1(0, 0, 4, false);
    EXPECT_EQ(janela->lbl_count1->text(), "36");
    EXPECT_EQ(janela->pn_paginas_1->text(), QString::fromUtf8("Página 4 de 4"));
    ASSERT_EQ(janela->sg1->rowCount(), 6);
    // No time at all: last, by order number as every tie.
    EXPECT_EQ(celula(4, 0), "       02201");
    EXPECT_EQ(celula(5, 0), "       02200");
}

// Every other row of the last-sales grid takes the system's inactive-border
// colour; the rows between keep the grid's own background.
TEST_F(Quadros, GridRowsAlternateInTheInactiveBorderColour) {
    cliente(9, "Cliente Bloco");
    finalizados(6);
    // Six finished orders are loaded on page 1 before the grid is drawn.
    janela->load_sg1(0, 0, 1, false);
    ASSERT_EQ(janela->sg1->rowCount(), 6);
    janela->sg1->setCurrentCell(0, 0);
    janela->resize(1200, 700);
    janela->show();
    QApplication::processEvents();
    // The viewport is drawn into an image, so the sampled pixels are what the grid paints.
    const QImage img = janela->sg1->viewport()->grab().toImage();
    // The first pixel of the "Total" cell's top-left corner, clear of texts
    // and icons, on rows 2 to 5 (row 0 is the selected one).
    const int x = janela->sg1->columnViewportPosition(3) + 1;
    for (int r = 2; r < 6; ++r) {
        const QColor fundo = img.pixelColor(x, janela->sg1->rowViewportPosition(r) + 1);
        // Odd rows are painted in cor_borda_inativa(); even rows keep the palette's Base colour.
        EXPECT_EQ(fundo, r % 2 ? cor_borda_inativa() : janela->sg1->palette().color(QPalette::Base)) << "row " << r;
    }
    // The two colours must differ, or the alternation check above could not tell them apart.
    EXPECT_NE(cor_borda_inativa(), janela->sg1->palette().color(QPalette::Base));
}

TEST_F(Quadros, SignedInScreenShowsBoardAndGridWholeAndApart) {
    sql("UPDATE PARAMETRO SET DS_PARAMETRO = 'Loja Centro' WHERE ID_PARAMETRO = 'pNM_UNIDADE'");
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, OP_STATUS) VALUES (10, 'ana@loja.com', 1)");
    id_usuario_logado = 10;
    const char* nomes[] = {"Carlos Souza", "Beatriz Lima", "Paulo Santos", "Fernanda Alves", "Rita Gomes"};
    for (int i = 0; i < 5; ++i) cliente(10 + i, QString::fromUtf8(nomes[i]));
    // Seven pending orders: i=2 and i=5 have tp_frete 1. Together with 123456 that makes 3 pick-up
    // tiles and 5 delivery tiles.
    for (int i = 0; i < 7; ++i)
        pedido({.id = 100 + i, .id_clifor = 10 + i % 5, .tp_frete = i % 3 == 2 ? 1 : 0, .dthr = hoje(8 + i, 15),
                .centavos = 1990 + 1234 * i});
    pedido({.id = 123456, .id_clifor = 2, .tp_frete = 1, .dthr = hoje(16, 40), .centavos = 4500});
    // Thirteen finished or cancelled orders, so page 1 of the grid shows 10 rows.
    for (int i = 0; i < 13; ++i)
        pedido({.id = 200 + i, .id_clifor = 10 + i % 5, .tp_frete = i % 2, .dthr = hoje(7, i),
                .op_status = i % 4 == 3 ? 0 : 1, .op_status_atend = 3, .dt_finalizacao = hoje(12, i),
                .op_changed_l = i < 4 ? 1 : 0, .centavos = 850 + 99 * i});

    janela->resize(1200, 700);
    janela->show();
    QApplication::processEvents();
    // Builds both boards and the grid in one call, after the window has been shown and laid out.
    janela->refresha_tela_inicial();
    QApplication::processEvents();

    EXPECT_FALSE(janela->pnTIFull->isHidden());
    // The full panel fills pn_area, and the delivery box takes half of the left panel's width.
    EXPECT_EQ(janela->pnTIFull->geometry(), janela->pn_area->rect());
    EXPECT_EQ(janela->gb_venpen_ent->width(), janela->pnTILeft->width() / 2);
    EXPECT_EQ(ar_blocos_ent.size(), 5u);
    EXPECT_EQ(ar_blocos_ret.size(), 3u);
    EXPECT_EQ(janela->sg1->rowCount(), 10);
    // The fourth status-bar section shows the signed-in user's e-mail text.
    EXPECT_EQ(janela->StatusBar1->texto(3), "ana@loja.com");

    // Boards, grid and its paging bar shown, inside the window and apart;
    // the tiles of a board apart from each other; the grid's texts whole.
    EXPECT_EQ(controles_mal_postos(janela.get(), {"pn_tb_top", "gb_venpen_ent", "gb_venpen_ret", "sg1", "ToolBar3",
                                                  "lbl_count1", "pn_Bottom", "StatusBar1"}),
              QStringList());
    QStringList blocos;
    for (size_t i = 0; i < ar_blocos_ent.size(); ++i) blocos << QStringLiteral("pn_blk_ent_%1").arg(i);
    // The same check runs on the delivery tiles within the board's inner widget.
    EXPECT_EQ(controles_mal_postos(janela->sb1->widget(), blocos), QStringList());
    // No grid cell's text is cut short.
    EXPECT_EQ(celulas_cortadas(janela->sg1), QStringList());
}
