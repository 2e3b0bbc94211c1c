// Sign-in and sign-out on the main window against the local users and the
// loopback web service, the e-mail completion, and the password hashes that
// USUARIO.DS_SENHA holds.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "platform/u_dispositivo.h"
#include "shell/u_fmmenu.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "shell/u_transacoes.h"
#include "support/rede_loopback.h"
#include "support/servidor_web.h"
#include "support/teclado.h"

// ------------------------------------------------------------ password hashes

TEST(SenhaHash, FormatIsSaltedPbkdf2AndEachHashHasItsOwnSalt) {
    const QString a = gera_hash_senha("segredo");
    const QString b = gera_hash_senha("segredo");
    const QRegularExpression forma("^pbkdf2-sha256\\$120000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$");
    EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(forma.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    EXPECT_NE(a.section('$', 2, 2), b.section('$', 2, 2));
    EXPECT_TRUE(eh_hash_senha(a));
    EXPECT_TRUE(confere_senha("segredo", a));
    EXPECT_TRUE(confere_senha("segredo", b));
}

TEST(SenhaHash, OnlyTheExactPasswordMatches) {
    const QString h = gera_hash_senha("Senha 1");
    for (const char* outra : {"senha 1", "Senha 1 ", " Senha 1", "Senha", "", "Senha 12"})
        EXPECT_FALSE(confere_senha(QString::fromUtf8(outra), h)) << outra;
    EXPECT_TRUE(confere_senha("Senha 1", h));
}

TEST(SenhaHash, KnownVectorDecodesTheSaltAndHashesUtf8) {
    // Derived independently: PBKDF2-HMAC-SHA256 over the UTF-8 bytes, with
    // the salt bytes 00..0f that the hex text stands for.
    const QString sal = "000102030405060708090a0b0c0d0e0f";
    const QString armazenado = "pbkdf2-sha256$120000$" + sal +
                               "$29e39ebee9fe9a03cb819c52647a4f5678d25571a551b95081b2a66b55f3ef7c";
    EXPECT_TRUE(eh_hash_senha(armazenado));
    EXPECT_TRUE(confere_senha(QString::fromUtf8("Çafé 1"), armazenado));
    EXPECT_FALSE(confere_senha(QString::fromUtf8("Cafe 1"), armazenado));
    // The iteration count is read from the text itself.
    EXPECT_TRUE(confere_senha("segredo", "pbkdf2-sha256$1000$" + sal +
                                             "$49607f34e9468d1630b4d45d6224921e9b00c95b5ec266d12446a232132d3727"));
}

TEST(SenhaHash, TextsThatAreNotHashesNeverMatch) {
    const QString sal(32, '0');
    const QString chave(64, 'a');
    for (const QString& t : {QString("segredo"), QString(""), "pbkdf2-sha256$120000$" + sal,
                             "pbkdf2-sha256$120000$" + sal.toUpper().replace('0', 'A') + "$" + chave,
                             "pbkdf2-sha256$120000$" + sal + "$" + chave.toUpper(),
                             "pbkdf2-sha256$120000$" + sal.left(30) + "$" + chave,
                             "pbkdf2-sha256$0$" + sal + "$" + chave, "pbkdf2-sha1$120000$" + sal + "$" + chave,
                             "pbkdf2-sha256$12x000$" + sal + "$" + chave}) {
        EXPECT_FALSE(eh_hash_senha(t)) << t.toStdString();
        EXPECT_FALSE(confere_senha(t, t)) << t.toStdString();
    }
}

// ------------------------------------------------------------ sign-in

namespace {

void grava_usuario(int id, const QString& email, const QString& ds_senha, int op_status = 1) {
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        q.prepare("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
                  "VALUES (:ID, :EMAIL, :NOME, :SENHA, :ST)");
        q.bindValue(":ID", id);
        q.bindValue(":EMAIL", email);
        q.bindValue(":NOME", "Usuario " + QString::number(id));
        q.bindValue(":SENHA", ds_senha);
        q.bindValue(":ST", op_status);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    dm->desconectaire();
}

std::string json_texto(const nlohmann::ordered_json& j) { return j.dump(); }

}  // namespace

class Login : public BaseWebTeste {
protected:
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        define_identidade(42, "KEY-UNI", 7, "KEY-EST");
        grava_usuario(10, "ana@loja.com", gera_hash_senha("certa"));
        grava_usuario(11, "bia@loja.com", gera_hash_senha("certa"), 0);
        janela = std::make_unique<TfMMenu>();
    }
    void TearDown() override {
        janela.reset();
        BaseWebTeste::TearDown();
    }

    void entra(const QString& email, const QString& senha) {
        janela->ed_DS_EMAIL->setText(email);
        janela->ed_DS_SENHA->setText(senha);
        janela->btn_AcessarClick();
    }
    QString senha_gravada(int id) {
        return valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = " + QString::number(id)).toString();
    }
    QString msg() const { return janela->lbl_msg->text(); }
    bool tela_signin() const { return !janela->pn_Signin->isHidden() && janela->pnTIFull->isHidden(); }

    std::unique_ptr<TfMMenu> janela;
};

struct CasoRecusa {
    const char* nome;
    const char* email;
    const char* senha;
    std::optional<RespostaScript> resposta;  // the web service's answer, when asked
    const char* mensagem;
    size_t pedidos;                          // requests that reach getPassUsr.php
};

void PrintTo(const CasoRecusa& c, std::ostream* os) { *os << c.nome; }

class LoginRecusado : public Login, public ::testing::WithParamInterface<CasoRecusa> {};

// Texts no stored e-mail can be: longer than the column, or with a character
// the database's character set lacks.
const std::string EMAIL_LONGO = std::string(151, 'a') + "@loja.com";

