// What the clerk sees on the screen: buttons that stay where they are while
// a message line shows and hides, the pictures of buttons, menu items and
// windows, amounts and captions shown whole at a desktop's font sizes, and
// the help.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QImage>
#include <QRegularExpression>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "sales/u_addpagamento.h"
#include "sales/u_comanda.h"
#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_fprodservsel.h"
#include "sales/u_fselclifor.h"
#include "shell/u_ajuda.h"
#include "shell/u_dm.h"
#include "shell/u_fabout.h"
#include "shell/u_fupdatev.h"
#include "shell/u_icones.h"
#include "shell/u_fconfig.h"
#include "shell/u_fmmenu.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_ftrocasenha.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/cabe_texto.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

// Lets gtest print a QRect as "(x,y wxh)", for example "(15,25 80x30)", so a failed comparison of
// rectangles or of a Posicoes map shows readable places instead of raw bytes.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

// Where each named control stands, in its window's coordinates.
using Posicoes = std::map<std::string, QRect>;

// Looks up each name recursively under the window and records the control's top-left, mapped into
// the window's coordinates, with its size. For example, a button at (10,20) inside a panel at
// (5,5) gives (15,25 wxh). A missing name adds a non-fatal failure and leaves that key out, so the
// map comparisons that follow still run.
Posicoes posicoes(QWidget* janela, const std::vector<const char*>& nomes) {
    Posicoes p;
    for (const char* n : nomes) {
        auto* w = janela->findChild<QWidget*>(QString::fromLatin1(n));
        if (!w) {
            ADD_FAILURE() << "no control " << n;
            continue;
        }
        // mapTo needs the window to be an ancestor of the control, which holds because findChild
        // only returns descendants of janela.
        p[n] = QRect(w->mapTo(janela, QPoint(0, 0)), w->size());
    }
    return p;
}

// One window under test: its name, the controls whose places must not change, and the three steps
// that build it, show the message and hide it.
struct CasoLinhaMsg {
    const char* nome;
    std::vector<const char*> controles;
    // Builds the window, shows a message as the clerk would cause it, hides
    // it as its timer does.
    std::function<QWidget*()> cria;
    std::function<void(QWidget*)> mostra;
    std::function<void(QWidget*)> esconde;
};

// Printing only the name keeps gtest from dumping the struct's bytes, std::function members
// included, when it reports a parameter.
void PrintTo(const CasoLinhaMsg& c, std::ostream* os) { *os << c.nome; }

// Each case runs with a USUARIO row for id 5 and with the globals estado_app and id_usuario_logado
// set. TearDown zeroes id_usuario_logado because the global outlives the test.
class LinhaMsg : public BaseTeste, public ::testing::WithParamInterface<CasoLinhaMsg> {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'ana@loja.com', "
            "'Ana', 1)");
        // The globals are set after the row is inserted, so id 5 already exists when any window is
        // built.
        estado_app = 2;
        id_usuario_logado = 5;
    }
    void TearDown() override {
        id_usuario_logado = 0;
        BaseTeste::TearDown();
    }
};

// The places and the window size are taken with the message hidden. They are compared after
// showing the message and again after hiding it, so a layout that grows or shifts for the message
// line fails either check. processEvents before each measure lets pending show and layout events
// run first.
TEST_P(LinhaMsg, ShowingAndHidingTheMessageMovesNoButton) {
    const CasoLinhaMsg& c = GetParam();
    std::unique_ptr<QWidget> janela(c.cria());
    janela->show();
    QApplication::processEvents();
    // Every window in the list must have a label named lbl_msg; the ASSERT ends the case when one
    // does not.
    auto* msg = janela->findChild<QLabel*>("lbl_msg");
    ASSERT_NE(msg, nullptr);
    const QSize tamanho = janela->size();
    const Posicoes escondida = posicoes(janela.get(), c.controles);

    c.mostra(janela.get());
    QApplication::processEvents();
    ASSERT_TRUE(msg->isVisible());
    ASSERT_FALSE(msg->text().isEmpty());
    // An empty result is what the test expects from rotulo_cortado for a label shown whole.
    EXPECT_EQ(rotulo_cortado(msg), QString());
    EXPECT_EQ(janela->size(), tamanho);
    EXPECT_EQ(posicoes(janela.get(), c.controles), escondida);

    c.esconde(janela.get());
    QApplication::processEvents();
    ASSERT_FALSE(msg->isVisible());
    EXPECT_EQ(janela->size(), tamanho);
    EXPECT_EQ(posicoes(janela.get(), c.controles), escondida);
}

