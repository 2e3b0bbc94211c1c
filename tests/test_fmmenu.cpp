// The main window: creation, screens and menus, status bar, message line,
// timers, geometry, the start-up version check against the loopback web
// service and the off-line mode it leads to.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_web.h"
#include "support/ambiente.h"
#include "support/cabe_texto.h"
#include "support/rede_loopback.h"
#include "support/servidor_web.h"

namespace {

// Pads each part of the installed version to fixed widths: two digits for the first part and three
// each for the other two. So {1,2,3} gives "01002003" and {12,345,6} gives "12345006", always
// eight characters. The start-up check compares this key with the service's VERSAO_ATUAL.
QString chave_instalada() { return chave_versao(versao_instalada()); }

}  // namespace

// The key zero-pads the parts. The text joins them unpadded with dots. The installed version's
// text must match the build's ZIRMO_VERSAO_TEXTO macro, so the two cannot drift apart.
TEST(VersaoPrograma, KeyAndTextFollowTheVersionNumbers) {
    EXPECT_EQ(chave_versao({1, 2, 3}), "01002003");
    EXPECT_EQ(texto_versao({1, 2, 3}), "1.2.3");
    EXPECT_EQ(chave_versao({12, 345, 6}), "12345006");
    const versao_programa v = versao_instalada();
    EXPECT_EQ(texto_versao(v), QStringLiteral(ZIRMO_VERSAO_TEXTO));
    EXPECT_EQ(chave_instalada().size(), 8);
}

// Each test writes the settings and rows it needs before calling cria(), because the window reads
// them while it is being built. TearDown destroys the window before the base fixture tears down.
// Anything the window does on destruction, such as writing its geometry back, therefore happens
// while the test's settings are still in place.
class MenuPrincipal : public BaseTeste {
protected:
    void TearDown() override {
        janela.reset();
        BaseTeste::TearDown();
    }
    void cria() { janela = std::make_unique<TfMMenu>(); }
    // A missing action is recorded as a non-fatal failure that names it, and nullptr is returned.
    // Callers that go on to use the result should assert on it first.
    QAction* acao(const char* nome) const {
        auto* a = janela->findChild<QAction*>(nome);
        EXPECT_NE(a, nullptr) << nome;
        return a;
    }
    std::unique_ptr<TfMMenu> janela;
};

// A stale vAtual ("00000000") must be overwritten with the installed key at creation. Of the nine
// status panels, 0 and 1 are sized to their text plus 18 pixels. Panel 2 joins the station id,
// padded to five digits, with the station name: "7" and "CAIXA 1" give "00007-CAIXA 1". Panels 5
// and 6 start with no width.
TEST_F(MenuPrincipal, CreationShowsTheSignInScreenWithItsStatusPanels) {
    sql("UPDATE PARAMETRO SET DS_PARAMETRO = 'Loja Centro' WHERE ID_PARAMETRO = 'pNM_UNIDADE'");
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "7");
    grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 1");
    grava_ini("Sobre", "vAtual", "00000000");
    cria();

    EXPECT_EQ(janela->windowTitle(), "ATENDIMENTO");
    EXPECT_EQ(janela->minimumSize(), QSize(971, 550));
    // Creation writes the installed version's key back to the settings file.
    EXPECT_EQ(le_ini("Sobre", "vAtual"), chave_instalada());
    EXPECT_EQ(id_usuario_logado, 0);
    EXPECT_FALSE(ctrl_pressionado);

    // Only the sign-in panel is shown at creation. The toolbars and the central panel are both
    // hidden and disabled until someone signs in.
    EXPECT_FALSE(janela->pn_Signin->isHidden());
    EXPECT_TRUE(janela->pn_Signin->isEnabled());
    EXPECT_TRUE(janela->pnTIFull->isHidden());
    for (QWidget* w : {janela->pn_tb_left, janela->pn_top_central, janela->pn_tb_top_right}) {
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_EQ(janela->pn_menus->currentWidget(), janela->mnu_start);
    EXPECT_TRUE(janela->tmr_focaire.isActive());
    EXPECT_FALSE(janela->lbl_msg->isHidden());
    EXPECT_EQ(janela->lbl_msg->text(), "");

    TBarraStatus* sb = janela->StatusBar1;
    ASSERT_EQ(sb->quantidade(), 9);
    const QString versao = QString::fromUtf8("Versão ") + texto_versao(versao_instalada());
    EXPECT_EQ(sb->texto(0), versao);
    // The width is the measured text plus a fixed 18-pixel margin, so a longer version string
    // widens the panel instead of being cut.
    EXPECT_EQ(sb->largura(0), sb->largura_texto(versao) + 18);
    EXPECT_EQ(sb->texto(1), "Loja Centro");
    EXPECT_EQ(sb->largura(1), sb->largura_texto("Loja Centro") + 18);
    EXPECT_EQ(sb->texto(2), "00007-CAIXA 1");
    EXPECT_EQ(sb->texto(3), "");
    EXPECT_EQ(sb->texto(4), "F5 - Atualizar dados");
    // Panel 4 keeps a fixed 180 pixels. In off-line mode that width moves to panel 6 and panel 4
    // drops to zero.
    EXPECT_EQ(sb->largura(4), 180);
    EXPECT_EQ(sb->largura(5), 0);
    EXPECT_EQ(sb->largura(6), 0);
    // With no last-update parameter stored, panel 7 shows this text. The next test stores one and
    // expects its value shown as it was stored.
    EXPECT_EQ(sb->texto(7), QString::fromUtf8("Sem atualizações"));
    EXPECT_EQ(sb->largura(8), 50);
}