TEST_P(LoginRecusado, ShowsItsMessageAndStaysSignedOut) {
    const CasoRecusa& c = GetParam();
    if (c.resposta) web->responde("getPassUsr.php", *c.resposta);
    const QString antes = senha_gravada(10);

    entra(QString::fromUtf8(c.email), QString::fromUtf8(c.senha));

    EXPECT_EQ(msg(), QString::fromUtf8(c.mensagem));
    EXPECT_FALSE(janela->lbl_msg->isHidden());
    EXPECT_EQ(janela->lbl_msg->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(janela->Timer1.isActive());
    EXPECT_EQ(estado_app, 1);
    EXPECT_EQ(id_usuario_logado, 0);
    EXPECT_TRUE(tela_signin());
    EXPECT_EQ(janela->ed_DS_EMAIL->text(), QString::fromUtf8(c.email));
    EXPECT_EQ(janela->ed_DS_SENHA->text(), QString::fromUtf8(c.senha));
    EXPECT_EQ(web->conta("getPassUsr.php"), c.pedidos);
    EXPECT_EQ(senha_gravada(10), antes);
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(dm->conectado());
}

INSTANTIATE_TEST_SUITE_P(
    Mensagens, LoginRecusado,
    ::testing::Values(
        CasoRecusa{"email_vazio", "  ", "certa", std::nullopt, "INFORME EMAIL E SENHA", 0},
        CasoRecusa{"senha_em_branco", "ana@loja.com", "   ", std::nullopt, "INFORME EMAIL E SENHA", 0},
        CasoRecusa{"email_desconhecido", "zeca@loja.com", "certa", std::nullopt, "EMAIL NÃO CADASTRADO", 0},
        CasoRecusa{"email_com_outra_caixa", "ANA@loja.com", "certa", std::nullopt, "EMAIL NÃO CADASTRADO", 0},
        CasoRecusa{"usuario_inativo", "bia@loja.com", "certa", std::nullopt, "USUÁRIO INATIVO", 0},
        CasoRecusa{"email_maior_que_a_coluna", EMAIL_LONGO.c_str(), "certa", std::nullopt, "EMAIL NÃO CADASTRADO", 0},
        CasoRecusa{"email_fora_do_conjunto", "łukasz@loja.com", "certa", std::nullopt, "EMAIL NÃO CADASTRADO", 0},
        CasoRecusa{"web_sem_resposta", "ana@loja.com", "errada", RespostaScript{200, " \r\n ", "text/plain"},
                   "ERRO (API WEB)", 1},
        CasoRecusa{"web_desconhece_usuario", "ana@loja.com", "errada",
                   RespostaScript{200, R"([{"ID_ERRO":2,"DS_ERRO":"USUARIO NAO ENCONTRADO"}])"}, "SENHA INCORRETA", 1},
        CasoRecusa{"web_com_outra_senha", "ana@loja.com", "errada",
                   RespostaScript{200, R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":"outra"}])"}, "SENHA INCORRETA", 1},
        CasoRecusa{"web_compara_caixa", "ana@loja.com", "Errada",
                   RespostaScript{200, R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":"errada"}])"}, "SENHA INCORRETA", 1}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Login, LocalMatchSignsInWithoutAnyWebRequest) {
    entra("  ana@loja.com ", "certa");

    EXPECT_EQ(msg(), "");
    EXPECT_EQ(estado_app, 2);
    EXPECT_EQ(id_usuario_logado, 10);
    EXPECT_EQ(web->conta("getPassUsr.php"), 0u);
    EXPECT_TRUE(janela->pn_Signin->isHidden());
    EXPECT_FALSE(janela->pnTIFull->isHidden());
    EXPECT_EQ(janela->pn_menus->currentWidget(), janela->mnu_logado);
    EXPECT_EQ(janela->StatusBar1->texto(3), "ana@loja.com");
    EXPECT_FALSE(dm->conectado());
}

TEST_F(Login, WebMatchStoresTheNewPasswordAsAHashAndSignsIn) {
    grava_usuario(12, "Caio@Loja.com", gera_hash_senha("antiga"));
    web->responde("getPassUsr.php", 200, R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":"nova"}])");

    // Typed with blanks: the local comparison takes them as typed, the web
    // comparison trimmed.
    entra("Caio@Loja.com", " nova ");

    EXPECT_EQ(msg(), "");
    EXPECT_EQ(estado_app, 2);
    EXPECT_EQ(id_usuario_logado, 12);
    ASSERT_EQ(web->conta("getPassUsr.php"), 1u);
    const PedidoWeb p = web->ultimo("getPassUsr.php");
    const nlohmann::ordered_json esperado = {{"ID_UNIDADE", 42},
                                             {"CD_KEY_UNIDADE", "KEY-UNI"},
                                             {"ID_UNIDADE_ESTACAO", 7},
                                             {"CD_KEY_UNIDADE_ESTACAO", "KEY-EST"},
                                             {"ID_ESTACAO", id_dispositivo().toStdString()},
                                             {"DS_EMAIL", "caio@loja.com"}};
    EXPECT_EQ(json_texto(p.json()), json_texto(esperado));

    const QString gravada = senha_gravada(12);
    EXPECT_TRUE(eh_hash_senha(gravada)) << gravada.toStdString();
    EXPECT_NE(gravada, "nova");
    EXPECT_FALSE(gravada.contains("nova"));
    EXPECT_TRUE(confere_senha("nova", gravada));

    // The local copy is current now: the next sign-in asks nobody.
    janela->mnu_file_logoutClick();
    entra("Caio@Loja.com", "nova");
    EXPECT_EQ(id_usuario_logado, 12);
    EXPECT_EQ(web->conta("getPassUsr.php"), 1u);
}

TEST_F(Login, ClearPasswordFromAnOlderDatabaseIsAcceptedOnceAndReplacedByItsHash) {
    grava_usuario(13, "dora@loja.com", "abc123");

    entra("dora@loja.com", "abc123");

    EXPECT_EQ(id_usuario_logado, 13);
    EXPECT_EQ(web->conta("getPassUsr.php"), 0u);
    const QString gravada = senha_gravada(13);
    EXPECT_TRUE(eh_hash_senha(gravada)) << gravada.toStdString();
    EXPECT_TRUE(confere_senha("abc123", gravada));

    janela->mnu_file_logoutClick();
    entra("dora@loja.com", "abc123");
    EXPECT_EQ(id_usuario_logado, 13);
    EXPECT_EQ(senha_gravada(13), gravada);
}

TEST_F(Login, ClearPasswordThatDiffersAsksTheWebService) {
    grava_usuario(14, "edu@loja.com", "abc123");
    web->responde("getPassUsr.php", 200, R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":"xyz"}])");

    entra("edu@loja.com", "ABC123");

    EXPECT_EQ(msg(), "SENHA INCORRETA");
    EXPECT_EQ(web->conta("getPassUsr.php"), 1u);
    EXPECT_EQ(senha_gravada(14), "abc123");
}

TEST_F(Login, UnreadableWebAnswerEndsTheAttemptInAnErrorBox) {
    for (const char* corpo : {"<html>erro</html>", R"([{"ID_ERRO":0,"DS_ERRO":""}])", R"([{"ID_ERRO":1}])"}) {
        mensagens::limpa_registros();
        web->responde("getPassUsr.php", 500, corpo);
        entra("ana@loja.com", "errada");
        ASSERT_EQ(mensagens::registros().size(), 1u) << corpo;
        EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro) << corpo;
        EXPECT_EQ(estado_app, 1);
        EXPECT_EQ(id_usuario_logado, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(dm->conectado());
    }
}

TEST_F(Login, EnterInEitherFieldSignsInAndEscDoesNothing) {
    auto tecla = [](QWidget* w, int k) {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
        return ev.isAccepted();
    };
    janela->ed_DS_EMAIL->setText("ana@loja.com");
    janela->ed_DS_SENHA->setText("certa");
    janela->mostra_msg("velha");

    tecla(janela->ed_DS_EMAIL, Qt::Key_Escape);
    EXPECT_EQ(estado_app, 1);
    EXPECT_EQ(msg(), "");
    EXPECT_EQ(janela->ed_DS_EMAIL->text(), "ana@loja.com");

    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    EXPECT_EQ(estado_app, 2);
    EXPECT_EQ(id_usuario_logado, 10);

    janela->mnu_file_logoutClick();
    janela->ed_DS_EMAIL->setText("ana@loja.com");
    janela->ed_DS_SENHA->setText("certa");
    tecla(janela->ed_DS_EMAIL, Qt::Key_Enter);
    EXPECT_EQ(estado_app, 2);
}

TEST_F(Login, OnlyKeysThatTypeACharacterClearTheMessage) {
    auto tecla = [](QWidget* w, int k, const QString& texto, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent ev(QEvent::KeyPress, k, m, texto);
        QApplication::sendEvent(w, &ev);
    };
    for (QLineEdit* ed : {janela->ed_DS_EMAIL, janela->ed_DS_SENHA}) {
        janela->mostra_msg("SENHA INCORRETA");
        tecla(ed, Qt::Key_Shift, QString(), Qt::ShiftModifier);
        tecla(ed, Qt::Key_Left, QString());
        tecla(ed, Qt::Key_F6, QString());
        EXPECT_EQ(msg(), "SENHA INCORRETA") << ed->objectName().toStdString();
        tecla(ed, Qt::Key_X, "x");
        EXPECT_EQ(msg(), "") << ed->objectName().toStdString();
        janela->mostra_msg("SENHA INCORRETA");
        tecla(ed, Qt::Key_Backspace, "\b");
        EXPECT_EQ(msg(), "") << ed->objectName().toStdString();
    }
    EXPECT_EQ(estado_app, 1);
}

TEST_F(Login, SignOutReturnsToAnEmptySignInScreen) {
    entra("ana@loja.com", "certa");
    ASSERT_EQ(estado_app, 2);

    janela->mnu_file_logoutClick();

    EXPECT_EQ(estado_app, 1);
    EXPECT_EQ(id_usuario_logado, 0);
    EXPECT_TRUE(tela_signin());
    EXPECT_EQ(janela->pn_menus->currentWidget(), janela->mnu_start);
    EXPECT_EQ(janela->ed_DS_EMAIL->text(), "");
    EXPECT_EQ(janela->ed_DS_SENHA->text(), "");
    EXPECT_EQ(janela->StatusBar1->texto(3), "");
    EXPECT_TRUE(janela->tmr_focaire.isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ------------------------------------------------------------ one e-mail, several users

// The web service deactivates a clerk and registers her again under a new
// id with the same e-mail, or removes the old user (a removal never reaches
// the station): the station holds two users of one e-mail. The web service
// answers for its current user of the e-mail, whose password is "nova".
struct UsuarioDoEmail {
    int id;
    int op_status;
    const char* senha;  // the password whose hash the row holds
};

struct CasoEmailRepetido {
    const char* nome;
    UsuarioDoEmail antigo;  // user 11, stored first
    UsuarioDoEmail novo;    // user 15
    const char* digitada;
    const char* web;        // DS_PASSWORD of the web's answer
    int id;                 // who signs in; 0: nobody
    const char* mensagem;
    size_t pedidos;         // requests that reach getPassUsr.php
    const char* senha_11;   // the passwords the rows hold afterwards
    const char* senha_15;
};

void PrintTo(const CasoEmailRepetido& c, std::ostream* os) { *os << c.nome; }

class EmailRepetido : public BaseWebTeste, public ::testing::WithParamInterface<CasoEmailRepetido> {
protected:
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        define_identidade(42, "KEY-UNI", 7, "KEY-EST");
        janela = std::make_unique<TfMMenu>();
        teclado::ativa(janela.get());
    }
    void TearDown() override {
        janela.reset();
        BaseWebTeste::TearDown();
    }
    void grava(const UsuarioDoEmail& u) {
        grava_usuario(u.id, "clara@loja.com", gera_hash_senha(QString::fromUtf8(u.senha)), u.op_status);
    }
    QString senha_gravada(int id) {
        return valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = " + QString::number(id)).toString();
    }
    std::unique_ptr<TfMMenu> janela;
};

TEST_P(EmailRepetido, TheActiveUserWhosePasswordMatchesSignsIn) {
    const CasoEmailRepetido& c = GetParam();
    grava(c.antigo);
    grava(c.novo);
    web->responde("getPassUsr.php", 200,
                  std::string(R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":")") + c.web + R"("}])");

    // The completion offers the address once, whoever holds it.
    janela->ed_DS_EMAIL->setFocus();
    teclado::digita(janela->ed_DS_EMAIL, "cla");
    EXPECT_EQ(janela->ed_DS_EMAIL->text(), "clara@loja.com");
    EXPECT_EQ(janela->ed_DS_EMAIL->selectedText(), "ra@loja.com");
    teclado::tecla(janela->ed_DS_EMAIL, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), janela->ed_DS_SENHA);
    teclado::digita(janela->ed_DS_SENHA, QString::fromUtf8(c.digitada));
    teclado::tecla(janela->ed_DS_SENHA, Qt::Key_Return);

    for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
    EXPECT_EQ(janela->lbl_msg->text().toStdString(), c.mensagem);
    EXPECT_EQ(id_usuario_logado, c.id);
    EXPECT_EQ(estado_app, c.id ? 2 : 1);
    EXPECT_EQ(janela->StatusBar1->texto(3).toStdString(), c.id ? "clara@loja.com" : "");
    EXPECT_EQ(web->conta("getPassUsr.php"), c.pedidos);
    EXPECT_TRUE(confere_senha(QString::fromUtf8(c.senha_11), senha_gravada(11)));
    EXPECT_TRUE(confere_senha(QString::fromUtf8(c.senha_15), senha_gravada(15)));
    EXPECT_FALSE(dm->conectado());
}

INSTANTIATE_TEST_SUITE_P(
    Login, EmailRepetido,
    ::testing::Values(
        // Deactivated and registered again.
        CasoEmailRepetido{"ReativadaComOutroId", {11, 0, "velha"}, {15, 1, "nova"}, "nova", "nova", 15, "", 0,
                          "velha", "nova"},
        CasoEmailRepetido{"ReativadaComSenhaLocalAntiga", {11, 0, "velha"}, {15, 1, "antiga"}, "nova", "nova", 15, "",
                          1, "velha", "nova"},
        CasoEmailRepetido{"ReativadaSenhaRecusada", {11, 0, "velha"}, {15, 1, "antiga"}, "outra", "nova", 0,
                          "SENHA INCORRETA", 1, "velha", "antiga"},
        CasoEmailRepetido{"ReativadaComASenhaDaInativa", {11, 0, "velha"}, {15, 1, "nova"}, "velha", "nova", 0,
                          "SENHA INCORRETA", 1, "velha", "nova"},
        // Removed on the web, still active on the station.
        CasoEmailRepetido{"RemovidaNaWeb", {11, 1, "velha"}, {15, 1, "nova"}, "nova", "nova", 15, "", 0, "velha",
                          "nova"},
        CasoEmailRepetido{"RemovidaNaWebSenhaLocalAntiga", {11, 1, "velha"}, {15, 1, "antiga"}, "nova", "nova", 15,
                          "", 1, "velha", "nova"},
        CasoEmailRepetido{"RemovidaNaWebComASenhaDela", {11, 1, "velha"}, {15, 1, "nova"}, "velha", "nova", 11, "", 0,
                          "velha", "nova"},
        CasoEmailRepetido{"MesmaSenhaNosDois", {11, 1, "nova"}, {15, 1, "nova"}, "nova", "nova", 15, "", 0, "nova",
                          "nova"},
        // Both inactive: nobody, and the web is not asked.
        CasoEmailRepetido{"AmbasInativas", {11, 0, "nova"}, {15, 0, "nova"}, "nova", "nova", 0, "USUÁRIO INATIVO",
                          0, "nova", "nova"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The forgot-password window, opened from the sign-in screen with Alt+H,
// sends the request for the address the station holds twice.
TEST_F(EmailRepetido, TheForgotPasswordWindowWorksForTheActiveUser) {
    struct Caso {
        const char* nome;
        int status_11;
    } casos[] = {{"deactivated and registered again", 0}, {"removed on the web", 1}};
    const char* const script = "/sendMailRedPassFromDesk.php";
    grava({11, 0, "velha"});
    grava({15, 1, "nova"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("UPDATE USUARIO SET OP_STATUS = " + QString::number(c.status_11) + " WHERE ID_USUARIO_UNIDADE = 11");
        web->responde_json(script, nlohmann::ordered_json::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}}}));
        const size_t antes = web->conta(script);
        mensagens::limpa_registros();
        janela->ed_DS_EMAIL->clear();
        janela->ed_DS_EMAIL->setFocus();
        teclado::digita(janela->ed_DS_EMAIL, "Clara@loja.com");
        bool aviso = false;
        QString linha_msg = "-";
        mensagens::fila_modal([&](QDialog* d) {
            auto* r = qobject_cast<TfRecuperarSenha*>(d);
            if (!r) return 0;
            EXPECT_EQ(r->ed_DS_EMAIL->text(), "clara@loja.com");
            teclado::ativa(r);
            r->ed_DS_EMAIL->setFocus();
            teclado::tecla(r->ed_DS_EMAIL, Qt::Key_Return);
            aviso = !r->Panel2->isHidden() && r->Panel1->isHidden();
            linha_msg = r->lbl_msg->text();
            teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : r, Qt::Key_Escape);
            return r->result();
        });
        teclado::tecla(janela->ed_DS_EMAIL, Qt::Key_H, Qt::AltModifier);
        for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
        EXPECT_TRUE(aviso);
        EXPECT_EQ(linha_msg.toStdString(), "");
        ASSERT_EQ(web->conta(script), antes + 1);
        EXPECT_EQ(web->ultimo(script).json()["DS_EMAIL"], "clara@loja.com");
    }
}

// ------------------------------------------------------------ accelerators

TEST_F(Login, AcceleratorsOfTheMainWindowDoWhatTheyName) {
    auto foco = [this]() -> QWidget* {
        QWidget* w = QApplication::focusWidget();
        return w ? w : janela.get();
    };
    QStringList janelas;
    auto registra_janela = [&janelas](QDialog* d) {
        janelas << d->objectName();
        return int(QDialog::Rejected);
    };
    teclado::ativa(janela.get());
    janela->ed_DS_EMAIL->setFocus();

    // Signed out: Alt+H opens the password recovery.
    mensagens::fila_modal(registra_janela);
    teclado::tecla(foco(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(janelas, QStringList{"fRecuperarSenha"});

    // Alt+A signs in, whichever field has the focus.
    teclado::digita(janela->ed_DS_EMAIL, "ana@loja.com");
    janela->ed_DS_SENHA->setFocus();
    teclado::digita(janela->ed_DS_SENHA, "certa");
    teclado::tecla(foco(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(teclado::espera([] { return estado_app == 2; }));
    EXPECT_EQ(id_usuario_logado, 10);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Signed in, Alt+A opens the "&Arquivo" menu.
    teclado::tecla(foco(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(teclado::espera([] { return QApplication::activePopupWidget() != nullptr; }));
    if (QWidget* p = QApplication::activePopupWidget()) {
        EXPECT_EQ(p->objectName(), "mnu_log_arquivo");
        p->close();
    }

    // F6 starts a delivery sale with the customer search.
    janelas.clear();
    mensagens::fila_modal(registra_janela);
    teclado::tecla(foco(), Qt::Key_F6);
    EXPECT_EQ(janelas, QStringList{"fSelCliFor"});
    // F7 a pick-up sale.
    janelas.clear();
    QString titulo;
    mensagens::fila_modal([&](QDialog* d) {
        titulo = d->windowTitle();
        return registra_janela(d);
    });
    teclado::tecla(foco(), Qt::Key_F7);
    EXPECT_EQ(janelas, QStringList{"fSelCliFor"});
    EXPECT_EQ(titulo, "NOVA VENDA (RETIRADA) - DEFINIR CLIENTE");

    // Ctrl+L signs out.
    teclado::tecla(foco(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(estado_app, 1);
    EXPECT_TRUE(tela_signin());
}

// ------------------------------------------------------------ e-mail completion

class CompletaEmail : public Login {
protected:
    void SetUp() override {
        Login::SetUp();
        if (HasFatalFailure()) return;
        grava_usuario(20, "anabela@loja.com", "x");
        grava_usuario(21, "o'neil@loja.com", "x");
        grava_usuario(22, "ana_paula@loja.com", "x");
        grava_usuario(23, "caixa@demo.com.br", gera_hash_senha("demo1234"));
        grava_usuario(24, "Ze.Souza@Loja.com", gera_hash_senha("Zz9"));
        teclado::ativa(janela.get());
        ed()->setFocus();
    }
    QLineEdit* ed() const { return janela->ed_DS_EMAIL; }
    // Empties the field and types the text key by key.
    void digita(const QString& texto) {
        ed()->clear();
        teclado::digita(ed(), texto);
    }
    // Text, selected text and caret of the field, in one line for messages.
    std::string estado() const {
        return (ed()->text() + " | sel=" + ed()->selectedText() + " | caret=" +
                QString::number(ed()->cursorPosition()))
            .toStdString();
    }
};

TEST_F(CompletaEmail, PrefixIsCompletedWithTheFirstEmailAndTheTailSelected) {
    digita("an");
    EXPECT_EQ(ed()->text(), "ana@loja.com");
    EXPECT_EQ(ed()->selectionStart(), 2);
    EXPECT_EQ(ed()->selectedText(), "a@loja.com");

    teclado::digita(ed(), "ab");
    EXPECT_EQ(ed()->text(), "anabela@loja.com");
    EXPECT_EQ(ed()->selectedText(), "ela@loja.com");
    EXPECT_FALSE(dm->conectado());
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(CompletaEmail, TypingTheWholeAddressKeyByKeySignsIn) {
    struct Caso {
        const char* email;
        const char* senha;
        int id;
    };
    for (const Caso& c : {Caso{"caixa@demo.com.br", "demo1234", 23}, Caso{"Ze.Souza@Loja.com", "Zz9", 24}}) {
        SCOPED_TRACE(c.email);
        const QString email = QString::fromUtf8(c.email);
        ed()->clear();
        // After every key, Shift's release included, the field holds what was
        // typed followed by the rest of the address, that rest selected.
        for (int i = 0; i < email.size(); ++i) {
            teclado::digita(ed(), email.mid(i, 1));
            ASSERT_EQ(ed()->text(), email) << i << ": " << estado();
            ASSERT_EQ(ed()->selectedText(), email.mid(i + 1)) << i << ": " << estado();
        }
        EXPECT_EQ(ed()->cursorPosition(), email.size());
        janela->ed_DS_SENHA->setFocus();
        teclado::digita(janela->ed_DS_SENHA, QString::fromUtf8(c.senha));
        teclado::tecla(janela->ed_DS_SENHA, Qt::Key_Return);
        EXPECT_EQ(msg(), "");
        EXPECT_EQ(estado_app, 2);
        EXPECT_EQ(id_usuario_logado, c.id);
        janela->mnu_file_logoutClick();
        ed()->setFocus();
    }
}

TEST_F(CompletaEmail, ReleasesOfModifierAndNavigationKeysChangeNothing) {
    digita("caixa");
    ASSERT_EQ(ed()->text(), "caixa@demo.com.br");
    // The clerk lets Shift go before the "2" of "@".
    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_Shift, QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_At, QStringLiteral("@"), Qt::ShiftModifier);
    EXPECT_EQ(ed()->text(), "caixa@") << estado();
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_Shift, QString(), Qt::ShiftModifier);
    EXPECT_EQ(ed()->text(), "caixa@") << estado();
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_2, QStringLiteral("2"), Qt::NoModifier);
    EXPECT_EQ(ed()->text(), "caixa@demo.com.br") << estado();
    EXPECT_EQ(ed()->selectedText(), "demo.com.br");

    // Releases of keys pressed elsewhere (or held over from before) leave
    // text and selection as they are.
    for (Qt::Key k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta, Qt::Key_Left,
                      Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Tab, Qt::Key_D,
                      Qt::Key_Backspace}) {
        QTest::sendKeyEvent(QTest::Release, ed(), k, teclado::texto_da_tecla(k, Qt::NoModifier), Qt::NoModifier);
        EXPECT_EQ(ed()->text(), "caixa@demo.com.br") << k;
        EXPECT_EQ(ed()->selectedText(), "demo.com.br") << k;
    }
    // Typing on replaces the completed tail.
    teclado::digita(ed(), "demo.com.br");
    EXPECT_EQ(ed()->text(), "caixa@demo.com.br") << estado();
    EXPECT_EQ(ed()->selectedText(), "");
}

TEST_F(CompletaEmail, HomeThenALetterTypesAtTheStart) {
    digita("an");
    ASSERT_EQ(ed()->text(), "ana@loja.com");
    teclado::tecla(ed(), Qt::Key_Home);
    EXPECT_EQ(ed()->text(), "ana@loja.com");
    EXPECT_EQ(ed()->cursorPosition(), 0);
    EXPECT_FALSE(ed()->hasSelectedText());
    teclado::digita(ed(), "x");
    EXPECT_EQ(ed()->text(), "xana@loja.com") << estado();
    EXPECT_EQ(ed()->cursorPosition(), 1);
    EXPECT_FALSE(ed()->hasSelectedText());
    // Shift+End selects to the end; its releases do not complete.
    teclado::tecla(ed(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(ed()->selectedText(), "ana@loja.com");
    EXPECT_EQ(ed()->text(), "xana@loja.com");
}

TEST_F(CompletaEmail, BackspaceAndDeleteShorten) {
    digita("an");
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "an") << estado();
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "a") << estado();
    EXPECT_FALSE(ed()->hasSelectedText());

    // In the middle of a completed address.
    digita("anab");
    ASSERT_EQ(ed()->text(), "anabela@loja.com");
    teclado::tecla(ed(), Qt::Key_End);
    for (int i = 0; i < 4; ++i) teclado::tecla(ed(), Qt::Key_Left);
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "anabela@loj.com") << estado();
    EXPECT_EQ(ed()->cursorPosition(), 11);
    teclado::tecla(ed(), Qt::Key_Delete);
    EXPECT_EQ(ed()->text(), "anabela@lojcom") << estado();
    EXPECT_EQ(ed()->cursorPosition(), 11);

    // With the completed tail selected, Delete removes it and nothing comes back.
    digita("o");
    ASSERT_EQ(ed()->text(), "o'neil@loja.com");
    teclado::tecla(ed(), Qt::Key_Delete);
    EXPECT_EQ(ed()->text(), "o") << estado();
    EXPECT_FALSE(dm->conectado());
}

TEST_F(CompletaEmail, AnAddressNoUserHasStaysAsTyped) {
    digita("zeca@loja.com");
    EXPECT_EQ(ed()->text(), "zeca@loja.com");
    EXPECT_FALSE(ed()->hasSelectedText());
    EXPECT_EQ(ed()->cursorPosition(), 13);
    // A prefix that matched first is left behind once a key makes it unknown.
    digita("anx");
    EXPECT_EQ(ed()->text(), "anx") << estado();
    EXPECT_FALSE(ed()->hasSelectedText());
    janela->ed_DS_SENHA->setText("certa");
    digita("zeca@loja.com");
    teclado::tecla(ed(), Qt::Key_Return);
    EXPECT_EQ(msg(), QString::fromUtf8("EMAIL NÃO CADASTRADO"));
    EXPECT_EQ(estado_app, 1);
}

TEST_F(CompletaEmail, TypedTextIsMatchedLiterally) {
    digita("o'");
    EXPECT_EQ(ed()->text(), "o'neil@loja.com");
    EXPECT_TRUE(mensagens::registros().empty());

    // "_" and "%" are characters of the address, not wildcards.
    digita("ana_");
    EXPECT_EQ(ed()->text(), "ana_paula@loja.com");
    digita("a%");
    EXPECT_EQ(ed()->text(), "a%");
    digita("x' OR '1'='1");
    EXPECT_EQ(ed()->text(), "x' OR '1'='1");
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(CompletaEmail, TextNoStoredEmailCanBeIsLeftAloneWithoutAnError) {
    for (const QString& t : {QString(151, 'a'), QString::fromUtf8("łukasz"), QString::fromUtf8("ana\xF0\x9F\x98\x80"),
                             QString::fromUtf8("ana€")}) {
        digita(t);
        EXPECT_EQ(ed()->text(), t);
        EXPECT_TRUE(mensagens::registros().empty()) << mensagens::textos().join('|').toStdString();
        mensagens::limpa_registros();
    }
    EXPECT_FALSE(dm->conectado());
}

TEST_F(CompletaEmail, NoMatchAndErasingLeaveTheTextAlone) {
    digita("zz");
    EXPECT_EQ(ed()->text(), "zz");
    teclado::tecla(ed(), Qt::Key_Backspace);
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "");
    // After Backspace removed the completed tail the clerk can go on erasing.
    digita("an");
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "an");
    teclado::tecla(ed(), Qt::Key_Backspace);
    EXPECT_EQ(ed()->text(), "a");
}

// ------------------------------------------------------------ completion with a server that does not answer

namespace {

// What the clerk does after the read that failed, before the completion
// reads the database again.
enum class Retomada { sai_do_campo, tenta_entrar, passa_o_tempo };

struct CasoRetomada {
    const char* nome;
    Retomada retomada;
};
void PrintTo(const CasoRetomada& c, std::ostream* os) { *os << c.nome; }

}  // namespace

class CompletaEmailSemServidor : public CompletaEmail {
protected:
    // The server's machine goes off while the sign-in screen is up.
    void desliga_servidor() {
        desligado_ = std::make_unique<OuvinteLoopback>(OuvinteLoopback::Modo::lotado);
        ASSERT_GT(desligado_->porta(), 0);
        dm->configura_conexao(QStringLiteral("127.0.0.1/%1").arg(desligado_->porta()), caminho_db(), "");
    }
    void liga_servidor() { dm->configura_conexao("", caminho_db(), ""); }
    // The one error box the clerk met: the server out of reach.
    void confere_um_erro(const QStringList& textos) {
        ASSERT_EQ(textos.size(), 1) << textos.join('|').toStdString();
        EXPECT_TRUE(textos[0].startsWith(QString::fromUtf8(MSG_SERVIDOR_INACESSIVEL))) << textos[0].toStdString();
    }

    std::unique_ptr<OuvinteLoopback> desligado_;
};

class RetomadaCompletaEmail : public CompletaEmailSemServidor, public ::testing::WithParamInterface<CasoRetomada> {};

TEST_P(RetomadaCompletaEmail, KeysAreKeptOneWaitOneMessageAndTheCompletionRestsUntilTheClerkMovesOn) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ed()->clear();
    mensagens::limpa_registros();
    QElapsedTimer t;
    t.start();
    // A person typing at a normal pace.
    for (const QChar c : QString("cai")) {
        teclado::digita(ed(), QString(c));
        QTest::qWait(150);
    }
    const qint64 ms = t.elapsed();
    EXPECT_EQ(ed()->text(), "cai") << estado();
    EXPECT_FALSE(ed()->hasSelectedText());
    EXPECT_EQ(ed()->cursorPosition(), 3);
    // One wait for the server, not one for each key.
    EXPECT_LT(ms, SEGUNDOS_ESPERA_ACEITE * 1500);
    confere_um_erro(mensagens::textos());
    EXPECT_FALSE(dm->conectado());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(janela->tmr_completa_email.isActive());
    EXPECT_EQ(janela->tmr_completa_email.interval(), SEGUNDOS_PAUSA_COMPLETA_EMAIL * 1000);

    // The server answers again, but the completion still rests: "caix"
    // would be completed.
    liga_servidor();
    teclado::digita(ed(), "x");
    EXPECT_EQ(ed()->text(), "caix") << estado();
    EXPECT_FALSE(ed()->hasSelectedText());

    switch (GetParam().retomada) {
    case Retomada::sai_do_campo:
        teclado::tecla(ed(), Qt::Key_Tab);
        ASSERT_TRUE(janela->ed_DS_SENHA->hasFocus());
        teclado::tecla(janela->ed_DS_SENHA, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(ed()->hasFocus());
        teclado::tecla(ed(), Qt::Key_End);
        break;
    case Retomada::tenta_entrar:
        // Without a password the attempt stops at its message.
        teclado::tecla(ed(), Qt::Key_Return);
        EXPECT_EQ(msg(), "INFORME EMAIL E SENHA");
        break;
    case Retomada::passa_o_tempo:
        // The rest's own timer, shortened, ends it.
        janela->tmr_completa_email.setInterval(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !janela->tmr_completa_email.isActive(); }, 10000));
        janela->tmr_completa_email.setInterval(SEGUNDOS_PAUSA_COMPLETA_EMAIL * 1000);
        break;
    }
    EXPECT_FALSE(janela->tmr_completa_email.isActive());
    teclado::digita(ed(), "a");
    EXPECT_EQ(ed()->text(), "caixa@demo.com.br") << estado();
    EXPECT_EQ(ed()->selectedText(), "@demo.com.br");
    EXPECT_EQ(mensagens::registros().size(), 1u) << mensagens::textos().join('|').toStdString();
    EXPECT_FALSE(dm->conectado());
}

INSTANTIATE_TEST_SUITE_P(CompletaEmail, RetomadaCompletaEmail,
                         ::testing::Values(CasoRetomada{"LeavingTheField", Retomada::sai_do_campo},
                                           CasoRetomada{"TryingToSignIn", Retomada::tenta_entrar},
                                           CasoRetomada{"TimePassing", Retomada::passa_o_tempo}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Keys the clerk types while the station waits for the server wait in the
// window's queue; the error box that ends the wait must not swallow them.
// The box is the real one here, and the clerk closes it with Enter.
TEST_F(CompletaEmailSemServidor, KeysTypedDuringTheWaitReachTheFieldBeforeTheErrorBox) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ed()->clear();
    QStringList caixas;
    QTimer clerk;
    clerk.setInterval(100);
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) return;
        if (caixa->property("lida").toBool()) {
            // Enter did not close it: close it anyway, the test fails on the count.
            caixa->reject();
            return;
        }
        caixa->setProperty("lida", true);
        caixas << caixa->text();
        QTest::keyClick(caixa, Qt::Key_Return);
    });
    mensagens::modo_teste(false);
    struct Volta {
        ~Volta() { mensagens::modo_teste(true); }
    } volta;
    clerk.start();

    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QWindow* janela_sistema = janela->windowHandle();
    ASSERT_NE(janela_sistema, nullptr);
    for (const auto& [k, c] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_I, "i"}}) {
        QCoreApplication::postEvent(janela_sistema, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, c));
        QCoreApplication::postEvent(janela_sistema, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, c));
    }
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QTest::qWait(300);
    EXPECT_EQ(ed()->text(), "cai") << estado();
    EXPECT_FALSE(ed()->hasSelectedText());
    EXPECT_EQ(janela->focusWidget(), ed());

    // The box taking the focus for a moment is not the clerk leaving the
    // field: the completion still rests.
    QElapsedTimer t;
    t.start();
    teclado::digita(ed(), "x");
    QTest::qWait(300);
    clerk.stop();
    EXPECT_LT(t.elapsed(), SEGUNDOS_ESPERA_ACEITE * 500);
    EXPECT_EQ(ed()->text(), "caix") << estado();
    confere_um_erro(caixas);
}