// Finds the button by object name and clicks its centre. A failed ASSERT inside this void helper
// only leaves the helper, so the caller's next steps still run.
void clica(QWidget* janela, const char* nome) {
    auto* b = janela->findChild<QAbstractButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Four windows share the one test body. The last lambda names each instance after nome, so the
// reports read like .../Configuracao.
INSTANTIATE_TEST_SUITE_P(
    Janelas, LinhaMsg,
    ::testing::Values(
        CasoLinhaMsg{"Configuracao",
                     {"btn_Ok", "btn_Aplicar", "btn_close", "btn_Ajuda"},
                     [] {
                         // The window has no parent, so the test's unique_ptr owns it.
                         // carrega_dados fills it before it is shown.
                         auto* w = new TfConfig(nullptr);
                         w->carrega_dados();
                         return w;
                     },
                     [](QWidget* w) { clica(w, "btn_Ajuda"); },
                     [](QWidget* w) { static_cast<TfConfig*>(w)->Timer1Timer(); }},
        CasoLinhaMsg{"JanelaPrincipal",
                     {"btn_ajuda", "ToolBar4", "btn_Acessar", "btn_recuperarsenha"},
                     [] {
                         // The main window gets a fixed starting size before the reference places
                         // are taken.
                         auto* w = new TfMMenu();
                         w->resize(1000, 600);
                         return w;
                     },
                     [](QWidget* w) { static_cast<TfMMenu*>(w)->mostra_msg(QString::fromUtf8("EMAIL NÃO CADASTRADO")); },
                     [](QWidget* w) { static_cast<TfMMenu*>(w)->Timer1Timer(); }},
        CasoLinhaMsg{"RecuperarSenha",
                     {"btn_Confirma", "btn_close", "ed_DS_EMAIL"},
                     [] { return new TfRecuperarSenha(nullptr); },
                     // An empty address is refused on the message line.
                     [](QWidget* w) { clica(w, "btn_Confirma"); },
                     [](QWidget* w) { static_cast<TfRecuperarSenha*>(w)->Timer1Timer(); }},
        CasoLinhaMsg{"TrocaSenha",
                     {"btn_GravaCli", "btn_close", "btn_Ajuda", "ed_DS_SENHA_NOVA_REPEAT"},
                     [] { return new TfTrocaSenha(nullptr); },
                     [](QWidget* w) { clica(w, "btn_Ajuda"); },
                     [](QWidget* w) { static_cast<TfTrocaSenha*>(w)->Timer1Timer(); }}),
    [](const ::testing::TestParamInfo<CasoLinhaMsg>& i) { return std::string(i.param.nome); });

// ------------------------------------------------------------ pictures

// Some pixel of the picture is drawn (not fully transparent).
bool tem_desenho(const QImage& img) {
    // Scans row by row and stops at the first pixel with alpha above zero. A null or 0x0 image, or
    // a fully transparent one, gives false.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 0) return true;
    return false;
}

// Renders the icon at lado x lado and converts it to ARGB32, so a control's picture and the list's
// picture compare pixel by pixel in one format. A null icon yields a null image.
QImage imagem_de(const QIcon& i, int lado) {
    return i.pixmap(lado, lado).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The control's picture is drawn and is the picture of index `indice`.
void confere_imagem(const QIcon& icone, int indice, const std::string& onde, int lado = 16) {
    // Every failure inside carries where it happened and which index was expected.
    SCOPED_TRACE(onde + " image " + std::to_string(indice));
    // A side of 16 picks icone_geral_16; any other side, 32 in the tables below, picks
    // icone_geral_32.
    const QImage esperada = imagem_de(lado == 16 ? icone_geral_16(indice) : icone_geral_32(indice), lado);
    // Checked first because two blank images compare equal, which would let an empty list entry
    // pass as a match.
    ASSERT_TRUE(tem_desenho(esperada)) << "the picture list has no drawing";
    const QImage vista = imagem_de(icone, lado);
    EXPECT_TRUE(tem_desenho(vista));
    // QImage equality compares size, format and every pixel.
    EXPECT_EQ(vista, esperada);
}

// One expected picture: the control's object name, the index in the picture list, and the side it
// is rendered at, 16 unless given.
struct Figura {
    const char* controle;  // a button, a tool button, a menu item or a label showing a picture
    int indice;
    int lado = 16;
};

// Looks for a button first, then a menu action, then a label, and the first match is the one
// checked. For buttons the icon size must also be at least min(16, lado): 16 for both 16 and 32.
void confere_figuras(QWidget* janela, const std::vector<Figura>& figuras) {
    for (const Figura& f : figuras) {
        const QString nome = QString::fromLatin1(f.controle);
        const std::string onde = janela->objectName().toStdString() + "." + f.controle;
        if (auto* b = janela->findChild<QAbstractButton*>(nome)) {
            confere_imagem(b->icon(), f.indice, onde, f.lado);
            EXPECT_GE(b->iconSize().width(), std::min(16, f.lado)) << onde;
        } else if (auto* a = janela->findChild<QAction*>(nome)) {
            confere_imagem(a->icon(), f.indice, onde, f.lado);
        } else if (auto* l = janela->findChild<QLabel*>(nome)) {
            // The label's pixmap is wrapped in a QIcon so it goes through the same rendering as
            // buttons and actions.
            confere_imagem(QIcon(l->pixmap()), f.indice, onde, f.lado);
        } else {
            ADD_FAILURE() << "no control " << onde;
        }
    }
}

// espera queues a handler for the next modal dialog. vistas maps each dialog's class name to the
// index it was checked against, so the test can see which dialogs actually opened.
class Figuras : public BaseTeste {
protected:
    void TearDown() override {
        id_usuario_logado = 0;
        BaseTeste::TearDown();
    }
    // The next window shown modally has its icon checked against `indice`,
    // is noted in `vistas` by class, and is closed.
    void espera(int indice) {
        // The handler returns QDialog::Rejected as the dialog's result, as if the clerk cancelled
        // it.
        mensagens::fila_modal([this, indice](QDialog* d) {
            const std::string classe = d->metaObject()->className();
            confere_imagem(d->windowIcon(), indice, classe);
            // The map is keyed by class, so a second dialog of the same class overwrites the first
            // one's index.
            vistas[classe] = indice;
            return int(QDialog::Rejected);
        });
    }
    std::map<std::string, int> vistas;
};

// Both menu sets, signed out and signed in, and the window's buttons. The two sale buttons are
// rendered at 32.
TEST_F(Figuras, MainWindowMenusAndButtons) {
    TfMMenu j;
    confere_figuras(&j, {{"mnu_stt_recuperarsenha", 15}, {"mnu_stt_refreshar", 2},   {"mnu_stt_logatu", 53},
                         {"mnu_stt_sair", 59},           {"mnu_stt_hlp_ind", 0},     {"mnu_stt_hlp_faq", 21},
                         {"mnu_stt_hlp_atu", 129},       {"mnu_stt_hlp_abo", 120},   {"mnu_log_arq_novaven_ent", 132},
                         {"mnu_log_arq_novaven_ret", 128}, {"mnu_log_refreshar", 2}, {"mnu_log_logatu", 53},
                         {"mnu_file_logout", 9},         {"mnu_log_getOut", 59},     {"mnu_tools_config", 60},
                         {"mnu_log_hlp_ind", 0},         {"mnu_log_hlp_faq", 21},    {"mnu_log_hlp_atu", 129},
                         {"mnu_log_hlp_abo", 120},       {"btn_recuperarsenha", 15}, {"btn_new_venda_ent", 132, 32},
                         {"btn_new_venda_ret", 128, 32}});
    // The grid's kind and upload-state icons.
    for (int i : {128, 132, 135, 136}) EXPECT_TRUE(tem_desenho(imagem_de(icone_geral_16(i), 16))) << i;
}

// Each espera comes before the action that opens its dialog, because the handler must be queued
// before the dialog runs modally. The user globals are set only before the configuration item. A
// dialog that never opens leaves its class out of vistas and fails the final comparison.
TEST_F(Figuras, WindowsOpenedFromTheMainWindowCarryTheirIcons) {
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'ana@loja.com', 'Ana', 1)");
    TfMMenu j;
    espera(120);
    j.findChild<QAction*>("mnu_stt_hlp_abo")->trigger();
    espera(15);
    QTest::mouseClick(j.btn_recuperarsenha, Qt::LeftButton);
    estado_app = 2;
    id_usuario_logado = 5;
    espera(11);
    j.findChild<QAction*>("mnu_tools_config")->trigger();
    EXPECT_EQ(vistas, (std::map<std::string, int>{{"TfAbout", 120}, {"TfRecuperarSenha", 15}, {"TfConfig", 11}}));
}

// The order window's product chooser and item dialog carry their icons.
TEST_F(Figuras, TheOrderWindowsItemDialogsCarryTheirIcons) {
    // Two seeded products share the word "Pastel", with prices 800 and 700 in price table 1.
    sementes::venda_basica();
    sementes::prodserv({.id = 20, .nome_s = "Pastel de carne"});
    sementes::preco(20, 1, 800);
    sementes::prodserv({.id = 21, .nome_s = "Pastel de queijo"});
    sementes::preco(21, 1, 700);
    TfPedVen j(nullptr);
    carrega_pedido(j, {.id_tabpreco = 1});
    // The first entry is expected to bring up the product chooser, which vistas checks as
    // TfProdServSel. The second entry must leave exactly one row before the item dialog is
    // awaited.
    espera(130);
    j.ed_inc->setText("Pastel");
    j.ed_incButtonClick();
    j.ed_inc->setText("7890000000017");
    j.ed_incButtonClick();
    ASSERT_EQ(j.sg1->rowCount(), 1);
    espera(1);
    // Double-clicking a cell of the only row is expected to open the item dialog, checked against
    // index 1.
    j.sg1->setCurrentCell(0, 1);
    j.sg1DblClick();
    EXPECT_EQ(vistas, (std::map<std::string, int>{{"TfProdServSel", 130}, {"TfPedVenItem", 1}}));
}

// Each window lives in its own block, so it is destroyed before the next one is built.
TEST_F(Figuras, DialogButtonsAndMenus) {
    {
        TfConfig w(nullptr);
        confere_figuras(&w, {{"btn_Ajuda", 43}});
    }
    {
        TfTrocaSenha w(nullptr);
        confere_figuras(&w, {{"btn_Ajuda", 43}});
    }
    {
        TfAbout w(nullptr);
        confere_figuras(&w, {{"btn_Close", 94}, {"Image1", 120, 32}});
    }
    {
        TfUpdateV w(nullptr);
        confere_figuras(&w, {{"Image1", 129, 32}});
    }
    {
        TfSelCliFor w(nullptr);
        confere_figuras(&w, {{"BitBtn1", 69},
                             {"btn_Confirma", 16},
                             {"btn_close", 94},
                             {"btn_Ajuda", 43},
                             {"mnu_cadnew_clifor", 17},
                             {"mnu_cancelar", 94}});
    }
    {
        TfProdServSel w(nullptr);
        confere_figuras(&w, {{"btn_Confirma", 16}, {"btn_close", 94}, {"btn_Ajuda", 43}});
    }
    {
        TfPedVenItem w(nullptr);
        confere_figuras(&w, {{"btn_Confirma", 16}, {"btn_close", 94}, {"btn_Ajuda", 43}});
    }
    {
        TfPedVen w(nullptr);
        confere_figuras(&w, {{"btn_Ajuda", 43},
                             {"mnu_arq_print", 61},
                             {"mnu_arq_fin", 16},
                             {"mnu_arq_cancel", 37},
                             {"mnu_arq_quit", 94}});
    }
}


// ------------------------------------------------------------ texts whole

// The application's face at a desktop's size (9, 10 or 12 points) while a
// test lives.
class TextosInteiros : public BaseTeste, public ::testing::WithParamInterface<int> {
protected:
    // Saves the application font and sets its point size to the parameter. It also seeds long
    // customer, user and product names so captions are as wide as they can be. TearDown restores
    // the font so later tests see the original.
    void SetUp() override {
        BaseTeste::SetUp();
        fonte_ = QApplication::font();
        QFont f = fonte_;
        f.setPointSize(GetParam());
        QApplication::setFont(f);
        sementes::venda_basica();
        sementes::clifor({.id = 7,
                          .nome = QString::fromUtf8("Maria Aparecida Conceição dos Santos Albuquerque de Oliveira Netto"),
                          .fones = {"(19) 99876-5432"}});
        sementes::usuario(5, QString::fromUtf8("Ana Beatriz Cavalcanti de Albuquerque Figueiredo"), "ana@loja.com.br");
        sementes::prodserv({.id = 10, .nome_s = QString::fromUtf8("Bolo de chocolate com morango")});
    }
    void TearDown() override {
        QApplication::setFont(fonte_);
        BaseTeste::TearDown();
    }
    // The order as the main window opens it, shown.
    static std::unique_ptr<TfPedVen> abre_pedido(int id, int op_status, int op_status_atend) {
        // The window has no parent and is returned in a unique_ptr. It is shown and events are
        // processed, so its geometry is settled before measuring.
        auto j = std::make_unique<TfPedVen>(nullptr);
        carrega_pedido(*j, {.id_pedven = id, .id_clifor = 7, .op_status = op_status,
                            .op_status_atend = op_status_atend});
        j->show();
        QApplication::processEvents();
        return j;
    }
    // An order of 1.000 units and one of the widest amount.
    static int pedido_largo(const sementes::pedido& p) {
        const int id = sementes::pedven(p);
        // Amounts are in cents. 1000 units at 1.234,56 make 1.234.560,00, and 9.999.999,99 less
        // 8.888.888,88 makes 1.111.111,11, for a total of 2.345.671,11.
        sementes::pedven_item(id, {.id_prodserv = 1, .qt = 1000, .vl_unitario = 123456});
        sementes::pedven_item(id, {.id_prodserv = 10, .qt = 1, .vl_unitario = 999999999, .vl_desconto = 888888888});
        return id;
    }
    static void confere(QWidget* janela) {
        // The regex keeps only entries of column 1 of any row. For example, "sg1 cell 3,1 ..." is
        // removed, while "sg1 cell 3,2 ..." stays and fails the check.
        QStringList cortados = textos_cortados(janela);
        // A product's description may elide in its column; quantities and
        // amounts may not.
        cortados.removeIf([](const QString& c) { return c.startsWith("sg1 cell ") && c.contains(QRegularExpression("^sg1 cell \\d+,1 ")); });
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join("\n").toStdString();
        // Inside the window too.
        for (QWidget* w : janela->findChildren<QWidget*>()) {
            // Hidden widgets and anything other than labels and buttons are skipped, so a panel
            // must be shown to have its texts checked.
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
            // The rectangle is mapped into the window's coordinates and must lie wholly inside the
            // window's own rect.
            const QRect r(w->mapTo(janela, QPoint(0, 0)), w->size());
            EXPECT_TRUE(janela->rect().contains(r)) << w->objectName().toStdString() << " outside the window";
        }
    }
    QFont fonte_;
};

TEST_P(TextosInteiros, OpenOrderWithChangeShowsEveryAmountWhole) {
    const int id = pedido_largo({.id_clifor = 7, .forma_pagto = QString::fromUtf8("Cartão Crédito Parcelado"),
                                 .troco = true, .troco_para = 2000000000});
    auto j = abre_pedido(id, 1, 1);
    // The change label must be visible, otherwise confere would skip it. The exact strings,
    // trailing space included, check the formatting of the worked total and of the 1.000 quantity.
    ASSERT_FALSE(j->lbl_troco->isHidden());
    EXPECT_EQ(j->st_vl_totalll->text(), "2.345.671,11 ");
    EXPECT_EQ(j->sg1->item(0, 2)->text(), "1.000 ");
    confere(j.get());
}

TEST_P(TextosInteiros, FinishedOrderShowsEveryPaymentWhole) {
    const int id = pedido_largo({.id_clifor = 7, .troco = true, .troco_para = 2000000000, .op_status_atend = 3,
                                 .dt_finalizacao = QDateTime(QDate(2024, 12, 28), QTime(23, 58))});
    sementes::pedven_recebto(id, 0, 5, 123456789);
    sementes::pedven_recebto(id, 0, 4, 111111111);
    sementes::pedven_recebto(id, 0, 6, 99999999);
    sementes::pedven_recebto(id, 1, 1, -987654321);
    auto j = abre_pedido(id, 1, 3);
    // Both summary panels must be visible before measuring, so their amounts are part of what
    // confere checks.
    ASSERT_FALSE(j->pn_res_recebido->isHidden());
    ASSERT_FALSE(j->pn_res_troco->isHidden());
    confere(j.get());
}

TEST_P(TextosInteiros, CancelledOrderShowsWhoAndWhyWhole) {
    const int id = pedido_largo({.id_clifor = 7, .op_status = 0});
    sementes::pedven_cancel(id, 5, QString::fromUtf8("O cliente desistiu da compra porque o pedido atrasou mais de uma hora"),
                            QDateTime(QDate(2024, 12, 28), QTime(23, 58)));
    auto j = abre_pedido(id, 0, 1);
    // The cancel timer's slot is called directly instead of waiting for the timer to fire.
    // processEvents then lets the panel lay out.
    j->tmr_load_cancelTimer();
    QApplication::processEvents();
    ASSERT_FALSE(j->pn_cancel->isHidden());
    // The surname comes from the long user name seeded for id 5 in SetUp.
    EXPECT_TRUE(j->lbl_canceladopor->text().contains("Figueiredo"));
    confere(j.get());
    // Nothing of the panel lies over "PEDIDO CANCELADO".
    const QRect titulo = j->Label6->geometry();
    for (QWidget* w : {static_cast<QWidget*>(j->lbl_canceladopor), static_cast<QWidget*>(j->Label8),
                       static_cast<QWidget*>(j->lbl_motcanc)})
        EXPECT_FALSE(titulo.intersects(w->geometry())) << w->objectName().toStdString();
}

TEST_P(TextosInteiros, FinishingDialogsShowTheWidestAmountsAndMethodsWhole) {
    // The ticket's amount is 999999999 cents. Three receipts of 333333333 each add up to exactly
    // that.
    inicia_comanda(999999999);
    TfComanda c(nullptr);
    c.mostra_valores();
    const auto& metodos = metodos_pagamento();
    for (int m : {4, 3, 5}) {
        // The slot used is cm_qt_recebtos before it is incremented, so the three receipts fill
        // slots 0, 1 and 2. The display is refreshed after each one.
        dadosReceb& d = cm_recebtos[static_cast<size_t>(cm_qt_recebtos)];
        d.id_formapagto = metodos[static_cast<size_t>(m)].id_formapagto;
        d.nm_formapagto = QString::fromUtf8(metodos[static_cast<size_t>(m)].nome);
        d.vl_pagto = 333333333;
        ++cm_qt_recebtos;
        c.refresha_recebimentos();
    }
    // The received and change labels get the widest text, and encaixa_textos runs after the
    // change. btn_AddRec is shown so confere, which skips hidden widgets, measures it too.
    c.lbl_vl_recebido->setText("9.999.999,99");
    c.lbl_vl_troco->setText("9.999.999,99");
    c.encaixa_textos();
    c.btn_AddRec->show();
    c.show();
    QApplication::processEvents();
    confere(&c);

    TfAddPagamento p(nullptr);
    p.show();
    QApplication::processEvents();
    confere(&p);
    // The longest method chosen, then the widest amount typed.
    QTest::keyClick(&p, Qt::Key_E);
    ASSERT_EQ(ap_campo_aberto, 1);
    QTest::keyClicks(&p, "123456789");
    EXPECT_EQ(p.lbl_vl_recebido->text(), "1.234.567,89");
    QApplication::processEvents();
    confere(&p);
    // The amount stays clear of "R$".
    EXPECT_FALSE(p.lbl_rs->geometry().intersects(
        QRect(p.lbl_vl_recebido->x() + p.lbl_vl_recebido->width() -
                  p.lbl_vl_recebido->fontMetrics().horizontalAdvance(p.lbl_vl_recebido->text()),
              p.lbl_vl_recebido->y(), 1, p.lbl_vl_recebido->height())));
}

// Each test runs at 9, 10 and 12 points, named 9pt, 10pt and 12pt.
INSTANTIATE_TEST_SUITE_P(Tamanhos, TextosInteiros, ::testing::Values(9, 10, 12),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "pt"; });