TEST_F(MenuPrincipal, LastRunAndControlsCarryTheirNames) {
    // The upsert makes the row exist whether or not the seeded database already had it.
    sql("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pDT_LAST_UPDT_PROCSE', '2024-05-02 10:11:12') MATCHING (ID_PARAMETRO)");
    cria();
    EXPECT_EQ(janela->StatusBar1->texto(7), "Dados atualizados em 2024-05-02 10:11:12");

    // Other code and tests find these widgets and timers by object name, so renaming one breaks
    // the lookup here.
    for (const char* nome : {"pn_Signin", "ed_DS_EMAIL", "ed_DS_SENHA", "btn_Acessar", "btn_recuperarsenha",
                             "pnTIFull", "pnTILeft", "pnTIRight", "gb_venpen_ent", "gb_venpen_ret", "gb_lastvends",
                             "sb1", "sb2", "sg1", "btn_first_1", "btn_previous_1", "btn_next_1", "btn_last_1",
                             "pn_paginas_1", "lbl_count1", "Label12", "pn_tb_top", "pn_tb_left", "pn_top_central",
                             "pn_tb_top_right", "btn_new_venda_ent", "btn_new_venda_ret", "pn_Bottom", "lbl_msg",
                             "StatusBar1", "mnu_start", "mnu_logado"})
        EXPECT_NE(janela->findChild<QWidget*>(nome), nullptr) << nome;
    for (const char* nome : {"Timer1", "tmr_refreshaire", "tmr_focaire", "Timer1_sb_pn4_rst", "tmr_refresha_quadros"})
        EXPECT_NE(janela->findChild<QTimer*>(nome), nullptr) << nome;

    EXPECT_EQ(janela->btn_Acessar->text(), "Acess&ar");
    EXPECT_EQ(janela->ed_DS_SENHA->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela->gb_venpen_ent->title(), " Entregas pendentes ");
    EXPECT_EQ(janela->gb_venpen_ret->title(), " Retiradas pendentes ");
    EXPECT_EQ(janela->gb_lastvends->title(), QString::fromUtf8(" Últimas vendas "));
    EXPECT_EQ(acao("mnu_log_arq_novaven_ent")->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(acao("mnu_log_arq_novaven_ret")->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(acao("mnu_file_logout")->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(acao("mnu_log_getOut")->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(janela->btn_first_1->property("Tag").toInt(), 0);
    EXPECT_EQ(janela->btn_last_1->property("Tag").toInt(), 3);
}

// Every timer must be single-shot; the code that uses them restarts each one itself. Timer1 hides
// the message line after 4000 ms, and off-line mode stretches that interval to 8000 ms.
TEST_F(MenuPrincipal, TimersAreOneShotWithTheirIntervals) {
    cria();
    const struct {
        QTimer* t;
        int ms;
    } casos[] = {{&janela->Timer1, 4000},
                 {&janela->tmr_refreshaire, 400},
                 {&janela->tmr_focaire, 600},
                 {&janela->Timer1_sb_pn4_rst, 1500},
                 {&janela->tmr_refresha_quadros, 200}};
    for (const auto& c : casos) {
        EXPECT_TRUE(c.t->isSingleShot()) << c.t->objectName().toStdString();
        EXPECT_EQ(c.t->interval(), c.ms) << c.t->objectName().toStdString();
    }
}

// With no off-line mode, every help, settings and refresh command is offered in both the
// signed-out and signed-in menus. Off-line mode hides and disables the two refresh actions.
TEST_F(MenuPrincipal, HelpCommandsTheShellWindowsAndSynchronisationOffered) {
    cria();
    for (const char* nome : {"mnu_stt_hlp_ind", "mnu_log_hlp_ind", "mnu_stt_recuperarsenha", "mnu_stt_logatu", "mnu_stt_hlp_atu", "mnu_stt_hlp_abo",
                             "mnu_log_logatu", "mnu_tools_config", "mnu_log_hlp_atu", "mnu_log_hlp_abo",
                             "mnu_stt_refreshar", "mnu_log_refreshar"}) {
        QAction* a = acao(nome);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible()) << nome;
        EXPECT_TRUE(a->isEnabled()) << nome;
    }
    EXPECT_TRUE(janela->findChild<QMenu*>("mnu_tools")->menuAction()->isVisible());
    EXPECT_FALSE(janela->btn_recuperarsenha->isHidden());
    // The new-sale commands are there.
    EXPECT_TRUE(acao("mnu_log_arq_novaven_ent")->isVisible());
    EXPECT_TRUE(acao("mnu_log_arq_novaven_ret")->isVisible());
}

// A plain file named "arquivo" stands where the settings folder should be, so no path below it can
// be created.
TEST_F(MenuPrincipal, ASettingsFileThatCannotBeWrittenIsToldOnceOnTheMessageLine) {
    // Its folder is a plain file: no write can succeed.
    QFile bloqueio(pasta() + "/arquivo");
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // The data module is created again after the path is redirected, so its start-up write fails.
    // The window then has to show that earlier failure on its own message line when it is built.
    define_caminho_ini(pasta() + "/arquivo/ZIRMOAtend.ini");
    // The start-up write fails before the window exists.
    dm->DataModuleCreate();
    cria();
    EXPECT_FALSE(janela->lbl_msg->isHidden());
    EXPECT_TRUE(janela->lbl_msg->text().startsWith(QString::fromUtf8("Não foi possível gravar o arquivo de configuração")))
        << janela->lbl_msg->text().toStdString();
    // The message's timer hides the message like any other.
    janela->Timer1Timer();
    EXPECT_TRUE(janela->lbl_msg->isHidden());
    // Later writes that fail as well are not told again.
    EXPECT_FALSE(grava_ini("Controls", "pDT_LAST_UPDT", "2026-03-10 08:15:00"));
    EXPECT_FALSE(grava_ini("Controls", "FirstSync", "0"));
    EXPECT_TRUE(janela->lbl_msg->isHidden());
    EXPECT_TRUE(mensagens::registros().empty());
    // The window is destroyed while the blocked path is still set, so the writes it makes on
    // destruction also fail quietly. Only then is the usual path restored for later tests.
    janela.reset();
    define_caminho_ini(pasta() + "/ZIRMOAtend.ini");
}

// Centring halves a size and rounds exact halves to the even integer. A width of 1001 gives 500.5,
// which rounds to 500, and the box goes at 500 minus its own rounded half-width. Vertically it
// sits 120 pixels below the main window's top.
TEST_F(MenuPrincipal, AboutBoxAndLogWindowPositionsRoundHalvesToEven) {
    grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 1");
    cria();
    janela->resize(1001, 700);  // half the width is 500.5
    QPoint pos(-1, -1);
    int largura = 0;
    mensagens::fila_modal([&](QDialog* d) {
        pos = d->pos();
        largura = d->width();
        return int(QDialog::Rejected);
    });
    acao("mnu_stt_hlp_abo")->trigger();
    ASSERT_GT(largura, 0);
    // n/2 rounded half to even. 451 gives 225.5, and since 225 is odd the result is 226. 449 gives
    // 224.5, and since 224 is even the result stays 224. Even n is exact.
    const auto metade_par = [](int n) { return n / 2 + ((n % 2 != 0 && (n / 2) % 2 != 0) ? 1 : 0); };
    EXPECT_EQ(pos.x(), 500 - metade_par(largura));
    EXPECT_EQ(pos.y(), janela->y() + 120);

    // The log window is centred on the screen the same way.
    EXPECT_EQ(posicao_centrada_tela(QSize(1001, 769), QSize(700, 451)), QPoint(500 - 350, 384 - 226));
    EXPECT_EQ(posicao_centrada_tela(QSize(1003, 771), QSize(701, 453)), QPoint(502 - 350, 386 - 226));
    EXPECT_EQ(posicao_centrada_tela(QSize(800, 600), QSize(700, 450)), QPoint(50, 75));
}

// mostra_msg shows the text in plain red and starts Timer1. When the timer fires, the line is
// cleared and hidden, the timer stops, and the wait cursor is popped. The interval stays at 4000.
TEST_F(MenuPrincipal, MessageLineIsRedAndHiddenAgainByItsTimer) {
    cria();
    janela->mostra_msg("ALGO");
    EXPECT_EQ(janela->lbl_msg->text(), "ALGO");
    EXPECT_FALSE(janela->lbl_msg->isHidden());
    EXPECT_EQ(janela->lbl_msg->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(janela->lbl_msg->font().bold());
    EXPECT_TRUE(janela->Timer1.isActive());

    // A wait cursor pushed before the timer fires must be gone afterwards, since the handler
    // restores the override cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    janela->Timer1Timer();
    EXPECT_EQ(janela->lbl_msg->text(), "");
    EXPECT_TRUE(janela->lbl_msg->isHidden());
    EXPECT_FALSE(janela->Timer1.isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(janela->Timer1.interval(), 4000);
}

// ctrl_pressionado is a global flag. It is set on Ctrl down and cleared on Ctrl up. Activating the
// window also clears it, even if no key-up was seen, and other keys never set it.
TEST_F(MenuPrincipal, CtrlFlagFollowsTheKeyAndIsClearedOnActivation) {
    cria();
    janela->FormKeyDown(Qt::Key_Control);
    EXPECT_TRUE(ctrl_pressionado);
    janela->FormKeyUp(Qt::Key_Control);
    EXPECT_FALSE(ctrl_pressionado);
    janela->FormKeyDown(Qt::Key_Control);
    janela->FormActivate();
    EXPECT_FALSE(ctrl_pressionado);
    janela->FormKeyDown(Qt::Key_Shift);
    EXPECT_FALSE(ctrl_pressionado);
}

// The four Preferences keys set position and size at creation. On destruction the current values
// are written back. Only the size changed here, so Left and Top are written back unchanged.
TEST_F(MenuPrincipal, GeometryIsRestoredAndWrittenBack) {
    grava_ini("Preferences", "MainForm_Top", "40");
    grava_ini("Preferences", "MainForm_Left", "30");
    grava_ini("Preferences", "MainForm_Width", "1100");
    grava_ini("Preferences", "MainForm_Height", "700");
    cria();
    EXPECT_EQ(janela->x(), 30);
    EXPECT_EQ(janela->y(), 40);
    EXPECT_EQ(janela->width(), 1100);
    EXPECT_EQ(janela->height(), 700);

    janela->resize(1200, 640);
    janela.reset();
    EXPECT_EQ(le_ini("Preferences", "MainForm_Width"), "1200");
    EXPECT_EQ(le_ini("Preferences", "MainForm_Height"), "640");
    EXPECT_EQ(le_ini("Preferences", "MainForm_Left"), "30");
    EXPECT_EQ(le_ini("Preferences", "MainForm_Top"), "40");
}

// With no stored geometry, the window goes to (2,5) and takes the screen size less 18 pixels wide
// and 80 high. It is never made smaller than the 971x550 minimum set at creation.
TEST_F(MenuPrincipal, WithoutGeometryTheWindowIsNeverSmallerThanItsMinimum) {
    cria();
    const QSize tela = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(janela->x(), 2);
    EXPECT_EQ(janela->y(), 5);
    EXPECT_EQ(janela->width(), std::max(971, tela.width() - 18));
    EXPECT_EQ(janela->height(), std::max(550, tela.height() - 80));
}

// For a 1000x600 window, resiza_pnLogin puts the panel's centre at (490,260), with the panel's
// half-size rounded down by integer division.
TEST_F(MenuPrincipal, SignInPanelIsCentredOnTheWindow) {
    cria();
    janela->resize(1000, 600);
    janela->resiza_pnLogin();
    const QWidget* p = janela->pn_Signin;
    EXPECT_EQ(p->x(), 490 - p->width() / 2);
    EXPECT_EQ(p->y(), 260 - p->height() / 2);
}

// With syncOnStart set, creation starts tmr_refreshaire and keeps the sign-in panel hidden. The
// timer's handler stops it, shows the panel, resets panel 4's text and starts tmr_focaire.
TEST_F(MenuPrincipal, SyncOnStartShowsTheSignInPanelOnlyAfterItsTimer) {
    grava_ini("Preferences", "syncOnStart", "1");
    cria();
    EXPECT_TRUE(janela->tmr_refreshaire.isActive());
    EXPECT_TRUE(janela->pn_Signin->isHidden());
    EXPECT_EQ(janela->pn_menus->currentWidget(), janela->mnu_start);

    janela->tmr_refreshaireTimer();
    EXPECT_FALSE(janela->tmr_refreshaire.isActive());
    EXPECT_FALSE(janela->pn_Signin->isHidden());
    EXPECT_TRUE(janela->pnTIFull->isHidden());
    EXPECT_EQ(janela->StatusBar1->texto(4), "F5 - Atualizar dados");
    EXPECT_TRUE(janela->tmr_focaire.isActive());
}

// painel_em maps an x offset to a panel index and skips zero-width panels. Each panel covers from
// one pixel past the running sum of the earlier widths up to that sum plus its own width,
// inclusive. Panel 8 is left out of the walk.
TEST_F(MenuPrincipal, StatusBarFindsThePanelUnderTheMouse) {
    cria();
    TBarraStatus* sb = janela->StatusBar1;
    int soma = 0;
    for (int i = 0; i < 8; ++i) {
        if (sb->largura(i) == 0) continue;
        EXPECT_EQ(sb->painel_em(soma + 1), i);
        soma += sb->largura(i);
        EXPECT_EQ(sb->painel_em(soma), i);
    }
    // Right of panel 7 still counts as panel 7.
    EXPECT_EQ(sb->painel_em(soma + 20), 7);
}

// Panel 5 draws a grey and white frame and a green bar. The bar runs from x=2 up to (left + share
// of width − 2), exclusive, on rows 2 to 37. One of four steps on 180 pixels gives x=45, so the
// last green column is 42. One of three gives x=60, last green 57. With zero steps nothing is
// green.
TEST_F(MenuPrincipal, ProgressPanelDrawsItsBarUpToTheShareOfStepsStarted) {
    cria();
    const struct {
        int pos, max, ultima_verde;
        const char* texto;
    } casos[] = {{1, 4, 42, "25%"}, {1, 3, 57, "33%"}, {0, 4, -1, "0%"}};
    const QColor verde(13, 166, 36);
    for (const auto& c : casos) {
        QImage img(180, 40, QImage::Format_RGB32);
        img.fill(Qt::blue);
        janela->pos_progresso = c.pos;
        janela->max_progresso = c.max;
        {
            QPainter p(&img);
            janela->StatusBar1DrawPanel(p, 5, img.rect());
        }
        EXPECT_EQ(img.pixelColor(0, 10), QColor(128, 128, 128)) << c.texto;
        EXPECT_EQ(img.pixelColor(1, 2), QColor(Qt::white)) << c.texto;
        if (c.ultima_verde < 0) {
            EXPECT_NE(img.pixelColor(2, 2), verde) << c.texto;
            continue;
        }
        // From left + 2 up to, not including, left + x - 2; rows top + 2 to
        // bottom - 2.
        for (int y : {2, 37}) {
            EXPECT_EQ(img.pixelColor(2, y), verde) << c.texto << " y " << y;
            EXPECT_EQ(img.pixelColor(c.ultima_verde, y), verde) << c.texto << " y " << y;
            EXPECT_NE(img.pixelColor(c.ultima_verde + 1, y), verde) << c.texto << " y " << y;
        }
        EXPECT_NE(img.pixelColor(2, 38), verde) << c.texto;
    }
}

// The sign-in screen with a message as the clerk sees it: its controls
// shown, inside the window, apart, and every text whole.
TEST_F(MenuPrincipal, SignInScreenShowsItsControlsWholeAndApart) {
    sql("UPDATE PARAMETRO SET DS_PARAMETRO = 'Loja Centro' WHERE ID_PARAMETRO = 'pNM_UNIDADE'");
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "7");
    grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 1");
    cria();
    // The window is given a fixed size and shown, and pending events are processed, so that layout
    // has settled before any geometry or text is measured.
    janela->resize(1000, 600);
    janela->show();
    QApplication::processEvents();
    janela->ed_DS_EMAIL->setText("ana@loja.com");
    janela->mostra_msg("EMAIL NÃO CADASTRADO");
    QApplication::processEvents();
    // Both helpers return the names of any listed control that is badly placed or cut off, so an
    // empty list means all of them pass.
    EXPECT_EQ(controles_mal_postos(janela.get(), {"pn_Signin", "lbl_msg", "btn_ajuda", "StatusBar1"}), QStringList());
    EXPECT_EQ(controles_mal_postos(janela->pn_Signin, {"img_logo", "lbl_email", "ed_DS_EMAIL", "lbl_senha",
                                                       "ed_DS_SENHA", "btn_recuperarsenha", "btn_Acessar"}),
              QStringList());
    EXPECT_FALSE(janela->findChild<QLabel*>("img_logo")->pixmap().isNull());
    EXPECT_EQ(textos_cortados(janela.get()), QStringList());
    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8("EMAIL NÃO CADASTRADO"));
    EXPECT_EQ(janela->ed_DS_EMAIL->text(), "ana@loja.com");
}

// ------------------------------------------------------------ start-up version check

class VersaoInicio : public BaseWebTeste {
protected:
    // If the base fixture's setup failed fatally, nothing else is prepared. The identity values 42
    // and 7 reappear as ID_LIC and ID_UNIDADE_ESTACAO in the request. verNVini set to "1" turns
    // the start-up check on.
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        define_identidade(42, "KEY-UNI", 7, "KEY-EST");
        grava_ini("Preferences", "verNVini", "1");
        // Loopback answers at once; a short wait keeps the suite quick.
        dm->tmr_chkweb.setInterval(300);
    }
    void TearDown() override {
        janela.reset();
        BaseWebTeste::TearDown();
    }
    void cria() { janela = std::make_unique<TfMMenu>(); }
    // Not off-line means panel 6 has no width and panel 4 keeps its 180 pixels.
    void verifica_sem_offline() {
        EXPECT_FALSE(janela->modo_offline());
        EXPECT_EQ(janela->StatusBar1->largura(6), 0);
        EXPECT_EQ(janela->StatusBar1->largura(4), 180);
    }
    std::unique_ptr<TfMMenu> janela;
};

// The request is checked as a single line whose members come in this exact order. With FirstSync
// never stored, OP_FIRST_SYNC is sent as 1. A matching version then writes FirstSync as "0", shows
// nothing and leaves sign-in open.
TEST_F(VersaoInicio, SameVersionShowsNothingAndClearsFirstSync) {
    web->responde_json(SCRIPT_VERSAO, {{{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"VERSAO_ATUAL", chave_instalada().toStdString()}}}});
    cria();

    ASSERT_EQ(web->conta(SCRIPT_VERSAO), 1u);
    const PedidoWeb p = web->ultimo(SCRIPT_VERSAO);
    // One line, these members in this order, no envelope.
    EXPECT_EQ(p.corpo.find('\n'), std::string::npos);
    const nlohmann::ordered_json esperado = {
        {"ID_LIC", 42}, {"ID_UNIDADE_ESTACAO", 7}, {"ID_UNIDADE_DATABASE", 1}, {"OP_FIRST_SYNC", 1}};
    EXPECT_EQ(p.json().dump(), esperado.dump());
    EXPECT_EQ(janela->lbl_msg->text(), "");
    EXPECT_EQ(le_ini("Controls", "FirstSync"), "0");
    verifica_sem_offline();
    EXPECT_FALSE(janela->pn_Signin->isHidden());
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(VersaoInicio, FirstSyncZeroIsSentAsStored) {
    grava_ini("Controls", "FirstSync", "0");
    web->responde_json(SCRIPT_VERSAO, {{{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"VERSAO_ATUAL", chave_instalada().toStdString()}}}});
    cria();
    EXPECT_EQ(web->ultimo(SCRIPT_VERSAO).json()["OP_FIRST_SYNC"], 0);
}

// Any key that is not the installed one counts as out of date: a newer one, an older one, or a
// seven-character one. Off-line mode shows its notice for 8000 ms, moves panel 4's width to panel
// 6, hides and disables both refresh actions, and writes FirstSync as "0".
TEST_F(VersaoInicio, AnyOtherVersionEntersTheOffLineMode) {
    for (const char* outra : {"99000000", "00000001", "1000000"}) {
        // The recorded requests are cleared and FirstSync reset on each pass, so each window's
        // single request and its write are checked on their own.
        web->limpa();
        grava_ini("Controls", "FirstSync", "1");
        web->responde(SCRIPT_VERSAO, 200,
                      std::string(R"({"v":[{"ID_ERRO":0,"DS_ERRO":"","VERSAO_ATUAL":")") + outra + "\"}]}");
        cria();

        EXPECT_EQ(web->conta(SCRIPT_VERSAO), 1u) << outra;
        EXPECT_TRUE(janela->modo_offline()) << outra;
        EXPECT_EQ(janela->lbl_msg->text(),
                  QString::fromUtf8("VERSÃO NÃO ATUALIZADA, ACESSANDO EM MODO OFF-LINE (SOMENTE LEITURA BASE LOCAL)."));
        EXPECT_EQ(janela->Timer1.interval(), 8000);
        EXPECT_TRUE(janela->Timer1.isActive());
        EXPECT_EQ(janela->StatusBar1->largura(4), 0);
        EXPECT_EQ(janela->StatusBar1->largura(6), 180);
        // Panel 6 draws its "MODO OFF-LINE" in red.
        janela->StatusBar1->resize(1400, 24);
        // Panel 6's rectangle is painted into an image, and strongly red pixels are counted there.
        // More than twenty is taken as its text drawn in red.
        const QImage barra = janela->StatusBar1->grab().toImage();
        const QRect r6 = janela->StatusBar1->retangulo(6);
        int vermelhos = 0;
        for (int y = 0; y < barra.height(); ++y)
            for (int x = r6.left(); x <= r6.right() && x < barra.width(); ++x) {
                const QColor c = barra.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++vermelhos;
            }
        EXPECT_GT(vermelhos, 20);
        for (QAction* a : {janela->mnu_stt_refreshar, janela->mnu_log_refreshar}) {
            EXPECT_FALSE(a->isVisible());
            EXPECT_FALSE(a->isEnabled());
        }
        EXPECT_EQ(le_ini("Controls", "FirstSync"), "0");
        // Sign-in goes on as usual.
        EXPECT_FALSE(janela->pn_Signin->isHidden());

        // The notice's timer goes back to its usual interval after it fired.
        janela->Timer1Timer();
        EXPECT_EQ(janela->Timer1.interval(), 4000);
        EXPECT_TRUE(janela->modo_offline());
        // The window is destroyed before the next pass builds a new one against the next version
        // key.
        janela.reset();
    }
}

// The start-up's database test failed: the program is on its way out. The
// main window's creation asks the web service nothing, opens no version
// window, keeps FirstSync, and so ends right after the message.
TEST_F(VersaoInicio, AfterAFailedDatabaseTestNoVersionIsAsked) {
    web->responde(SCRIPT_VERSAO, 200, R"({"v":[{"ID_ERRO":0,"DS_ERRO":"","VERSAO_ATUAL":"99000000"}]})");
    grava_ini("Database", "HostDB", "");
    grava_ini("Database", "PathDB", pasta() + "/falta.fdb");
    grava_ini("Controls", "FirstSync", "1");
    // The station identity is still stored, so the missing request comes from the failed database
    // test and not from a missing identity.
    ASSERT_FALSE(le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO").isEmpty());
    ASSERT_FALSE(dm->DataModuleCreate());
    // The short interval is applied again after the data module's creation here, as SetUp did for
    // the first one.
    dm->tmr_chkweb.setInterval(300);
    ASSERT_TRUE(dm->encerrando());
    cria();

    EXPECT_EQ(web->conta(SCRIPT_VERSAO), 0u);
    EXPECT_FALSE(janela->modo_offline());
    EXPECT_EQ(le_ini("Controls", "FirstSync"), "1");
    // The only message is the missing-database one; no version message or window follows it.
    EXPECT_EQ(mensagens::textos(), QStringList{QString::fromUtf8(MSG_SEM_BASE)});
}

struct CasoErroVersao {
    const char* nome;
    int status;
    const char* corpo;
    const char* mensagem;
};

void PrintTo(const CasoErroVersao& c, std::ostream* os) { *os << c.nome; }

class VersaoInicioErro : public VersaoInicio, public ::testing::WithParamInterface<CasoErroVersao> {};

// For every failed answer, the message line shows the error with the usual 4000 ms timer.
// FirstSync is not written (the read falls back to "1"), off-line mode is not entered, and no
// modal message appears.
TEST_P(VersaoInicioErro, ErrorIsShownOnTheMessageLineAndNothingElseChanges) {
    const CasoErroVersao& c = GetParam();
    web->responde(SCRIPT_VERSAO, c.status, c.corpo);
    cria();

    EXPECT_EQ(web->conta(SCRIPT_VERSAO), 1u);
    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8(c.mensagem));
    EXPECT_EQ(janela->Timer1.interval(), 4000);
    EXPECT_EQ(le_ini("Controls", "FirstSync", "1"), "1");
    verifica_sem_offline();
    EXPECT_TRUE(mensagens::registros().empty());
}

// An empty body or a 404 gives the generic error. A body that is not JSON, or is one level
// shallower than accepted answers, or lacks VERSAO_ATUAL or DS_ERRO, gives the "json inválido"
// variant. A non-zero ID_ERRO shows its DS_ERRO text as it is.
INSTANTIATE_TEST_SUITE_P(
    Respostas, VersaoInicioErro,
    ::testing::Values(
        CasoErroVersao{"vazia", 200, " \n\t ", "Erro ao carregar informações"},
        CasoErroVersao{"sem_servidor_404", 404, "", "Erro ao carregar informações"},
        CasoErroVersao{"json_invalido", 200, "<html>oops</html>", "Erro ao carregar informações (json inválido)"},
        CasoErroVersao{"objeto_raso", 200, R"([{"ID_ERRO":0,"DS_ERRO":"","VERSAO_ATUAL":"01000000"}])",
                       "Erro ao carregar informações (json inválido)"},
        CasoErroVersao{"sem_versao", 200, R"([[{"ID_ERRO":0,"DS_ERRO":""}]])",
                       "Erro ao carregar informações (json inválido)"},
        CasoErroVersao{"sem_ds_erro", 200, R"([[{"ID_ERRO":0,"VERSAO_ATUAL":"01000000"}]])",
                       "Erro ao carregar informações (json inválido)"},
        CasoErroVersao{"id_erro", 500, R"([[{"ID_ERRO":5,"DS_ERRO":"LICENÇA BLOQUEADA"}]])", "LICENÇA BLOQUEADA"}),
    [](const auto& info) { return std::string(info.param.nome); });

// With verNVini set to "0", no request of any kind is made and FirstSync stays unwritten.
TEST_F(VersaoInicio, WithoutTheOptionNothingIsAsked) {
    grava_ini("Preferences", "verNVini", "0");
    cria();
    EXPECT_EQ(web->pedidos().size(), 0u);
    EXPECT_EQ(janela->lbl_msg->text(), "");
    EXPECT_EQ(le_ini("Controls", "FirstSync", "1"), "1");
}

TEST_F(VersaoInicio, FailingProbeSendsNothingAndShowsNothing) {
    {
        // The service URL points at a closed loopback port for as long as the window is being
        // created, so the probe fails. The variable is restored when the block ends.
        VariavelAmbiente sem_conexao("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
        cria();
    }

    // A failed probe means no version request reaches the server, no message, no change to
    // FirstSync and no off-line mode.
    EXPECT_EQ(web->pedidos().size(), 0u);
    EXPECT_EQ(janela->lbl_msg->text(), "");
    EXPECT_EQ(le_ini("Controls", "FirstSync", "1"), "1");
    verifica_sem_offline();
    EXPECT_TRUE(mensagens::registros().empty());
}