// Once the rest is over, a server still out of reach costs the next key one
// more wait and one more message, and the completion rests again.
TEST_F(CompletaEmailSemServidor, AfterTheRestAServerStillOffCostsOneMoreWaitAndTheCompletionRestsAgain) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ed()->clear();
    mensagens::limpa_registros();
    teclado::digita(ed(), "c");
    ASSERT_EQ(mensagens::registros().size(), 1u);
    janela->tmr_completa_emailTimer();
    EXPECT_FALSE(janela->tmr_completa_email.isActive());

    QElapsedTimer t;
    t.start();
    for (const QChar c : QString("ai")) {
        teclado::digita(ed(), QString(c));
        QTest::qWait(150);
    }
    EXPECT_LT(t.elapsed(), SEGUNDOS_ESPERA_ACEITE * 1500);
    EXPECT_EQ(ed()->text(), "cai") << estado();
    EXPECT_EQ(mensagens::registros().size(), 2u) << mensagens::textos().join('|').toStdString();
    EXPECT_TRUE(janela->tmr_completa_email.isActive());
    EXPECT_FALSE(dm->conectado());
}

// The clerk reads the error box at leisure, longer than the rest lasts. The
// rest counts from the box being closed: the next key right after it does
// not wait on the server again.
TEST_F(CompletaEmailSemServidor, AnErrorBoxLeftOpenLongerThanTheRestDoesNotEndIt) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ed()->clear();
    // A shorter rest, so that the box can stay open past it.
    constexpr int pausa_ms = 5000;
    janela->tmr_completa_email.setInterval(pausa_ms);
    QStringList caixas;
    QElapsedTimer caixa_aberta;
    QTimer clerk;
    clerk.setInterval(100);
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) return;
        if (!caixa->property("lida").toBool()) {
            caixa->setProperty("lida", true);
            caixas << caixa->text();
            caixa_aberta.start();
            return;
        }
        if (caixa_aberta.elapsed() > pausa_ms + 1500) QTest::keyClick(caixa, Qt::Key_Return);
    });
    mensagens::modo_teste(false);
    struct Volta {
        ~Volta() { mensagens::modo_teste(true); }
    } volta;
    clerk.start();

    teclado::digita(ed(), "c");
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_GT(caixa_aberta.elapsed(), pausa_ms);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(janela->tmr_completa_email.isActive());

    QElapsedTimer t;
    t.start();
    teclado::digita(ed(), "a");
    QTest::qWait(200);
    clerk.stop();
    EXPECT_LT(t.elapsed(), SEGUNDOS_ESPERA_ACEITE * 500);
    EXPECT_EQ(ed()->text(), "ca") << estado();
    confere_um_erro(caixas);
    EXPECT_TRUE(janela->tmr_completa_email.isActive());
}