// ------------------------------------------------------------ help

class Ajuda : public BaseTeste {};

// "Índice" of the signed-out menu and "Í&ndice" of the signed-in one open
// the page shipped beside the program in the viewer window.
TEST_F(Ajuda, IndexOfBothMenusShowsTheHelpPage) {
    // The two captions differ only by the mnemonic marker, so the items are told apart by object
    // name.
    TfMMenu j;
    EXPECT_EQ(j.findChild<QAction*>("mnu_stt_hlp_ind")->text(), QString::fromUtf8("Índice"));
    EXPECT_EQ(j.findChild<QAction*>("mnu_log_hlp_ind")->text(), QString::fromUtf8("Í&ndice"));
    for (const char* nome : {"mnu_stt_hlp_ind", "mnu_log_hlp_ind"}) {
        SCOPED_TRACE(nome);
        QAction* a = j.findChild<QAction*>(nome);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
        QString classe, titulo, texto;
        // The handler captures by reference. It records the class, the title and the browser's
        // plain text, then rejects the dialog. When no tb_pagina is found, texto stays empty and
        // every key check fails.
        mensagens::fila_modal([&](QDialog* d) {
            classe = d->metaObject()->className();
            titulo = d->windowTitle();
            if (auto* v = d->findChild<QTextBrowser*>("tb_pagina")) texto = v->toPlainText();
            return int(QDialog::Rejected);
        });
        a->trigger();
        EXPECT_EQ(classe, "TfAjuda");
        EXPECT_EQ(titulo, "AJUDA");
        for (const char* chave : {"F5", "F6", "F7", "F8", "Ctrl+P", "Ctrl+X", "Esc", "Alt+E", "Finalizar a venda",
                                  "Cadastro de cliente", "Configurações"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(chave))) << chave;
    }
    // Opening the page in either menu must record no message at all.
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(Ajuda, APageThatCannotBeShownIsReported) {
    // A page path that does not exist must produce exactly one recorded message, of type Erro,
    // whose text names the file.
    mostra_ajuda(nullptr, QStringLiteral("ZIRMOAtend/nao_existe.html"));
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_TRUE(mensagens::registros()[0].texto.contains("nao_existe.html"));
}

// ---- a desktop whose scale was raised: windows stay on the screen ----------------

// The counter's screen (1366x768) with the desktop's font scale raised to
// 128 dpi, which Qt turns into a scale factor, so the screen has room for
// fewer of the program's pixels than the run before. The scale only takes
// effect when the application starts, so each test runs again in a process
// of its own started on such a screen; there the body runs, here the test
// checks that the other process passed.
constexpr const char* VAR_TELA_ESCALADA = "ZIRMO_TELA_ESCALADA";

// In the child process the variable is "1" and the function returns true, so the test body runs
// there. In the parent it writes an offscreen screen of 1366x768 at 96 dpi, sets QT_FONT_DPI to
// 128, and reruns this executable filtered to the current test. It then returns false, so the
// parent's body returns at once and only the child's result counts.
bool na_tela_escalada() {
    if (qEnvironmentVariable(VAR_TELA_ESCALADA) == QLatin1String("1")) return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The temporary directory, and with it the screen file, lasts until this function returns,
    // which is after the child has finished.
    QTemporaryDir dir;
    const QString config = dir.filePath("tela.json");
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write " << config.toStdString();
            return false;
        }
        f.write(R"({"screens": [{"name": "balcao", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                R"( "logicalDpi": 96, "dpr": 1}]})");
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert("QT_FONT_DPI", "128");
    env.insert(VAR_TELA_ESCALADA, "1");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    // Waits up to two minutes. On a timeout the child is killed, and the second wait lets it end
    // so the exit code and output can be read.
    const bool terminou = p.waitForFinished(120000);
    if (!terminou) p.kill();
    p.waitForFinished();
    const QString saida = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(terminou);
    // Both a zero exit code and gtest's "[  PASSED  ] 1 test" line in the merged output are
    // required. A filter matching no test would exit zero without that line.
    if (p.exitCode() != 0 || !saida.contains("[  PASSED  ] 1 test"))
        ADD_FAILURE() << "on the scaled screen:\n" << saida.toStdString();
    return false;
}

