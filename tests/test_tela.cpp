// What the clerk sees on the screen: buttons that stay where they are while
// a message line shows and hides, and the pictures of buttons, menu items
// and windows.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_fprodservsel.h"
#include "sales/u_fselclifor.h"
#include "shell/u_dm.h"
#include "shell/u_fabout.h"
#include "shell/u_fupdatev.h"
#include "shell/u_icones.h"
#include "shell/u_fconfig.h"
#include "shell/u_fmmenu.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_ftrocasenha.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"

void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

// Where each named control stands, in its window's coordinates.
using Posicoes = std::map<std::string, QRect>;

Posicoes posicoes(QWidget* janela, const std::vector<const char*>& nomes) {
    Posicoes p;
    for (const char* n : nomes) {
        auto* w = janela->findChild<QWidget*>(QString::fromLatin1(n));
        if (!w) {
            ADD_FAILURE() << "no control " << n;
            continue;
        }
        p[n] = QRect(w->mapTo(janela, QPoint(0, 0)), w->size());
    }
    return p;
}

struct CasoLinhaMsg {
    const char* nome;
    std::vector<const char*> controles;
    // Builds the window, shows a message as the clerk would cause it, hides
    // it as its timer does.
    std::function<QWidget*()> cria;
    std::function<void(QWidget*)> mostra;
    std::function<void(QWidget*)> esconde;
};

class LinhaMsg : public BaseTeste, public ::testing::WithParamInterface<CasoLinhaMsg> {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'ana@loja.com', "
            "'Ana', 1)");
        estado_app = 2;
        id_usuario_logado = 5;
    }
    void TearDown() override {
        id_usuario_logado = 0;
        BaseTeste::TearDown();
    }
};

TEST_P(LinhaMsg, ShowingAndHidingTheMessageMovesNoButton) {
    const CasoLinhaMsg& c = GetParam();
    std::unique_ptr<QWidget> janela(c.cria());
    janela->show();
    QApplication::processEvents();
    auto* msg = janela->findChild<QLabel*>("lbl_msg");
    ASSERT_NE(msg, nullptr);
    const QSize tamanho = janela->size();
    const Posicoes escondida = posicoes(janela.get(), c.controles);

    c.mostra(janela.get());
    QApplication::processEvents();
    ASSERT_TRUE(msg->isVisible());
    ASSERT_FALSE(msg->text().isEmpty());
    EXPECT_EQ(janela->size(), tamanho);
    EXPECT_EQ(posicoes(janela.get(), c.controles), escondida);

    c.esconde(janela.get());
    QApplication::processEvents();
    ASSERT_FALSE(msg->isVisible());
    EXPECT_EQ(janela->size(), tamanho);
    EXPECT_EQ(posicoes(janela.get(), c.controles), escondida);
}

void clica(QWidget* janela, const char* nome) {
    auto* b = janela->findChild<QAbstractButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    Janelas, LinhaMsg,
    ::testing::Values(
        CasoLinhaMsg{"Configuracao",
                     {"btn_Ok", "btn_Aplicar", "btn_close", "btn_Ajuda"},
                     [] {
                         auto* w = new TfConfig(nullptr);
                         w->carrega_dados();
                         return w;
                     },
                     [](QWidget* w) { clica(w, "btn_Ajuda"); },
                     [](QWidget* w) { static_cast<TfConfig*>(w)->Timer1Timer(); }},
        CasoLinhaMsg{"JanelaPrincipal",
                     {"btn_ajuda", "ToolBar4", "btn_Acessar", "btn_recuperarsenha"},
                     [] {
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
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 0) return true;
    return false;
}

QImage imagem_de(const QIcon& i, int lado) {
    return i.pixmap(lado, lado).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The control's picture is drawn and is the picture of index `indice`.
void confere_imagem(const QIcon& icone, int indice, const std::string& onde, int lado = 16) {
    SCOPED_TRACE(onde + " image " + std::to_string(indice));
    const QImage esperada = imagem_de(lado == 16 ? icone_geral_16(indice) : icone_geral_32(indice), lado);
    ASSERT_TRUE(tem_desenho(esperada)) << "the picture list has no drawing";
    const QImage vista = imagem_de(icone, lado);
    EXPECT_TRUE(tem_desenho(vista));
    EXPECT_EQ(vista, esperada);
}

struct Figura {
    const char* controle;  // a button, a tool button, a menu item or a label showing a picture
    int indice;
    int lado = 16;
};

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
            confere_imagem(QIcon(l->pixmap()), f.indice, onde, f.lado);
        } else {
            ADD_FAILURE() << "no control " << onde;
        }
    }
}

class Figuras : public BaseTeste {
protected:
    void TearDown() override {
        id_usuario_logado = 0;
        BaseTeste::TearDown();
    }
};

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

TEST_F(Figuras, WindowsOpenedFromTheMainWindowCarryTheirIcons) {
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'ana@loja.com', 'Ana', 1)");
    TfMMenu j;
    std::map<std::string, int> vistas;
    auto espera = [&](int indice) {
        mensagens::fila_modal([&, indice](QDialog* d) {
            const std::string classe = d->metaObject()->className();
            confere_imagem(d->windowIcon(), indice, classe);
            vistas[classe] = indice;
            return int(QDialog::Rejected);
        });
    };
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

}  // namespace