// The clerk types the whole sign-in while the station waits for the server:
// the e-mail, Tab, the password and Enter, all queued for the window. The
// sign-in they start tells its own outcome; the completion's box, which
// would come after it, tells nothing more.
struct CasoEntradaNaEspera {
    const char* nome;
    bool servidor_volta;
};
void PrintTo(const CasoEntradaNaEspera& c, std::ostream* os) { *os << c.nome; }

class EntradaNaEspera : public CompletaEmailSemServidor, public ::testing::WithParamInterface<CasoEntradaNaEspera> {
protected:
    // Press and release of each character, queued for the window as a
    // keyboard queues them while the window does not read them.
    void enfileira(const QString& texto, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWindow* w = janela->windowHandle();
        for (const QChar c : texto) {
            const int k = c == '\r' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const Qt::KeyboardModifiers mod = (c == '@') ? (m | Qt::ShiftModifier) : m;
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k, mod, QString(c)));
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, k, mod, QString(c)));
        }
    }
};

TEST_P(EntradaNaEspera, ASignInTypedDuringTheWaitIsTheOnlyOneToTellItsOutcome) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(janela->windowHandle(), nullptr);
    ed()->clear();
    mensagens::limpa_registros();

    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    enfileira("aixa@demo.com.br");
    if (GetParam().servidor_volta)
        QMetaObject::invokeMethod(qApp, [this] { liga_servidor(); }, Qt::QueuedConnection);
    QWindow* w = janela->windowHandle();
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t"));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, "\t"));
    enfileira("demo1234\r");
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QTest::qWait(200);

    if (GetParam().servidor_volta) {
        EXPECT_EQ(estado_app, 2);
        EXPECT_TRUE(mensagens::registros().empty()) << mensagens::textos().join('|').toStdString();
    } else {
        EXPECT_EQ(estado_app, 1);
        EXPECT_EQ(ed()->text(), "caixa@demo.com.br") << estado();
        EXPECT_EQ(janela->ed_DS_SENHA->text(), "demo1234");
        // The sign-in's own box, and no second one for the same server.
        confere_um_erro(mensagens::textos());
    }
    EXPECT_FALSE(janela->tmr_completa_email.isActive());
}