// The widget's rectangle on the screen.
QRect na_tela(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// A window geometry saved in the ini by a previous run, and whether that size fits the scaled
// screen.
struct CasoGeometria {
    const char* nome;
    int left, top, width, height;   // saved by the run before
    bool cabe;                      // the saved size fits this screen
};

void PrintTo(const CasoGeometria& c, std::ostream* os) { *os << c.nome; }

class TelaEscalada : public BaseTeste {
protected:
    // Writes the four MainForm keys of the Preferences section that the main window reads back at
    // its next start.
    static void grava_geometria(int left, int top, int width, int height) {
        grava_ini("Preferences", "MainForm_Left", QString::number(left));
        grava_ini("Preferences", "MainForm_Top", QString::number(top));
        grava_ini("Preferences", "MainForm_Width", QString::number(width));
        grava_ini("Preferences", "MainForm_Height", QString::number(height));
    }
    // The primary screen's available area, in logical pixels after scaling.
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

class GeometriaSalva : public TelaEscalada, public ::testing::WithParamInterface<CasoGeometria> {};

TEST_P(GeometriaSalva, TheMainWindowOpensOnTheScreenKeepingTheSizeThatFits) {
    if (!na_tela_escalada()) return;
    const CasoGeometria& c = GetParam();
    // The scale leaves less room than a window of the normal scale took.
    ASSERT_LT(area().width(), 1348);
    ASSERT_LT(area().height(), 688);
    grava_geometria(c.left, c.top, c.width, c.height);

    auto j = std::make_unique<TfMMenu>();
    teclado::ativa(j.get());
    const QRect moldura = j->frameGeometry();
    EXPECT_TRUE(area().contains(moldura)) << "frame " << ::testing::PrintToString(moldura) << " screen "
                                          << ::testing::PrintToString(area());
    EXPECT_TRUE(area().contains(na_tela(j->StatusBar1)));
    // A saved size that fits must be kept exactly. One that does not must be reduced below the
    // saved width.
    if (c.cabe)
        EXPECT_EQ(j->size(), QSize(c.width, c.height));
    else
        EXPECT_LT(j->width(), c.width);
    // Where the saved place is already on the screen, the window stays there.
    if (area().contains(QRect(QPoint(c.left, c.top), moldura.size()))) {
        EXPECT_EQ(moldura.topLeft(), QPoint(c.left, c.top));
    }

    // Quitting writes the geometry the window had; the next start, on the
    // same screen, opens the window just where this one was.
    const QRect geometria = j->geometry();
    // Destroying the window is what writes the geometry. The default of -1 makes a missing key
    // fail the comparisons.
    j.reset();
    EXPECT_EQ(le_ini_int("Preferences", "MainForm_Width", -1), geometria.width());
    EXPECT_EQ(le_ini_int("Preferences", "MainForm_Height", -1), geometria.height());
    j = std::make_unique<TfMMenu>();
    teclado::ativa(j.get());
    EXPECT_EQ(j->frameGeometry(), moldura);
    EXPECT_EQ(j->geometry(), geometria);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GeometriaSalva,
    ::testing::Values(
        // A full-screen window of the run before, at the normal scale.
        CasoGeometria{"maior_que_a_tela", 2, 5, 1348, 688, false},
        CasoGeometria{"alem_da_direita_e_de_baixo", 600, 300, 980, 560, true},
        CasoGeometria{"acima_e_a_esquerda", -400, -120, 990, 555, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// Saves the oversized geometry before the main window is built, then opens an order as a modal
// dialog on the scaled screen.
TEST_F(TelaEscalada, TheOrderWindowOpensWithItsBottomButtonsOnTheScreen) {
    if (!na_tela_escalada()) return;
    sementes::venda_basica();
    const int id = sementes::pedven({.dthr = QDateTime(QDate(2024, 5, 2), QTime(14, 30))});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 550});
    grava_geometria(2, 5, 1348, 688);
    TfMMenu principal;
    teclado::ativa(&principal);

    QRect moldura;
    std::map<std::string, QRect> botoes;
    // The handler records the frame and the screen rectangle of each of the four bottom buttons. A
    // hidden button is recorded as an empty rectangle, so the isEmpty check fails for it.
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        teclado::ativa(j);
        moldura = j->frameGeometry();
        for (QWidget* b : std::initializer_list<QWidget*>{j->btn_Print, j->btn_Finalizar, j->btn_Gravar, j->btn_close})
            botoes[b->objectName().toStdString()] = b->isVisible() ? na_tela(b) : QRect();
        return int(QDialog::Rejected);
    });
    abre_pedven(&principal, id, 1, 1, 0, 1, 1);

    EXPECT_TRUE(area().contains(moldura)) << "frame " << ::testing::PrintToString(moldura) << " screen "
                                          << ::testing::PrintToString(area());
    // Four entries show the handler ran. If the dialog never opens, the map stays empty and this
    // ASSERT stops the test.
    ASSERT_EQ(botoes.size(), 4u);
    for (const auto& [nome, r] : botoes) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(r.isEmpty());
        EXPECT_TRUE(area().contains(r)) << ::testing::PrintToString(r);
    }
    // Opening the order must not record any message.
    EXPECT_TRUE(mensagens::registros().empty());
}

}  // namespace
