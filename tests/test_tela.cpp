// What the clerk sees on the screen: buttons that stay where they are while
// a message line shows and hides.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "shell/u_dm.h"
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

}  // namespace