INSTANTIATE_TEST_SUITE_P(CompletaEmail, EntradaNaEspera,
                         ::testing::Values(CasoEntradaNaEspera{"ServerStillOff", false},
                                           CasoEntradaNaEspera{"ServerBack", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The window does not answer, and the clerk clicks its close box: the window
// closes once the wait is over, and no error box of the completion comes up
// after it, keeping the program alive with no window until someone closes it.
TEST_F(CompletaEmailSemServidor, ClosingTheWindowDuringTheWaitLeavesNoBoxBehind) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(janela->windowHandle(), nullptr);
    ed()->clear();
    mensagens::limpa_registros();
    const bool sai_ao_fechar = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    struct Volta {
        bool v;
        ~Volta() { QGuiApplication::setQuitOnLastWindowClosed(v); }
    } volta{sai_ao_fechar};

    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QCoreApplication::postEvent(janela->windowHandle(), new QCloseEvent);
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QTest::qWait(200);

    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(mensagens::registros().empty()) << mensagens::textos().join('|').toStdString();
}

// Keys typed while the read waits that leave the field and come back (Tab,
// Shift+Tab) and type on: delivered before the error box, they start no
// second read, and the rest still begins when the box is closed. A lone Alt
// (the menu bar taking the focus) does not end it either.
TEST_F(CompletaEmailSemServidor, KeysThatLeaveAndReenterTheFieldDuringTheWaitStartNoSecondRead) {
    desliga_servidor();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(janela->windowHandle(), nullptr);
    ed()->clear();
    mensagens::limpa_registros();
    QElapsedTimer t;
    t.start();
    QTest::sendKeyEvent(QTest::Press, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    const auto posta = [this](Qt::Key k, Qt::KeyboardModifiers m, const char* texto) {
        QCoreApplication::postEvent(janela->windowHandle(), new QKeyEvent(QEvent::KeyPress, k, m, texto));
        QCoreApplication::postEvent(janela->windowHandle(), new QKeyEvent(QEvent::KeyRelease, k, m, texto));
    };
    posta(Qt::Key_Tab, Qt::NoModifier, "\t");
    posta(Qt::Key_Backtab, Qt::ShiftModifier, "");
    posta(Qt::Key_End, Qt::NoModifier, "");
    posta(Qt::Key_A, Qt::NoModifier, "a");
    QTest::sendKeyEvent(QTest::Release, ed(), Qt::Key_C, QStringLiteral("c"), Qt::NoModifier);
    QTest::qWait(200);
    const qint64 ms = t.elapsed();

    EXPECT_EQ(ed()->text(), "ca") << estado();
    EXPECT_TRUE(ed()->hasFocus());
    // One wait for the server and one message, not one of each per read.
    EXPECT_LT(ms, SEGUNDOS_ESPERA_ACEITE * 1500);
    confere_um_erro(mensagens::textos());
    EXPECT_TRUE(janela->tmr_completa_email.isActive());

    // Alt pressed alone hands the focus to the sign-in's menu bar, and Esc
    // gives it back: not the clerk leaving the field.
    teclado::tecla(ed(), Qt::Key_Alt);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), janela->findChild<QWidget*>("mnu_start"));
    teclado::tecla(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(ed()->hasFocus());
    EXPECT_TRUE(janela->tmr_completa_email.isActive());
    t.restart();
    teclado::digita(ed(), "i");
    EXPECT_LT(t.elapsed(), SEGUNDOS_ESPERA_ACEITE * 500);
    EXPECT_EQ(ed()->text(), "cai") << estado();
    EXPECT_EQ(mensagens::registros().size(), 1u) << mensagens::textos().join('|').toStdString();
}
