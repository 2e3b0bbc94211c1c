// The shell's remaining windows against a fresh database, the settings file
// and the loopback web service: version window and updater hand-over,
// configuration, password change and recovery, process log, about box, and
// the main window's commands that open them.
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTranslator>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "shell/u_fabout.h"
#include "shell/u_fconfig.h"
#include "shell/u_fmmenu.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_fshowlog.h"
#include "shell/u_ftrocasenha.h"
#include "shell/u_fupdatev.h"
#include "platform/u_posprinter.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "shell/u_web.h"
#include "shell/u_visual.h"
#include "support/ambiente.h"
#include "support/rede_loopback.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"
#include "support/servidor_web.h"
#include "support/teclado.h"

namespace {

// Reads the label's text colour from the WindowText role of its palette. The tests compare it with
// red (255, 0, 0) for error lines and blue (0, 0, 255) for success lines.
QColor cor(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Collects the member names in the object's own order. With nlohmann::ordered_json that is
// insertion order, so comparing the result with a vector checks both which members a request body
// carries and the order they were written in.
std::vector<std::string> membros(const nlohmann::ordered_json& j) {
    std::vector<std::string> r;
    for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
    return r;
}

// The identity members that open each request body checked here, as set by define_identidade in
// the fixtures. Tests copy this list and append the request's own members before comparing it with
// membros().
const std::vector<std::string> MEMBROS_ENVELOPE = {"ID_UNIDADE", "CD_KEY_UNIDADE", "ID_UNIDADE_ESTACAO",
                                                   "CD_KEY_UNIDADE_ESTACAO", "ID_ESTACAO"};

}  // namespace

// Catches the pages the windows open in the browser.
class ReceptorUrl : public QObject {
    Q_OBJECT
public:
    // Each URL handed to the handler, in the order the windows opened them, so a test can count
    // the opens and compare their addresses.
    std::vector<QUrl> urls;
public slots:
    // Must be a slot: QDesktopServices::setUrlHandler calls it by name ("abre") with the URL,
    // instead of handing the URL to the platform.
    void abre(const QUrl& u) { urls.push_back(u); }
};

// A plain database fixture with no web server, for windows that send no requests.
class JanelasShell : public BaseTeste {};

// ============================================================ password change

struct CasoTrocaSenha {
    // Printed by PrintTo and used by the name generator as the test's name, so it must be a valid
    // test-name identifier.
    const char* nome;
    // Typed into the current-password field; the stored password is always the hash of "segredo".
    const char* atual;
    // Typed into the new-password field.
    const char* nova;
    // Typed into the repeat field; the cases show it is compared with the new password after
    // blanks are trimmed, letter case kept ("nova" against "Nova" fails).
    const char* repete;
    const char* msg;    // nullptr: confirmed
    const char* foco;   // the field left with the focus
};

// Lets gtest show the case by its name instead of dumping the struct's bytes in failure messages.
void PrintTo(const CasoTrocaSenha& c, std::ostream* os) { *os << c.nome; }

class TrocaSenha : public BaseTeste, public ::testing::WithParamInterface<CasoTrocaSenha> {};

// The handler is called directly on a dialog that is never shown. The cases read together show the
// order of the checks: all fields filled, then the repeat matching the new password, then the
// current password; the message and focus of the last one to fail are the ones left. For example,
// all blank fails the first check, passes the repeat check and fails the last, so "SENHA ATUAL NÃO
// CONFERE" is shown.
TEST_P(TrocaSenha, ChecksRunInOrderAndTheLastFailureWins) {
    const CasoTrocaSenha& c = GetParam();
    // ts_senha_atual and ts_confirmou are globals shared with the dialog, so each case sets the
    // stored hash and clears the flag before the dialog is built.
    ts_senha_atual = gera_hash_senha("segredo");
    ts_confirmou = false;
    TfTrocaSenha d(nullptr);
    d.ed_DS_SENHA_ATUAL->setText(QString::fromUtf8(c.atual));
    d.ed_DS_SENHA_NOVA->setText(QString::fromUtf8(c.nova));
    d.ed_DS_SENHA_NOVA_REPEAT->setText(QString::fromUtf8(c.repete));
    // The handler is called straight away; no click or key is needed for the checks.
    d.btn_GravaCliClick();
    if (c.msg == nullptr) {
        EXPECT_TRUE(ts_confirmou);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.lbl_msg->isHidden());
        return;
    }
    EXPECT_FALSE(ts_confirmou);
    EXPECT_EQ(d.lbl_msg->text(), QString::fromUtf8(c.msg));
    EXPECT_FALSE(d.lbl_msg->isHidden());
    EXPECT_EQ(cor(d.lbl_msg), QColor(255, 0, 0));
    // A failure starts Timer1 for four seconds; calling Timer1Timer directly stands in for waiting
    // and must hide the line and empty its text.
    EXPECT_TRUE(d.Timer1.isActive());
    EXPECT_EQ(d.Timer1.interval(), 4000);
    ASSERT_NE(d.focusWidget(), nullptr);
    // The focus is read from the hidden dialog's focus child, which the failing check set to the
    // field the clerk must correct.
    EXPECT_EQ(d.focusWidget()->objectName(), c.foco);
    d.Timer1Timer();
    EXPECT_TRUE(d.lbl_msg->isHidden());
    EXPECT_EQ(d.lbl_msg->text(), "");
}

// Worked through the order: "RepeticaoVazia" fails the filled check and the repeat check but
// passes the current password, so the repeat message wins; "BrancosIgnorados" passes once "
// segredo " and " nova  " are trimmed; "NovaIgualAtual" shows that a new password equal to the
// current one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Casos, TrocaSenha,
    ::testing::Values(
        CasoTrocaSenha{"TodosVazios", "", "", "", "SENHA ATUAL NÃO CONFERE", "ed_DS_SENHA_ATUAL"},
        CasoTrocaSenha{"RepeticaoVazia", "segredo", "nova", "", "REPITA CORRETAMENTE A NOVA SENHA", "ed_DS_SENHA_NOVA_REPEAT"},
        CasoTrocaSenha{"AtualErrada", "outra", "nova", "nova", "SENHA ATUAL NÃO CONFERE", "ed_DS_SENHA_ATUAL"},
        CasoTrocaSenha{"AtualVaziaNovaIgual", "", "nova", "nova", "SENHA ATUAL NÃO CONFERE", "ed_DS_SENHA_ATUAL"},
        CasoTrocaSenha{"RepeticaoDiferente", "segredo", "nova", "Nova", "REPITA CORRETAMENTE A NOVA SENHA", "ed_DS_SENHA_NOVA_REPEAT"},
        CasoTrocaSenha{"BrancosIgnorados", "  segredo ", " nova  ", "nova ", nullptr, ""},
        CasoTrocaSenha{"NovaIgualAtual", "segredo", "segredo", "segredo", nullptr, ""}),
    [](const auto& i) { return std::string(i.param.nome); });

// Help writes its notice on the message line in red, not bold. Esc, sent to whatever has the
// focus, closes the dialog as rejected without confirming.
TEST_F(JanelasShell, TrocaSenhaHelpEscAndClearStoredPassword) {
    ts_confirmou = false;
    TfTrocaSenha d(nullptr);
    d.btn_AjudaClick();
    EXPECT_EQ(d.lbl_msg->text(), QString::fromUtf8("AJUDA AINDA NÃO DISPONÍVEL"));
    EXPECT_FALSE(d.lbl_msg->font().bold());
    EXPECT_EQ(cor(d.lbl_msg), QColor(255, 0, 0));
    // The dialog must be shown and active, checked next, so the Esc key has a visible window to
    // close.
    teclado::ativa(&d);
    ASSERT_TRUE(d.isVisible());
    // Keys go to the focused widget when there is one and to the dialog otherwise, as a real
    // keyboard would deliver them; the same pattern recurs throughout the file.
    teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(ts_confirmou);
    // A password an older database kept in clear is still recognised.
    EXPECT_TRUE(senha_atual_confere("abc", "abc"));
    // A stored hash is still compared as a hash: "abc" does not match the hash of "abd".
    EXPECT_FALSE(senha_atual_confere("abc", gera_hash_senha("abd")));
}

// A user without a stored password: an empty current-password field is
// refused by the first check alone, and nothing can be confirmed.
TEST_F(JanelasShell, TrocaSenhaWithoutStoredPassword) {
    // With no stored password, "" passes the current-password check but fails the filled check,
    // while "x" passes the filled check and fails the current-password one.
    struct {
        const char* atual;
        const char* msg;
    } casos[] = {{"", "INFORME TODOS OS CAMPOS"}, {"x", "SENHA ATUAL NÃO CONFERE"}};
    for (const auto& c : casos) {
        // The stored password is cleared for each case; ts_senha_atual holds the previous case's
        // value otherwise.
        ts_senha_atual.clear();
        ts_confirmou = false;
        TfTrocaSenha d(nullptr);
        d.ed_DS_SENHA_ATUAL->setText(QString::fromUtf8(c.atual));
        d.ed_DS_SENHA_NOVA->setText("nova");
        d.ed_DS_SENHA_NOVA_REPEAT->setText("nova");
        d.btn_GravaCliClick();
        EXPECT_EQ(d.lbl_msg->text(), QString::fromUtf8(c.msg)) << c.atual;
        EXPECT_FALSE(ts_confirmou) << c.atual;
    }
}

// ============================================================ password recovery

class RecuperaSenha : public BaseWebTeste {
protected:
    // The user's address is stored with capitals, so the cases can show that the look-up keeps the
    // typed letter case while the request sends the address in lower case.
    void SetUp() override {
        BaseWebTeste::SetUp();
        sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'Ana@Loja.com', 'Ana', 1)");
        // Unit 31 with key "KEYUNI" and station 8 with key "KEYEST": the envelope values
        // AcceptedRequestShowsTheNotice expects in the request body.
        define_identidade(31, "KEYUNI", 8, "KEYEST");
    }
    // Types the address and calls the handler directly on a dialog that is never shown. The dialog
    // comes back owned, so the test can inspect its panels and labels after the request.
    std::unique_ptr<TfRecuperarSenha> confirma(const QString& email) {
        auto d = std::make_unique<TfRecuperarSenha>(nullptr);
        d->ed_DS_EMAIL->setText(email);
        d->btn_ConfirmaClick();
        return d;
    }
    // The service path whose requests web->conta counts and whose answers web->responde queues.
    static constexpr const char* SCRIPT = "/sendMailRedPassFromDesk.php";
};

// Each address is refused before any request: blanks only, an address without a dot after the "@",
// one that differs from the stored one only in letter case, and one not registered. The count of
// requests at the end must stay zero.
TEST_F(RecuperaSenha, TypedAddressIsCheckedBeforeAnyRequest) {
    struct {
        const char* email;
        const char* msg;
    } casos[] = {{"   ", "INFORME UM EMAIL"},
                 {"ana@x", "EMAIL INVÁLIDO"},
                 {"ana@loja.com", "EMAIL NÃO CADASTRADO"},  // the look-up keeps letter case
                 {"bia@loja.com", "EMAIL NÃO CADASTRADO"}};
    for (const auto& c : casos) {
        auto d = confirma(QString::fromUtf8(c.email));
        EXPECT_EQ(d->lbl_msg->text(), QString::fromUtf8(c.msg)) << c.email;
        EXPECT_FALSE(d->lbl_msg->isHidden());
        EXPECT_FALSE(d->lbl_msg->font().bold());
        EXPECT_TRUE(d->Timer1.isActive());
        // After a refusal the input panel stays and the notice panel stays hidden.
        EXPECT_FALSE(d->Panel1->isHidden());
        EXPECT_TRUE(d->Panel2->isHidden());
    }
    EXPECT_EQ(web->conta(SCRIPT), 0u);
    EXPECT_TRUE(mensagens::registros().empty());
}

// Drives the dialog by keys only: typing, Enter in the field, then Enter on the notice, with one
// queued answer.
TEST_F(RecuperaSenha, EnterTypedThroughTheRequestAndAfterTheNotice) {
    // One accepted answer queued for the single request this test expects.
    web->responde_json(SCRIPT, nlohmann::ordered_json::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}}}));
    TfRecuperarSenha d(nullptr);
    teclado::ativa(&d);
    d.ed_DS_EMAIL->setFocus();
    teclado::digita(d.ed_DS_EMAIL, "Ana@Loja.com");
    // Enter in the field presses "Recuper&ar senha", the default button.
    teclado::tecla(d.ed_DS_EMAIL, Qt::Key_Return);
    // Exactly one request went out, and the notice panel is shown.
    ASSERT_EQ(web->conta(SCRIPT), 1u);
    ASSERT_FALSE(d.Panel2->isHidden());
    // The notice has no default button: Enter neither asks again nor closes.
    for (QWidget* foco : {QApplication::focusWidget(), static_cast<QWidget*>(d.btn_close)}) {
        // The focused widget may be null after the panels swap, so it is only refocused when there
        // is one.
        if (foco) foco->setFocus();
        teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_EQ(web->conta(SCRIPT), 1u);
    // Esc, unlike Enter, closes the notice.
    teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

// An accepted answer hides the input panel and the confirm button, disables that button, and
// renames the close button to "Fecha&r".
TEST_F(RecuperaSenha, AcceptedRequestShowsTheNotice) {
    web->responde_json(SCRIPT, nlohmann::ordered_json::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}}}));
    auto d = confirma(" Ana@Loja.com ");
    ASSERT_EQ(web->conta(SCRIPT), 1u);
    const auto j = web->ultimo(SCRIPT).json();
    // The body is the identity envelope followed by DS_EMAIL alone, in that order.
    auto esperado = MEMBROS_ENVELOPE;
    esperado.push_back("DS_EMAIL");
    EXPECT_EQ(membros(j), esperado);
    EXPECT_EQ(j["ID_UNIDADE"], 31);
    EXPECT_EQ(j["CD_KEY_UNIDADE"], "KEYUNI");
    EXPECT_EQ(j["ID_UNIDADE_ESTACAO"], 8);
    EXPECT_EQ(j["CD_KEY_UNIDADE_ESTACAO"], "KEYEST");
    EXPECT_EQ(j["DS_EMAIL"], "ana@loja.com");
    EXPECT_TRUE(d->Panel1->isHidden());
    EXPECT_FALSE(d->Panel2->isHidden());
    EXPECT_TRUE(d->btn_Confirma->isHidden());
    EXPECT_FALSE(d->btn_Confirma->isEnabled());
    EXPECT_EQ(d->btn_close->text(), "Fecha&r");
    EXPECT_TRUE(d->lbl_msg2a->text().startsWith(QString::fromUtf8("Foi enviada uma mensagem para o seu email, com instruções ")));
    EXPECT_TRUE(mensagens::registros().empty());
}

// Three answers are queued and used one per request, in turn: a refusal with a reason, a body of
// blanks, and a body that is not JSON.
TEST_F(RecuperaSenha, RefusedEmptyAndUnreadableAnswers) {
    web->responde_json(SCRIPT, nlohmann::ordered_json::array({{{"ID_ERRO", 4}, {"DS_ERRO", "Conta bloqueada"}}}));
    web->responde(SCRIPT, 200, "  \r\n");
    web->responde(SCRIPT, 200, "<html>erro</html>");
    auto d1 = confirma("Ana@Loja.com");
    // A refusal shows the service's DS_ERRO on the message line and leaves the notice panel
    // hidden.
    EXPECT_EQ(d1->lbl_msg->text(), "Conta bloqueada");
    EXPECT_TRUE(d1->Panel2->isHidden());
    auto d2 = confirma("Ana@Loja.com");
    // A body with only blanks and a line break is treated as no answer: "ERRO (API WEB)" on the
    // line, with no error box.
    EXPECT_EQ(d2->lbl_msg->text(), "ERRO (API WEB)");
    EXPECT_TRUE(mensagens::registros().empty());
    auto d3 = confirma("Ana@Loja.com");
    // An unreadable body ends in an error box whose text starts with "Erro ao redefinir senha" and
    // a CR.
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_TRUE(mensagens::registros()[0].texto.startsWith("Erro ao redefinir senha\r"));
    EXPECT_TRUE(d3->Panel2->isHidden());
    // The wait cursor set for the request is removed on the failing path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(web->conta(SCRIPT), 3u);
}

// ============================================================ version window

class JanelaVersao : public BaseWebTeste {
protected:
    // The request is made in FormActivate, not in the constructor, so abre calls it once before
    // handing the window back.
    std::unique_ptr<TfUpdateV> abre() {
        auto w = std::make_unique<TfUpdateV>(nullptr);
        w->FormActivate();
        return w;
    }
    // Builds the answer as an array holding an array holding one object. VERSAO_ATUAL is left out
    // when the version is empty, as in the error case.
    static nlohmann::ordered_json resposta(int id_erro, const std::string& ds, const std::string& versao) {
        nlohmann::ordered_json o = {{"ID_ERRO", id_erro}, {"DS_ERRO", ds}};
        if (!versao.empty()) o["VERSAO_ATUAL"] = versao;
        return nlohmann::ordered_json::array({nlohmann::ordered_json::array({o})});
    }
};

// The unit id comes from the PARAMETRO table and the station id from the settings file. The
// missing pID_UNIDADE_DATABASE row is sent as 9999, and FirstSync "1" in the settings is sent as
// OP_FIRST_SYNC 0.
TEST_F(JanelaVersao, RequestCarriesTheWindowsMembersFormatted) {
    sql("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pID_UNIDADE', '31') MATCHING (ID_PARAMETRO)");
    sql("DELETE FROM PARAMETRO WHERE ID_PARAMETRO = 'pID_UNIDADE_DATABASE'");
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "8");
    grava_ini("Controls", "FirstSync", "1");
    // The installed version is answered, so the window has a complete answer to show.
    web->responde_json(SCRIPT_VERSAO, resposta(0, "", chave_versao(versao_instalada()).toStdString()));
    auto w = abre();
    ASSERT_EQ(web->conta(SCRIPT_VERSAO), 1u);
    const PedidoWeb p = web->ultimo(SCRIPT_VERSAO);
    const auto j = p.json();
    // Exactly these five members, in this order.
    EXPECT_EQ(membros(j), (std::vector<std::string>{"ID_LIC", "ID_UNIDADE_ESTACAO", "ID_UNIDADE_DATABASE",
                                                    "OP_FIRST_SYNC", "ID_MODULO"}));
    EXPECT_EQ(j["ID_LIC"], 31);
    EXPECT_EQ(j["ID_UNIDADE_ESTACAO"], 8);
    EXPECT_EQ(j["ID_UNIDADE_DATABASE"], 9999);
    EXPECT_EQ(j["OP_FIRST_SYNC"], 0);
    EXPECT_EQ(j["ID_MODULO"], 1);
    // The body is written indented: a line break and two blanks come before the first member.
    EXPECT_NE(p.corpo.find("\n  \"ID_LIC\": 31"), std::string::npos);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("PESQUISAR ATUALIZAÇÃO"));
    // A later activation asks nothing.
    w->FormActivate();
    EXPECT_EQ(web->conta(SCRIPT_VERSAO), 1u);
}

TEST_F(JanelaVersao, AnswersAndTheirDisplay) {
    // instalada is the installed version as the service spells it; v is the same version as three
    // numbers.
    const QString instalada = chave_versao(versao_instalada());
    const versao_programa v = versao_instalada();
    // A version that differs from the installed one: release minus one, or 1 when the release is
    // 0. For 3.4.0 that gives 3.4.1, for 3.4.7 it gives 3.4.6. Any difference shows a new version.
    const QString mais_velha = chave_versao({v.maior, v.menor, v.release == 0 ? 1 : v.release - 1});
    struct Caso {
        const char* nome;
        // The raw body served, so a case can also send a body that is not JSON.
        std::string corpo;
        // The expected main text of the window.
        QString label1;
        // Whether the update button is shown.
        bool botao_atualizar;
        // The expected text of the close button.
        QString fechar;
        // Whether the alert image and its label are shown.
        bool alerta;
        // The web version's expected text; a seven-digit key "1002003" is expected as "10.20.3".
        QString label5;  // empty: the web version stays hidden
    } casos[] = {
        {"igual", resposta(0, "", instalada.toStdString()).dump(), QString::fromUtf8("A versão instalada é a mais recente."), false,
         "fecha&r", false, texto_versao(v)},
        {"mais_velha", resposta(0, "", mais_velha.toStdString()).dump(), QString::fromUtf8("Há uma nova versão disponível."), true,
         "Atualiza&r depois", false, texto_versao_web(mais_velha)},
        {"sete_digitos", resposta(0, "", "1002003").dump(), QString::fromUtf8("Há uma nova versão disponível."), true,
         "Atualiza&r depois", false, "10.20.3"},
        {"id_erro", resposta(2, "Licença vencida.\\nProcure o suporte.", "").dump(),
         QString::fromUtf8("Licença vencida.\nProcure o suporte."), false, "Atualiza&r depois", true, ""},
        {"vazia", "   ", QString::fromUtf8("Erro ao carregar informações"), false, "fecha&r", false, ""},
    };
    // In the error case DS_ERRO holds a backslash followed by "n". dump() keeps those two
    // characters, and the window is expected to turn them into a real line break. A body of blanks
    // gives "Erro ao carregar informações" with no box.
    for (const auto& c : casos) {
        // Clears the server between cases so each window gets its own answer.
        web->limpa();
        web->responde(SCRIPT_VERSAO, 200, c.corpo);
        auto w = abre();
        EXPECT_EQ(w->Label1->text(), c.label1) << c.nome;
        // isHidden is read instead of isVisible because the window is never shown.
        EXPECT_EQ(!w->btn_Atualizar->isHidden(), c.botao_atualizar) << c.nome;
        if (c.botao_atualizar) { EXPECT_TRUE(w->btn_Atualizar->isEnabled()) << c.nome; }
        EXPECT_EQ(w->btn_Close->text(), c.fechar) << c.nome;
        EXPECT_EQ(!w->img_alert->isHidden(), c.alerta) << c.nome;
        EXPECT_EQ(!w->lbl_alert->isHidden(), c.alerta) << c.nome;
        // The installed version is shown in every case, also after an error.
        EXPECT_EQ(w->Label4->text(), texto_versao(v)) << c.nome;
        EXPECT_FALSE(w->Label4->isHidden()) << c.nome;
        EXPECT_EQ(w->Label5->isHidden(), c.label5.isEmpty()) << c.nome;
        if (!c.label5.isEmpty()) { EXPECT_EQ(w->Label5->text(), c.label5) << c.nome; }
        // When an update is offered, the installed version turns red and the web version bold.
        if (c.botao_atualizar) {
            EXPECT_EQ(cor(w->Label4), QColor(255, 0, 0)) << c.nome;
            EXPECT_TRUE(w->Label5->font().bold()) << c.nome;
        }
        EXPECT_TRUE(mensagens::registros().empty()) << c.nome;
    }
}

// ID_ERRO 0 with no VERSAO_ATUAL cannot be shown. The result is an error box, and the window keeps
// the "Verificando..." text it set before asking, with the cursor restored.
TEST_F(JanelaVersao, UnreadableAnswerEndsInAnErrorBoxKeepingWhatWasShown) {
    web->responde(SCRIPT_VERSAO, 200, R"([[{"ID_ERRO":0,"DS_ERRO":""}]])");
    auto w = abre();
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_EQ(w->Label1->text(), QString::fromUtf8("Verificando atualizações disponíveis ..."));
    EXPECT_FALSE(w->Label4->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(JanelaVersao, WithoutConnectionNothingIsSent) {
    // The window is declared outside the block so it outlives the environment change and can be
    // inspected after it.
    std::unique_ptr<TfUpdateV> w;
    {
        // The service address points at a closed loopback port only while the window is built and
        // activated.
        VariavelAmbiente sem_conexao("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
        w = abre();
    }
    // Without a connection no request reaches the server at all.
    EXPECT_EQ(web->pedidos().size(), 0u);
    EXPECT_EQ(w->Label1->text(), QString::fromUtf8("Falha ao pesquisar versão (sem conexão)"));
    EXPECT_FALSE(w->img_alert->isHidden());
    EXPECT_TRUE(w->btn_ver_histrelease->isHidden());
    EXPECT_TRUE(w->Label5->isHidden());
    // Esc is sent straight to the dialog, which is not shown, and still rejects it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &esc);
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

// The updater is looked for in a given folder. From the window that folder is the program's own,
// where the test build has none.
TEST_F(JanelaVersao, UpdaterIsStartedFromItsFolderOrReportedMissing) {
    // Missing beside the test program: the message, and the window ends.
    ASSERT_FALSE(QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(PROGRAMA_ATUALIZADOR)));
    TfUpdateV w(nullptr);
    // The button is shown first so the test can see the click hide it.
    w.btn_Atualizar->show();
    w.btn_AtualizarClick();
    // The missing updater ends in one error box with exactly this text, and both buttons are
    // hidden.
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].texto,
              QString::fromUtf8("Houve um erro na atualizaçãoo. Por favor, tente novamente mais tarde.\r\r"
                                "Se persistir o problema, entre em contato com o desenvolvedor."));
    EXPECT_TRUE(w.btn_Atualizar->isHidden());
    EXPECT_TRUE(w.btn_Close->isHidden());
    // The quit it queued finds no loop to end here.
    QCoreApplication::processEvents();

    // inicia_atualizador reports false when the updater is missing from the folder it is given.
    EXPECT_FALSE(inicia_atualizador(pasta()));
    // Present: started as it is, without arguments.
    const QString marca = QDir(pasta()).filePath("iniciou.txt");
    // A shell script under the updater's name writes the number of arguments it got into a marker
    // file.
    const QString prog = QDir(pasta()).filePath(PROGRAMA_ATUALIZADOR);
    QFile f(prog);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marca).toUtf8());
    f.close();
    // The script must be executable by its owner for the start to succeed.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(inicia_atualizador(pasta()));
    // Polls for the marker for up to 200 × 25 ms = 5 s, since the updater runs on its own.
    for (int i = 0; i < 200 && !QFile::exists(marca); ++i) QThread::msleep(25);
    QFile m(marca);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    // "0": the updater is started without arguments.
    EXPECT_EQ(m.readAll().trimmed(), "0");
}

// With a newer version offered, Return and Enter are pressed on three focus targets: the first
// focused widget, the update button and the close button. None of the six presses may start the
// updater (the button would hide) or close the window.
TEST_F(JanelaVersao, EnterNeverStartsTheUpdater) {
    const versao_programa v = versao_instalada();
    const QString outra = chave_versao({v.maior, v.menor, v.release + 1});
    web->responde_json(SCRIPT_VERSAO, resposta(0, "", outra.toStdString()));
    TfUpdateV w(nullptr);
    teclado::ativa(&w);
    ASSERT_EQ(w.Label1->text(), QString::fromUtf8("Há uma nova versão disponível."));
    ASSERT_FALSE(w.btn_Atualizar->isHidden());
    for (QWidget* foco : {QApplication::focusWidget(), static_cast<QWidget*>(w.btn_Atualizar),
                          static_cast<QWidget*>(w.btn_Close)}) {
        // Each focus target must exist; a null first focus would make the loop meaningless.
        ASSERT_NE(foco, nullptr);
        foco->setFocus();
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter}) {
            teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &w, k);
            // Lets queued work, such as a queued quit, run before the checks.
            QCoreApplication::processEvents();
            EXPECT_FALSE(w.btn_Atualizar->isHidden()) << foco->objectName().toStdString() << " " << k;
            EXPECT_TRUE(w.isVisible()) << foco->objectName().toStdString() << " " << k;
        }
    }
    EXPECT_TRUE(mensagens::registros().empty());
    // Esc still closes it.
    teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Both windows open the same page, the service's base address followed by "vhistory.php".
TEST_F(JanelaVersao, ReleaseHistoryOpensOnTheServiceHost) {
    // Without the desktop's launcher the page goes through the platform's
    // opening, caught here.
    QTemporaryDir vazia;
    ASSERT_TRUE(vazia.isValid());
    // The PATH is emptied so no desktop launcher can be found, and the page goes to the caught
    // https handler.
    VariavelAmbiente sem_lancador("PATH", vazia.path().toLocal8Bit());
    ReceptorUrl r;
    QDesktopServices::setUrlHandler("https", &r, "abre");
    TfUpdateV w(nullptr);
    w.btn_ver_histrelease->click();
    TfAbout a(nullptr);
    a.btn_ver_histrelease->click();
    // The handler is removed before the checks, so it does not outlive this test.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(r.urls.size(), 2u);
    EXPECT_EQ(r.urls[0], QUrl(QString::fromStdString(web->url_base()) + "vhistory.php"));
    // The About box opens the same address as the version window.
    EXPECT_EQ(r.urls[1], r.urls[0]);
}

// A machine where no browser can be opened: the offscreen platform opens
// no page, and neither a browser nor xdg-open is on the PATH.
TEST_F(JanelaVersao, ReleaseHistoryWithoutABrowserTellsTheClerkInBothWindows) {
    // The installed version is answered so the window shows "up to date" and its history button is
    // visible.
    const versao_programa v = versao_instalada();
    web->responde_json(SCRIPT_VERSAO, resposta(0, "", chave_versao(v).toStdString()));
    QTemporaryDir vazia;
    ASSERT_TRUE(vazia.isValid());
    // An empty PATH and no BROWSER variable leave nothing that can open a page.
    VariavelAmbiente sem_programas("PATH", vazia.path().toLocal8Bit());
    VariavelAmbiente sem_navegador("BROWSER");
    // The warning names the address, so the clerk can open it by hand; the separator is two CRs.
    const QString esperado =
        QString::fromUtf8("Não foi possível abrir o navegador para mostrar o histórico de atualizações.\r\r"
                          "Endereço: ") +
        QString::fromStdString(web->url_base()) + "vhistory.php";

    TfUpdateV w(nullptr);
    teclado::ativa(&w);
    ASSERT_EQ(w.Label1->text(), QString::fromUtf8("A versão instalada é a mais recente."));
    ASSERT_TRUE(w.btn_ver_histrelease->isVisible());
    QTest::mouseClick(w.btn_ver_histrelease, Qt::LeftButton);
    // One warning (Aviso, not Erro) per click, and the window stays open.
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Aviso);
    EXPECT_EQ(mensagens::registros()[0].texto, esperado);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w.close();

    TfAbout a(nullptr);
    teclado::ativa(&a);
    ASSERT_TRUE(a.btn_ver_histrelease->isVisible());
    QTest::mouseClick(a.btn_ver_histrelease, Qt::LeftButton);
    // The second window adds a second, identical warning.
    ASSERT_EQ(mensagens::registros().size(), 2u);
    EXPECT_EQ(mensagens::registros()[1].tipo, mensagens::Tipo::Aviso);
    EXPECT_EQ(mensagens::registros()[1].texto, esperado);
    EXPECT_TRUE(a.isVisible());
}

// The desktop's launcher, xdg-open, first on the PATH. The platform's own
// opening stands in as one that reports success whatever the launcher
// does, as it does on a desktop: what counts is the launcher's answer.
struct CasoLancador {
    // Shown by PrintTo and used as the case's test name.
    const char* nome;
    // The interpreter named in the fake launcher's first line. A path that does not exist makes
    // the launcher impossible to start.
    const char* interpretador;  // of the fake xdg-open
    const char* fim;            // its last line, after it writes the address it got
    // Whether the fake launcher must have written the address, once per window.
    bool recebe_endereco;
    // Whether each click must end in the "no browser" warning.
    bool avisa;
};

void PrintTo(const CasoLancador& c, std::ostream* os) { *os << c.nome; }

class HistoricoPeloLancador : public JanelaVersao, public ::testing::WithParamInterface<CasoLancador> {};

TEST_P(HistoricoPeloLancador, TheClerkIsToldWhenTheLauncherFailsInBothWindows) {
    const CasoLancador& c = GetParam();
    const versao_programa v = versao_instalada();
    web->responde_json(SCRIPT_VERSAO, resposta(0, "", chave_versao(v).toStdString()));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString recebidos = pasta.filePath("recebidos.txt");
    {
        QFile f(pasta.filePath("xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script is "#!interpreter", a printf of $1 appended to the file, then the case's
        // final line, such as "exit 3" or "kill -KILL $$".
        f.write(QStringLiteral("#!%1\nprintf '%s\\n' \"$1\" >> '%2'\n%3\n")
                    .arg(QString::fromUtf8(c.interpretador), recebidos, QString::fromUtf8(c.fim))
                    .toLocal8Bit());
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The fake's folder goes before the existing PATH, so the real shell tools stay reachable for
    // the script.
    VariavelAmbiente caminho("PATH", pasta.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    ReceptorUrl plataforma;
    QDesktopServices::setUrlHandler("https", &plataforma, "abre");
    // Removes the https handler on every way out of the test, including an ASSERT that returns
    // early.
    struct Desfaz {
        ~Desfaz() { QDesktopServices::unsetUrlHandler("https"); }
    } desfaz;
    const QString endereco = QString::fromStdString(web->url_base()) + "vhistory.php";
    const QString esperado =
        QString::fromUtf8("Não foi possível abrir o navegador para mostrar o histórico de atualizações.\r\r"
                          "Endereço: ") + endereco;
    // The launcher runs on its own: its end is awaited (bounded), and with
    // it the message when there is one.
    auto lancadores = [] {
        return QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size();
    };
    // Clicks a history button and waits up to 10 s, with events processed, until no launcher is
    // left and the warning count has reached avisos. The count is cumulative: 1 after the first
    // window, 2 after the second.
    auto clica = [&](QDialog& janela, QAbstractButton* botao, size_t avisos) {
        SCOPED_TRACE(janela.objectName().toStdString());
        ASSERT_TRUE(botao->isVisible());
        QTest::mouseClick(botao, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lancadores() == 0 && mensagens::registros().size() == avisos; },
                                    10000));
        ASSERT_EQ(mensagens::registros().size(), avisos);
        if (c.avisa) {
            EXPECT_EQ(mensagens::registros().back().tipo, mensagens::Tipo::Aviso);
            EXPECT_EQ(mensagens::registros().back().texto, esperado);
        }
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(lancadores(), 0);
    };

    TfUpdateV w(nullptr);
    teclado::ativa(&w);
    ASSERT_EQ(w.Label1->text(), QString::fromUtf8("A versão instalada é a mais recente."));
    // The version window expects one warning when the case warns, none otherwise.
    clica(w, w.btn_ver_histrelease, c.avisa ? 1 : 0);
    w.close();
    TfAbout a(nullptr);
    teclado::ativa(&a);
    clica(a, a.btn_ver_histrelease, c.avisa ? 2 : 0);

    EXPECT_TRUE(plataforma.urls.empty());
    QFile f(recebidos);
    // Reads the addresses the fake got, one per line, empty lines dropped; a missing file counts
    // as none.
    const QStringList linhas =
        f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                    : QStringList();
    // When the launcher ran, the address must have been passed twice, once per window.
    const QStringList esperadas = c.recebe_endereco ? QStringList{endereco, endereco} : QStringList();
    EXPECT_EQ(linhas.join(" | ").toStdString(), esperadas.join(" | ").toStdString());
}

// Exit 0 is taken as success. Exit 3, death by signal, and an interpreter that does not exist each
// count as failure.
INSTANTIATE_TEST_SUITE_P(
    Casos, HistoricoPeloLancador,
    ::testing::Values(
        CasoLancador{"OpensThePage", "/bin/sh", "exit 0", true, false},
        CasoLancador{"FindsNoBrowser", "/bin/sh", "exit 3", true, true},
        CasoLancador{"IsKilled", "/bin/sh", "kill -KILL $$", true, true},
        CasoLancador{"CannotStart", "/nao/existe/sh", "exit 0", false, true}),
    [](const auto& i) { return std::string(i.param.nome); });

// The clerk closed the window before the launcher gave up: there is no
// window left to tell, and the late answer harms nothing.
TEST_F(JanelaVersao, ReleaseHistoryLauncherFailingAfterTheWindowClosedIsDropped) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString recebidos = pasta.filePath("recebidos.txt");
    const QString libera = pasta.filePath("libera");
    {
        QFile f(pasta.filePath("xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A loop checks for the release file every 0.05 s; only then does the script append $1 and
        // exit 3.
        f.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n"
                               "printf '%s\\n' \"$1\" >> '%2'\nexit 3\n")
                    .arg(libera, recebidos)
                    .toLocal8Bit());
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    VariavelAmbiente caminho("PATH", pasta.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    auto lancadores = [] {
        return QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size();
    };

    auto a = std::make_unique<TfAbout>(nullptr);
    teclado::ativa(a.get());
    // The click starts the launcher, and Esc closes the window while the launcher is still
    // waiting.
    QTest::mouseClick(a->btn_ver_histrelease, Qt::LeftButton);
    teclado::tecla(a.get(), Qt::Key_Escape);
    EXPECT_FALSE(a->isVisible());
    // The window is destroyed, yet one launcher process is still running, since it is a child of
    // the application and not of the window.
    a.reset();
    EXPECT_EQ(lancadores(), 1);
    // Creating the release file lets the script finish and fail.
    QFile sinal(libera);
    ASSERT_TRUE(sinal.open(QIODevice::WriteOnly));
    sinal.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lancadores() == 0; }, 10000));
    // The late failure finds no window and records no warning, although the launcher did get the
    // address.
    EXPECT_TRUE(mensagens::registros().empty());
    QFile f(recebidos);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), QString::fromStdString(web->url_base()) + "vhistory.php\n");
}

// ============================================================ about box

TEST_F(JanelasShell, AboutShowsVersionCompanyUnitAndStation) {
    // With the company and unit rows removed, the ids show as "000" and the names as placeholders;
    // the station comes from the settings file and shows "(não informado)" when absent.
    sql("DELETE FROM PARAMETRO WHERE ID_PARAMETRO IN ('pID_EMPRESA', 'pNM_EMPRESA', 'pID_UNIDADE', 'pNM_UNIDADE')");
    TfAbout vazio(nullptr);
    EXPECT_EQ(vazio.lbl_versao->text(), QString::fromUtf8("Versão: ") + texto_versao(versao_instalada()));
    EXPECT_EQ(vazio.Label6->text(), QString::fromUtf8("Módulo ATENDIMENTO"));
    EXPECT_EQ(vazio.lbl_id_licenciada->text(), "000");
    EXPECT_EQ(vazio.lbl_licenciada->text(), QString::fromUtf8("(nome não informado)"));
    EXPECT_EQ(vazio.lbl_id_unidade->text(), "000");
    EXPECT_EQ(vazio.lbl_unidade->text(), QString::fromUtf8("(nome não informado)"));
    EXPECT_EQ(vazio.lbl_estacao->text(), QString::fromUtf8("(não informado)"));

    // Company 7 and unit 1234 with their names; the station name goes in the settings file.
    for (const auto& [id, valor] : {std::pair{"pID_EMPRESA", "7"}, std::pair{"pNM_EMPRESA", "Pães São João"},
                                    std::pair{"pID_UNIDADE", "1234"}, std::pair{"pNM_UNIDADE", "Loja Centro"}})
        sql(QString::fromUtf8("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('%1', '%2') MATCHING (ID_PARAMETRO)")
                .arg(id, QString::fromUtf8(valor)));
    grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 2");
    TfAbout a(nullptr);
    // The company id is padded with zeros to three digits (7 gives "007"). The four-digit unit id
    // stays "1234".
    EXPECT_EQ(a.lbl_id_licenciada->text(), "007");
    EXPECT_EQ(a.lbl_licenciada->text(), QString::fromUtf8("Pães São João"));
    EXPECT_EQ(a.lbl_id_unidade->text(), "1234");
    EXPECT_EQ(a.lbl_unidade->text(), "Loja Centro");
    EXPECT_EQ(a.lbl_estacao->text(), "CAIXA 2");

    // A company id that is not a number makes the About box's constructor throw
    // std::runtime_error.
    sql("UPDATE PARAMETRO SET DS_PARAMETRO = 'x7' WHERE ID_PARAMETRO = 'pID_EMPRESA'");
    EXPECT_THROW(TfAbout b(nullptr), std::runtime_error);
}

// ============================================================ process log

TEST_F(JanelasShell, AboutAndProcessLogHaveNoDefaultButton) {
    // Each push button of both windows is focused and given Return, and the window must stay
    // visible. Only Esc closes each one.
    TfAbout a(nullptr);
    TfShowLog l(nullptr);
    for (QDialog* d : {static_cast<QDialog*>(&a), static_cast<QDialog*>(&l)}) {
        SCOPED_TRACE(d->metaObject()->className());
        teclado::ativa(d);
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            b->setFocus();
            teclado::tecla(b, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible()) << b->objectName().toStdString();
        }
        teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    }
}

// traducoes_qt_ptbr must return a translator, already installed, for Qt's own texts. It is removed
// and deleted afterwards so later tests run without it.
TEST_F(JanelasShell, QtsOwnDialogTextsAreInBrazilianPortuguese) {
    QTranslator* t = traducoes_qt_ptbr();
    ASSERT_NE(t, nullptr);
    QInputDialog d;
    d.setLabelText("Providenciar troco para R$:");
    // The input dialog builds its buttons only when shown, so it is shown before they are
    // collected.
    d.show();
    QStringList textos;
    // Accelerator ampersands are removed and the list sorted, so the check does not depend on the
    // button order or on shortcut letters.
    for (QPushButton* b : d.findChildren<QPushButton*>()) textos << b->text().remove('&');
    d.hide();
    QCoreApplication::removeTranslator(t);
    delete t;
    textos.sort();
    EXPECT_EQ(textos, (QStringList{"Cancelar", "OK"}));
}

// Empty log: no rows and an empty text box.
TEST_F(JanelasShell, ProcessLogListsTheFiftyNewestRuns) {
    TfShowLog vazio(nullptr);
    vazio.load_logs();
    EXPECT_EQ(vazio.lb1->count(), 0);
    EXPECT_EQ(vazio.Memo1->toPlainText(), "");

    // Row i gets id i, day 1 + i % 28 and minute i. For i = 55 that is day 28 at 08:55, so the
    // newest row shows "28/03/2026  08:55" with two blanks.
    for (int i = 1; i <= 55; ++i)
        sql(QStringLiteral("INSERT INTO LOGPROC (ID_LOGPROC, DT_LOGPROC, ID_UNIDADE_ESTACAO, DS_LOGPROC) "
                           "VALUES (%1, '2026-03-%2 08:%3:59', 1, 'Execução %1\rpasso 1\rconcluída')")
                .arg(i)
                .arg(1 + i % 28, 2, 10, QChar('0'))
                .arg(i, 2, 10, QChar('0')));
    TfShowLog w(nullptr);
    w.load_logs();
    // Fifty of the fifty-five rows are listed, taken by id from 55 down to 6. By date, the five
    // oldest rows would be ids 28, 1, 29, 2 and 30, so the order is by id; ids 1 to 5 are dropped.
    ASSERT_EQ(w.lb1->count(), 50);
    ASSERT_EQ(ar_logs.size(), 50u);
    EXPECT_EQ(w.lb1->item(0)->text(), "28/03/2026  08:55");
    EXPECT_EQ(ar_logs[0].id_log, 55);
    EXPECT_EQ(ar_logs[49].id_log, 6);
    // The first row is chosen at load, and its text is shown with the stored CRs read back as line
    // breaks.
    EXPECT_EQ(w.lb1->currentRow(), 0);
    EXPECT_EQ(w.Memo1->toPlainText(), QString::fromUtf8("Execução 55\npasso 1\nconcluída"));
    // Row 3 is id 52 (55, 54, 53, 52), and choosing it replaces the text.
    w.lb1->setCurrentRow(3);
    EXPECT_EQ(w.Memo1->toPlainText(), QString::fromUtf8("Execução 52\npasso 1\nconcluída"));
    // The load leaves the database connection closed.
    EXPECT_FALSE(dm->conectado());
}

// ============================================================ configuration

class Configuracao : public BaseWebTeste {
protected:
    // The signed-in clerk is user 5, whose stored password is the hash of "velha". estado_app 2
    // and id_usuario_logado 5 are the globals the window reads to find who is signed in.
    void SetUp() override {
        BaseWebTeste::SetUp();
        define_identidade(31, "KEYUNI", 8, "KEYEST");
        sql(QStringLiteral("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
                           "VALUES (5, 'ana@loja.com', 'Ana', '%1', 1)")
                .arg(gera_hash_senha("velha")));
        estado_app = 2;
        id_usuario_logado = 5;
    }
    // The window is destroyed before the base fixture tears down the database and the server.
    void TearDown() override {
        w.reset();
        BaseWebTeste::TearDown();
    }
    // cfg_carregado is set only after carrega_dados: changes made while filling do not count.
    // Setting it afterwards lets the tests' own changes enable Aplicar. cfg_aplicou is cleared so
    // each test sees only its own apply.
    void abre() {
        w = std::make_unique<TfConfig>(nullptr);
        w->carrega_dados();
        cfg_aplicou = false;
        cfg_carregado = true;
    }
    // The password dialog answered by a clerk typing these.
    void troca_senha(const QString& atual, const QString& nova) {
        mensagens::fila_modal([atual, nova](QDialog* d) {
            auto* t = static_cast<TfTrocaSenha*>(d);
            t->ed_DS_SENHA_ATUAL->setText(atual);
            t->ed_DS_SENHA_NOVA->setText(nova);
            t->ed_DS_SENHA_NOVA_REPEAT->setText(nova);
            t->btn_GravaCliClick();
            return t->result();
        });
        // Opens the password dialog modally; the queued answer fills it and confirms.
        w->btn_chanjapassClick();
    }
    // An accepted cadParam answer carrying the given PARAMETROS array.
    static nlohmann::ordered_json ok(nlohmann::ordered_json parametros) {
        return nlohmann::ordered_json::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"PARAMETROS", parametros}}});
    }
    // The hash currently stored for the clerk.
    QString senha_gravada() { return valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = 5").toString(); }
    // The clerk's option rows (611, 612) and user 6's (613, 614), each column
    // of a row with a value of its own.
    void semeia_opcoes() {
        // User 6 is added only when missing, so the function can run once per loop case after the
        // rows are deleted.
        if (conta("USUARIO", "ID_USUARIO_UNIDADE = 6") == 0)
            sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
                "VALUES (6, 'bia@loja.com', 'Bia', 'hash-da-bia', 1)");
        for (const char* linha : {"611, 5, 'op_ValAuto', '2'", "612, 5, 'COR', 'azul'", "613, 6, 'op_ValAuto', '0'",
                                  "614, 6, 'TEMA', 'escuro'"})
            sql(QStringLiteral("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, "
                               "DS_PARAMETRO_USR) VALUES (%1)").arg(QLatin1String(linha)));
    }
    // Every user option row, in id order: "id|user|key|value; ...".
    std::string opcoes_gravadas() {
        return linhas("SELECT ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR "
                      "FROM PARAMETRO_USR ORDER BY ID_PARAMETRO_USR")
            .join("; ")
            .toStdString();
    }
    // The clerk goes to the user page and ticks the option with the space bar.
    void marca_opcao() {
        teclado::ativa(w.get());
        w->seleciona_no(1);
        w->cb_opValAutoCD->setFocus();
        teclado::tecla(w->cb_opValAutoCD, Qt::Key_Space);
    }
    std::unique_ptr<TfConfig> w;
};

// Loading reads the three preferences from the settings file and the clerk's option row 70 with
// value "1" (ticked). Two change items are prepared: the option, and DS_SENHA holding the stored
// hash.
TEST_F(Configuracao, LoadingFillsThePagesWithoutCountingAsChanges) {
    grava_ini("Preferences", "syncOnStart", "1");
    grava_ini("Preferences", "syncOnQuit", "0");
    grava_ini("Preferences", "verNVini", "1");
    sql("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) VALUES (70, 5, 'op_ValAuto', '1')");
    // Built without abre, so cfg_carregado keeps whatever value the filling left and the changes
    // below do not enable Aplicar.
    w = std::make_unique<TfConfig>(nullptr);
    w->carrega_dados();
    EXPECT_TRUE(w->cb_syncOnStart->isChecked());
    EXPECT_FALSE(w->cb_syncOnQuit->isChecked());
    EXPECT_TRUE(w->cb_verNVini->isChecked());
    EXPECT_TRUE(w->cb_opValAutoCD->isChecked());
    EXPECT_EQ(w->lbl_usr_email->text(), "ana@loja.com");
    EXPECT_EQ(w->lbl_usr_nome->text(), "Ana");
    EXPECT_EQ(itens_alterados.size(), 2u);
    EXPECT_EQ(itens_alterados[0].op_parametro, "op_ValAuto");
    EXPECT_EQ(itens_alterados[1].op_parametro, "DS_SENHA");
    EXPECT_TRUE(confere_senha("velha", itens_alterados[1].ds_parametro));
    // Changes while filling do not count.
    w->cb_syncOnQuit->setChecked(true);
    w->cb_opValAutoCD->setChecked(false);
    EXPECT_FALSE(w->btn_Aplicar->isEnabled());
    EXPECT_FALSE(itens_alterados[0].alterado);
    // Once loading is marked done, a change enables Aplicar.
    cfg_carregado = true;
    w->cb_syncOnQuit->setChecked(false);
    EXPECT_TRUE(w->btn_Aplicar->isEnabled());
    EXPECT_FALSE(dm->conectado());
}

// Tree nodes 0 to 4 choose pages 0, 1, 2, 2 and 3: nodes 2 and 3 share a page.
TEST_F(Configuracao, TreeNodesChooseThePages) {
    abre();
    const int paginas[] = {0, 1, 2, 2, 3};
    for (int no = 0; no < 5; ++no) {
        w->seleciona_no(no);
        EXPECT_EQ(w->pc1->currentIndex(), paginas[no]) << no;
    }
    // By the time node 4 has been chosen, the printer page's contents have been loaded.
    EXPECT_TRUE(w->impressora_carregada);
}

// Only a preference changed: Ok writes all three preferences and accepts the dialog without any
// web request. The stored printer keys, even a model or code page the lists lack, stay as they
// were.
TEST_F(Configuracao, OnlyAPreferenceChangedWritesTheSettingsAndClosesWithoutTheWeb) {
    grava_ini("PosPrinter", "Modelo", "4");
    grava_ini("PosPrinter", "Porta", "/dev/usb/lp9");
    grava_ini("PosPrinter", "PaginaDeCodigo", "5");
    abre();
    w->cb_syncOnQuit->setChecked(true);
    w->btn_OkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(cfg_aplicou);
    EXPECT_EQ(le_ini("Preferences", "syncOnStart"), "0");
    EXPECT_EQ(le_ini("Preferences", "syncOnQuit"), "1");
    EXPECT_EQ(le_ini("Preferences", "verNVini"), "0");
    EXPECT_EQ(le_ini("PosPrinter", "Modelo"), "4");
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "/dev/usb/lp9");
    EXPECT_EQ(le_ini("PosPrinter", "PaginaDeCodigo"), "5");
    EXPECT_EQ(web->pedidos().size(), 0u);
}

// The printer page offers 14 models and 7 code pages. The stored 1 and 2 select "ppEscPosEpson"
// and "pc850", and the stored TCP port is selected too.
TEST_F(Configuracao, ReceiptPageReadsAndWritesThePrinterKeys) {
    grava_ini("PosPrinter", "Modelo", "1");
    grava_ini("PosPrinter", "PaginaDeCodigo", "2");
    grava_ini("PosPrinter", "Porta", "TCP:10.9.9.9:9100");
    abre();
    w->seleciona_no(4);
    EXPECT_EQ(w->cbxModelo->count(), 14);
    EXPECT_EQ(w->cbxPagCodigo->count(), 7);
    EXPECT_EQ(w->cbxModelo->currentText(), "ppEscPosEpson");
    EXPECT_EQ(w->cbxPagCodigo->currentText(), "pc850");
    // The stored port is offered and chosen, also when typed in before.
    EXPECT_EQ(w->cbxPorta->currentText(), "TCP:10.9.9.9:9100");
    EXPECT_GE(w->cbxPorta->currentIndex(), 0);
    EXPECT_FALSE(w->btn_Aplicar->isEnabled());
    // Choosing model index 8 enables Aplicar, and applying writes "8" while leaving the other two
    // keys alone.
    w->cbxModelo->setCurrentIndex(8);
    EXPECT_TRUE(w->btn_Aplicar->isEnabled());
    w->btn_AplicarClick();
    EXPECT_EQ(le_ini("PosPrinter", "Modelo"), "8");
    EXPECT_EQ(le_ini("PosPrinter", "PaginaDeCodigo"), "2");
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "TCP:10.9.9.9:9100");
    // A listed port can be chosen instead of the stored one.
    w->cbxPorta->setCurrentIndex(w->cbxPorta->findText("TCP:192.168.0.31:9100"));
    w->btn_AplicarClick();
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "TCP:192.168.0.31:9100");
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
    EXPECT_EQ(cor(w->lbl_msg), QColor(0, 0, 255));
    EXPECT_EQ(web->pedidos().size(), 0u);
}

// The port list offers every port posprinter_portas returns plus the listed TCP port, but not
// ports of another system's naming. A stored port not present now still shows as the current text.
TEST_F(Configuracao, ThePortListOffersUsablePortsAndTakesATypedOne) {
    grava_ini("PosPrinter", "Porta", "/dev/usb/lp7");
    abre();
    w->seleciona_no(4);
    QStringList itens;
    for (int i = 0; i < w->cbxPorta->count(); ++i) itens << w->cbxPorta->itemText(i);
    // Ports of another system the printer layer refuses are not offered.
    for (const char* nao : {"LPT1", "\\\\localhost\\Epson", "c:\\temp\\ecf.txt"})
        EXPECT_FALSE(itens.contains(QString::fromLatin1(nao))) << nao;
    for (const std::string& p : posprinter_portas()) EXPECT_TRUE(itens.contains(QString::fromStdString(p)));
    EXPECT_TRUE(itens.contains("TCP:192.168.0.31:9100"));
    EXPECT_EQ(w->cbxPorta->currentText(), "/dev/usb/lp7");  // stored, though not present now
    ASSERT_TRUE(w->cbxPorta->isEditable());

    // A file port typed in by the clerk, then Ok.
    w->show();
    QLineEdit* ed = w->cbxPorta->lineEdit();
    ed->setFocus();
    // Select all and Backspace empty the field before typing.
    ed->selectAll();
    QKeyEvent apaga(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(ed, &apaga);
    const QString digitado = pasta() + "/cupom.prn";
    for (QChar c : digitado) {
        // Key code 0 with the character as text inserts that character, as a keyboard would.
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(ed, &k);
    }
    // The typed text becomes the current text and counts as a change.
    EXPECT_EQ(w->cbxPorta->currentText(), digitado);
    EXPECT_TRUE(w->btn_Aplicar->isEnabled());
    w->btn_OkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Ok writes the typed port to the settings file.
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), digitado);

    // Opened again, the typed port is there to be chosen.
    w.reset();
    abre();
    w->seleciona_no(4);
    // Reopened, the window offers and selects the typed port.
    EXPECT_EQ(w->cbxPorta->currentText(), digitado);
}

// A stored model 40 and code page 9 match no list entry, so both lists show index -1. Ok with only
// a preference changed keeps all three printer keys as stored.
TEST_F(Configuracao, AStoredModelOrCodePageOutsideTheListsIsKeptAfterOk) {
    grava_ini("PosPrinter", "Modelo", "40");
    grava_ini("PosPrinter", "PaginaDeCodigo", "9");
    grava_ini("PosPrinter", "Porta", "/dev/usb/lp0");
    abre();
    w->seleciona_no(4);
    EXPECT_EQ(w->cbxModelo->currentIndex(), -1);
    EXPECT_EQ(w->cbxPagCodigo->currentIndex(), -1);
    w->cb_syncOnStart->setChecked(true);
    w->btn_OkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(le_ini("Preferences", "syncOnStart"), "1");
    EXPECT_EQ(le_ini("PosPrinter", "Modelo"), "40");
    EXPECT_EQ(le_ini("PosPrinter", "PaginaDeCodigo"), "9");
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "/dev/usb/lp0");
}

// A wrong current password leaves the password item unmarked and Aplicar disabled. The right one
// with blanks (" nova1 ") marks it and shows a blue notice for six seconds.
TEST_F(Configuracao, OptionAndPasswordAreSentInOrderAndStoredFromTheAnswer) {
    abre();
    // A wrong current password changes nothing.
    troca_senha("errada", "nova1");
    EXPECT_FALSE(itens_alterados[1].alterado);
    EXPECT_FALSE(w->btn_Aplicar->isEnabled());
    troca_senha("velha", " nova1 ");
    EXPECT_TRUE(itens_alterados[1].alterado);
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("Clique no botão \"Aplicar\" para efetivar a troca da senha"));
    EXPECT_EQ(cor(w->lbl_msg), QColor(0, 0, 255));
    EXPECT_EQ(w->Timer1.interval(), 6000);
    w->cb_opValAutoCD->setChecked(true);
    // Ticking the box marks the option item.
    EXPECT_TRUE(itens_alterados[0].alterado);
    // The password is not stored before the web service took it.
    EXPECT_TRUE(confere_senha("velha", senha_gravada()));

    // The answer returns three rows: the clerk's option under id 71, the password under id 0 with
    // owner 2, and a unit parameter under id 900 with owner 0.
    web->responde_json("cadParam.php",
                       ok({{{"ID_PARAMETRO", 71}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "1"},
                            {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}},
                           {{"ID_PARAMETRO", 0}, {"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"}, {"DS_PARAMETRO", "nova1"},
                            {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}},
                           {{"ID_PARAMETRO", 900}, {"OP_OWNER", 0}, {"OP_PARAMETRO", "pX"}, {"DS_PARAMETRO", "abc"},
                            {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 0}}}));
    w->btn_AplicarClick();
    ASSERT_EQ(web->conta("cadParam.php"), 1u);
    const auto j = web->ultimo("cadParam.php").json();
    auto esperado = MEMBROS_ENVELOPE;
    esperado.push_back("ID_USUARIO_UNIDADE");
    esperado.push_back("PARAMETROS");
    EXPECT_EQ(membros(j), esperado);
    EXPECT_EQ(j["ID_UNIDADE"], 31);
    EXPECT_EQ(j["CD_KEY_UNIDADE"], "KEYUNI");
    EXPECT_EQ(j["ID_UNIDADE_ESTACAO"], 8);
    EXPECT_EQ(j["CD_KEY_UNIDADE_ESTACAO"], "KEYEST");
    EXPECT_EQ(j["ID_USUARIO_UNIDADE"], 5);
    // The two changed items go out in order, option then password, without ID_PARAMETRO or user
    // id. The password is sent as typed and trimmed, not as its hash.
    const nlohmann::ordered_json params = nlohmann::ordered_json::array(
        {{{"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "1"}, {"OP_HAS_FILE", 0}},
         {{"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"}, {"DS_PARAMETRO", "nova1"}, {"OP_HAS_FILE", 0}}});
    EXPECT_EQ(j["PARAMETROS"], params);

    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
    EXPECT_FALSE(w->btn_Aplicar->isEnabled());
    EXPECT_TRUE(cfg_aplicou);
    // A stored answer clears both change marks and disables Aplicar.
    EXPECT_FALSE(itens_alterados[0].alterado || itens_alterados[1].alterado);
    // The option is stored under the id the answer gave, and the unit parameter under 900.
    EXPECT_EQ(valor("SELECT DS_PARAMETRO_USR FROM PARAMETRO_USR WHERE ID_PARAMETRO_USR = 71 AND ID_USUARIO_UNIDADE = 5 "
                    "AND OP_PARAMETRO_USR = 'op_ValAuto'").toString(), "1");
    EXPECT_EQ(valor("SELECT DS_PARAMETRO_UNI FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 900").toString(), "abc");
    // Stored as its hash, never in clear.
    const QString gravada = senha_gravada();
    EXPECT_NE(gravada, "nova1");
    EXPECT_TRUE(confere_senha("nova1", gravada));
    // The change item keeps the new hash, so a later password check compares with it.
    EXPECT_EQ(itens_alterados[1].ds_parametro, gravada);
    EXPECT_TRUE(mensagens::registros().empty());
}

// Ok without a connection shows the red message and sends nothing, yet writes the changed
// preference; the dialog is not accepted.
TEST_F(Configuracao, FailedAppliesKeepTheChangesAndStoreNothing) {
    abre();
    troca_senha("velha", "nova1");
    w->cb_syncOnStart->setChecked(true);
    {
        VariavelAmbiente sem_conexao("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
        w->btn_OkClick();
    }
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ERRO: Sem conexão web. Tente novamente"));
    EXPECT_EQ(cor(w->lbl_msg), QColor(255, 0, 0));
    EXPECT_EQ(web->pedidos().size(), 0u);
    EXPECT_EQ(le_ini("Preferences", "syncOnStart"), "1");  // written all the same
    EXPECT_NE(w->result(), QDialog::Accepted);

    // A refusal shows the service's DS_ERRO; an empty body shows "ERRO API WEB". After each,
    // Aplicar stays enabled, the password item stays marked, and the stored hash is still the old
    // one.
    web->responde_json("cadParam.php", nlohmann::ordered_json::array({{{"ID_ERRO", 9}, {"DS_ERRO", "Usuário sem permissão"}}}));
    w->btn_AplicarClick();
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("Usuário sem permissão"));
    web->responde("cadParam.php", 200, "");
    w->btn_AplicarClick();
    EXPECT_EQ(w->lbl_msg->text(), "ERRO API WEB");
    EXPECT_TRUE(w->btn_Aplicar->isEnabled());
    EXPECT_TRUE(itens_alterados[1].alterado);
    EXPECT_FALSE(cfg_aplicou);
    EXPECT_TRUE(confere_senha("velha", senha_gravada()));

    // With the service back, the same password goes out.
    web->responde_json("cadParam.php", ok({{{"ID_PARAMETRO", 0}, {"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"},
                                            {"DS_PARAMETRO", "nova1"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}}}));
    w->btn_OkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    const auto j = web->ultimo("cadParam.php").json();
    ASSERT_EQ(j["PARAMETROS"].size(), 1u);
    EXPECT_EQ(j["PARAMETROS"][0]["DS_PARAMETRO"], "nova1");
    EXPECT_TRUE(confere_senha("nova1", senha_gravada()));
    // Three requests in all: the call without a connection never reached the server.
    EXPECT_EQ(web->conta("cadParam.php"), 3u);
}

TEST_F(Configuracao, AnAnswerWithABadRepeatedOrUnsentIdOrAMemberOfTheWrongKindWritesNothing) {
    // A user parameter sound, then the element the service got wrong.
    const nlohmann::ordered_json usr = {{"ID_PARAMETRO", 61}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "COR"},
                                        {"DS_PARAMETRO", "azul"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}};
    struct Caso {
        const char* nome;
        std::string corpo;
        const char* erro;  // the start of the error box's text; empty: the message line
        // The message line expected when the case ends without an error box.
        const char* linha;
    } casos[] = {
        // 4294967301 wraps to 5, the clerk's own user.
        {"password for a user id past 32 bits",
         ok({usr, {{"ID_PARAMETRO", 0}, {"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"}, {"DS_PARAMETRO", "outra"},
                   {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 4294967301LL}}}).dump(),
         "Campo ID_USUARIO_UNIDADE inválido na resposta do servidor (inteiro fora da faixa: 4294967301)", ""},
        {"parameter id not a number",
         ok({usr, {{"ID_PARAMETRO", "x"}, {"OP_OWNER", 0}, {"OP_PARAMETRO", "LOGO"}, {"DS_PARAMETRO", "1"},
                   {"OP_HAS_FILE", 0}}}).dump(),
         "Campo ID_PARAMETRO inválido na resposta do servidor (valor não é um inteiro: \"x\")", ""},
        {"element not an object", ok({usr, 7}).dump(), "Campo OP_OWNER ausente na resposta do servidor", ""},
        // User 6 was not sent: the answer may not change another's password
        // or options.
        {"password for a user not sent",
         ok({usr, {{"ID_PARAMETRO", 0}, {"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"}, {"DS_PARAMETRO", "outra"},
                   {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 6}}}).dump(),
         "Campo ID_USUARIO_UNIDADE inválido na resposta do servidor (usuário não enviado: 6)", ""},
        {"user parameter for a user not sent",
         ok({{{"ID_PARAMETRO", 62}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "2"},
              {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 6}},
             usr}).dump(),
         "Campo ID_USUARIO_UNIDADE inválido na resposta do servidor (usuário não enviado: 6)", ""},
        {"parameter id zero",
         ok({usr, {{"ID_PARAMETRO", 0}, {"OP_OWNER", 0}, {"OP_PARAMETRO", "LOGO"}, {"DS_PARAMETRO", "1"},
                   {"OP_HAS_FILE", 0}}}).dump(),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id não positivo: 0)", ""},
        {"parameter id negative",
         ok({{{"ID_PARAMETRO", -61}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "COR"}, {"DS_PARAMETRO", "verde"},
              {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}},
             usr}).dump(),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id não positivo: -61)", ""},
        {"parameter id repeated",
         ok({usr, {{"ID_PARAMETRO", 61}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "COR"}, {"DS_PARAMETRO", "verde"},
                   {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}}}).dump(),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id repetido: 61)", ""},
        // One option twice under two ids: which one stood would depend on
        // the order of the elements.
        {"the clerk's option twice under two ids",
         ok({{{"ID_PARAMETRO", 611}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "2"},
              {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}},
             {{"ID_PARAMETRO", 700}, {"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "1"},
              {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}}}).dump(),
         "Campo OP_PARAMETRO inválido na resposta do servidor (opção repetida: op_ValAuto)", ""},
        {"a unit option twice under two ids",
         ok({usr, {{"ID_PARAMETRO", 601}, {"OP_OWNER", 0}, {"OP_PARAMETRO", "nmLic"}, {"DS_PARAMETRO", "Loja A"},
                   {"OP_HAS_FILE", 0}},
             {{"ID_PARAMETRO", 620}, {"OP_OWNER", 0}, {"OP_PARAMETRO", "nmLic"}, {"DS_PARAMETRO", "Loja B"},
              {"OP_HAS_FILE", 0}}}).dump(),
         "Campo OP_PARAMETRO inválido na resposta do servidor (opção repetida: nmLic)", ""},
        {"refusal whose reason is a number", R"([{"ID_ERRO":9,"DS_ERRO":404}])", "", "ERRO API WEB"},
    };
    // Another user of the unit, whose password the answer names in a case.
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
        "VALUES (6, 'bia@loja.com', 'Bia', 'hash-da-bia', 1)");
    abre();
    troca_senha("velha", "nova1");
    // All cases run on one window with the password change pending. Aplicar must stay enabled
    // after each failure (asserted at the top of the loop) for the next case to run.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the recorded messages so each case counts only its own box.
        mensagens::limpa_registros();
        web->responde("cadParam.php", 200, c.corpo);
        ASSERT_TRUE(w->btn_Aplicar->isEnabled());
        QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
        if (*c.erro) {
            ASSERT_EQ(mensagens::registros().size(), 1u);
            EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
            EXPECT_TRUE(mensagens::registros()[0].texto.startsWith(QString::fromUtf8(c.erro)))
                << mensagens::registros()[0].texto.toStdString();
        } else {
            EXPECT_TRUE(mensagens::registros().empty());
            EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8(c.linha));
        }
        // Nothing of the answer was stored, the clerk's password least of all.
        EXPECT_EQ(conta("PARAMETRO_USR"), 0);
        EXPECT_EQ(conta("PARAMETRO_UNI"), 0);
        EXPECT_TRUE(confere_senha("velha", senha_gravada()));
        EXPECT_EQ(valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = 6").toString(), "hash-da-bia");
        EXPECT_FALSE(cfg_aplicou);
    }
}

namespace {

// A user option of the answer as the service gives it back for the clerk.
nlohmann::ordered_json opcao_do_usuario(int id_parametro, const char* valor) {
    // The clerk's op_ValAuto under the given id and value, owner 1, user 5.
    return {{"ID_PARAMETRO", id_parametro}, {"OP_OWNER", 1},          {"OP_PARAMETRO", "op_ValAuto"},
            {"DS_PARAMETRO", valor},        {"OP_HAS_FILE", 0},       {"ID_USUARIO_UNIDADE", 5}};
}

// The new password as the service returns it: id 0, owner 2, text as typed.
const nlohmann::ordered_json SENHA_NOVA = {{"ID_PARAMETRO", 0},      {"OP_OWNER", 2},    {"OP_PARAMETRO", "DS_SENHA"},
                                           {"DS_PARAMETRO", "nova1"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}};
// A unit parameter under id 900, owner 0, no user.
const nlohmann::ordered_json PARAMETRO_DA_UNIDADE = {{"ID_PARAMETRO", 900},   {"OP_OWNER", 0},    {"OP_PARAMETRO", "pX"},
                                                     {"DS_PARAMETRO", "abc"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 0}};

}  // namespace

// Rows 611 and 612 belong to the clerk, 613 and 614 to user 6. The clerk's stored "2" shows the
// box unticked. The answer must not move the clerk's option onto another user's id, or onto the
// clerk's own row of "COR".
TEST_F(Configuracao, AnAnswerGivingTheClerkAnotherUsersRowOrARowOfAnotherOptionWritesNothing) {
    struct Caso {
        const char* nome;
        nlohmann::ordered_json parametros;
        const char* erro;
    } casos[] = {
        {"the other user's row of the same option", nlohmann::ordered_json::array({opcao_do_usuario(613, "1")}),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id de outro usuário: 613)"},
        {"the other user's row of another option", nlohmann::ordered_json::array({opcao_do_usuario(614, "1")}),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id de outro usuário: 614)"},
        {"after the password and a unit parameter",
         nlohmann::ordered_json::array({SENHA_NOVA, PARAMETRO_DA_UNIDADE, opcao_do_usuario(613, "1")}),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id de outro usuário: 613)"},
        // The clerk's "COR" would be lost for good: the refresh sends a row
        // only on the day it changes.
        {"the clerk's own row of another option", nlohmann::ordered_json::array({opcao_do_usuario(612, "1")}),
         "Campo ID_PARAMETRO inválido na resposta do servidor (id de outra opção: 612)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM PARAMETRO_USR");
        // The password hash and option rows are reset per case so each case starts from the same
        // stored state.
        sql(QStringLiteral("UPDATE USUARIO SET DS_SENHA = '%1' WHERE ID_USUARIO_UNIDADE = 5").arg(gera_hash_senha("velha")));
        semeia_opcoes();
        const std::string antes = opcoes_gravadas();
        mensagens::limpa_registros();
        // A fresh window per case, so it loads the freshly seeded rows.
        w.reset();
        abre();
        EXPECT_FALSE(w->cb_opValAutoCD->isChecked());
        troca_senha("velha", "nova1");
        marca_opcao();
        ASSERT_TRUE(w->cb_opValAutoCD->isChecked());
        web->responde_json("cadParam.php", ok(c.parametros));
        QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
        EXPECT_NE(w->lbl_msg->text().toStdString(), "ALTERAÇÕES EFETIVADAS COM SUCESSO");
        EXPECT_EQ(mensagens::registros().size(), 1u);
        if (!mensagens::registros().empty()) {
            EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
            EXPECT_TRUE(mensagens::registros()[0].texto.startsWith(QString::fromUtf8(c.erro)))
                << mensagens::registros()[0].texto.toStdString();
        }
        EXPECT_FALSE(cfg_aplicou);
        EXPECT_TRUE(w->btn_Aplicar->isEnabled());
        // Nothing of the answer was stored: every user keeps its rows.
        EXPECT_EQ(opcoes_gravadas(), antes);
        EXPECT_EQ(conta("PARAMETRO_UNI"), 0);
        EXPECT_TRUE(confere_senha("velha", senha_gravada()));

        // The clerk opens the window again and finds the option as it was.
        w.reset();
        mensagens::limpa_registros();
        EXPECT_NO_THROW(abre());
        EXPECT_FALSE(w->cb_opValAutoCD->isChecked());
        EXPECT_EQ(dm->veire_parametro_usr(6, "op_ValAuto", "x").toStdString(), "0");
    }
}

// The clerk ticks the box and the answer stores it under id 700 or under the clerk's own 611. With
// 700, row 611 is removed and 700 added; with 611, that row is updated in place. Other rows stay
// as seeded.
TEST_F(Configuracao, TheClerksOptionUnderAnotherIdReplacesTheOldRowAndEveryReaderStillWorks) {
    struct Caso {
        const char* nome;
        int id_parametro;
        const char* depois;
    } casos[] = {
        {"a new id", 700, "612|5|COR|azul; 613|6|op_ValAuto|0; 614|6|TEMA|escuro; 700|5|op_ValAuto|1"},
        {"the id of the clerk's row", 611, "611|5|op_ValAuto|1; 612|5|COR|azul; 613|6|op_ValAuto|0; 614|6|TEMA|escuro"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM PARAMETRO_USR");
        semeia_opcoes();
        mensagens::limpa_registros();
        w.reset();
        abre();
        EXPECT_FALSE(w->cb_opValAutoCD->isChecked());
        marca_opcao();
        web->responde_json("cadParam.php", ok(nlohmann::ordered_json::array({opcao_do_usuario(c.id_parametro, "1")})));
        QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
        EXPECT_TRUE(mensagens::registros().empty());
        EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
        EXPECT_EQ(cor(w->lbl_msg), QColor(0, 0, 255));
        EXPECT_TRUE(cfg_aplicou);
        EXPECT_EQ(opcoes_gravadas(), c.depois);

        // The clerk's option reads back wherever it is read.
        w.reset();
        EXPECT_NO_THROW(abre());
        EXPECT_TRUE(w->cb_opValAutoCD->isChecked());
        EXPECT_EQ(dm->veire_parametro_usr(5, "op_ValAuto", "x").toStdString(), "1");
        // Set to -1 first, so reading 1 afterwards proves the item dialog's constructor took the
        // new value.
        pvi_op_vl_auto = -1;
        EXPECT_NO_THROW(TfPedVenItem item(nullptr));
        EXPECT_EQ(pvi_op_vl_auto, 1);
        // User 6's row of the same option still reads "0".
        EXPECT_EQ(dm->veire_parametro_usr(6, "op_ValAuto", "x").toStdString(), "0");
    }
}

// A unit option the answer gives under a new id replaces the unit's rows of
// it, as the refresh does; a file the unit holds goes with it, since only
// the refresh brings files.
TEST_F(Configuracao, AUnitOptionUnderANewIdReplacesTheUnitsRowsAndKeepsItsFile) {
    // The unit holds a logo row (900) with file bytes, a name row (601) and a phone row (602).
    sql("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE, "
        "FL_PARAMETRO_FILE) VALUES (900, 'logoLic_BMP', 'antigo.bmp', 1, 'BYTES-DO-LOGO')");
    sql("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE) "
        "VALUES (601, 'nmLic', 'Loja Velha', 0)");
    sql("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE) "
        "VALUES (602, 'foneLic', '(11) 4000-0602', 0)");
    abre();
    marca_opcao();
    const nlohmann::ordered_json logo = {{"ID_PARAMETRO", 950},      {"OP_OWNER", 0},    {"OP_PARAMETRO", "logoLic_BMP"},
                                         {"DS_PARAMETRO", "novo.bmp"}, {"OP_HAS_FILE", 1}, {"ID_USUARIO_UNIDADE", 0}};
    const nlohmann::ordered_json nome = {{"ID_PARAMETRO", 620},       {"OP_OWNER", 0},    {"OP_PARAMETRO", "nmLic"},
                                         {"DS_PARAMETRO", "Loja Nova"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 0}};
    // The answer gives the logo under 950 with a new name and the unit name under 620, besides the
    // clerk's option.
    web->responde_json("cadParam.php", ok(nlohmann::ordered_json::array({opcao_do_usuario(700, "1"), logo, nome})));
    QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
    // The file column is cast to text, or shown as "-" when null. 601 and 900 are gone, 602 is
    // untouched, 620 holds the new name, and 950 carries the new name with the old file bytes.
    EXPECT_EQ(linhas("SELECT ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE, "
                     "COALESCE(CAST(FL_PARAMETRO_FILE AS VARCHAR(40)), '-') FROM PARAMETRO_UNI ORDER BY ID_PARAMETRO_UNI")
                  .join("; ")
                  .toStdString(),
              "602|foneLic|(11) 4000-0602|0|-; 620|nmLic|Loja Nova|0|-; 950|logoLic_BMP|novo.bmp|1|BYTES-DO-LOGO");
}

// The answer's option value is 1001 characters, longer than its column, so the database refuses
// the last element after the others were written. The whole apply is undone: option rows as
// before, no unit rows, old password, connection closed.
TEST_F(Configuracao, AnAnswerTheDatabaseRefusesPartWayStoresNothingAndAplicarSendsTheSameItemsAgain) {
    semeia_opcoes();
    const std::string antes = opcoes_gravadas();
    abre();
    troca_senha("velha", "nova1");
    marca_opcao();
    // The option's value is longer than its column holds: the database
    // refuses the last element, after the others were written.
    web->responde_json("cadParam.php",
                       ok(nlohmann::ordered_json::array(
                           {PARAMETRO_DA_UNIDADE, SENHA_NOVA, opcao_do_usuario(700, std::string(1001, '1').c_str())})));
    QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_NE(w->lbl_msg->text().toStdString(), "ALTERAÇÕES EFETIVADAS COM SUCESSO");
    EXPECT_FALSE(cfg_aplicou);
    EXPECT_TRUE(w->btn_Aplicar->isEnabled());
    EXPECT_EQ(opcoes_gravadas(), antes);
    EXPECT_EQ(conta("PARAMETRO_UNI"), 0);
    EXPECT_TRUE(confere_senha("velha", senha_gravada()));
    EXPECT_FALSE(dm->conectado());

    // Aplicar again sends the same items, the password as typed.
    mensagens::limpa_registros();
    // The retry sends the same two items, option then password, the password as typed, and this
    // time the option is stored under 700 in place of 611.
    web->responde_json("cadParam.php",
                       ok(nlohmann::ordered_json::array({opcao_do_usuario(700, "1"), SENHA_NOVA})));
    QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
    ASSERT_EQ(web->conta("cadParam.php"), 2u);
    const nlohmann::ordered_json enviados = nlohmann::ordered_json::array(
        {{{"OP_OWNER", 1}, {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", "1"}, {"OP_HAS_FILE", 0}},
         {{"OP_OWNER", 2}, {"OP_PARAMETRO", "DS_SENHA"}, {"DS_PARAMETRO", "nova1"}, {"OP_HAS_FILE", 0}}});
    EXPECT_EQ(web->ultimo("cadParam.php").json()["PARAMETROS"], enviados);
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
    EXPECT_EQ(opcoes_gravadas(), "612|5|COR|azul; 613|6|op_ValAuto|0; 614|6|TEMA|escuro; 700|5|op_ValAuto|1");
    EXPECT_TRUE(confere_senha("nova1", senha_gravada()));
}

namespace {

struct CasoOpcaoGuardada {
    // Shown by PrintTo and used as the case's test name.
    const char* nome;
    // Each entry is "id| value"; the '|' is replaced by the user and option columns before the
    // insert.
    std::vector<const char*> linhas;  // the clerk's rows of the option: "id, 'value'"
    int modo;                         // the item dialog's money-entry mode read from them
    const char* valor;                // the data module's look-up, "x" for none
};

// Prints the case by name in failure messages.
void PrintTo(const CasoOpcaoGuardada& c, std::ostream* os) { *os << c.nome; }

// Parameterized over the clerk's stored rows of op_ValAuto, with the windows that read it opened
// as a clerk would open them.
class OpcaoGuardada : public Configuracao, public ::testing::WithParamInterface<CasoOpcaoGuardada> {
protected:
    // The configuration window opened from the main window's menu, as the
    // clerk opens it: whether its box is ticked, and every message shown.
    bool caixa_pelo_menu() {
        // The main window is built first, then the sign-in globals are set, so the menu command
        // finds a signed-in clerk.
        TfMMenu menu;
        // The clerk signed in.
        estado_app = 2;
        id_usuario_logado = 5;
        bool aberta = false, marcada = false;
        // The queued answer records that the configuration window opened and reads its box before
        // rejecting it.
        mensagens::fila_modal([&](QDialog* d) {
            aberta = true;
            marcada = static_cast<TfConfig*>(d)->cb_opValAutoCD->isChecked();
            return static_cast<int>(QDialog::Rejected);
        });
        // The menu action opens the window modally, which runs the queued answer.
        menu.findChild<QAction*>("mnu_tools_config")->trigger();
        EXPECT_TRUE(aberta) << "the configuration window did not open";
        return marcada;
    }
    // The item dialog opened on the order's first line, as the clerk opens
    // it with a double click: the money-entry mode it took, -1 when it did
    // not open.
    int modo_no_item() {
        // An order window with one scanned item; the scan must leave exactly one line.
        TfPedVen j;
        carrega_pedido(j);
        j.show();
        teclado::ativa(&j);
        j.ed_inc->setFocus();
        teclado::digita(j.ed_inc, "7890000000017");
        teclado::tecla(j.ed_inc, Qt::Key_Return);
        EXPECT_EQ(j.ar_itens.size(), 1u);
        int modo = -1;
        pvi_op_vl_auto = -1;
        // pvi_op_vl_auto is read only when the modal dialog is the item dialog, so another dialog
        // leaves the mode at -1.
        mensagens::fila_modal([&modo](QDialog* d) {
            if (dynamic_cast<TfPedVenItem*>(d)) modo = pvi_op_vl_auto;
            return static_cast<int>(QDialog::Rejected);
        });
        // A person's double-click on the line.
        const QPoint ponto = j.sg1->visualItemRect(j.sg1->item(0, 1)).center();
        QTest::mouseClick(j.sg1->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
        QTest::mouseDClick(j.sg1->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
        QTest::mouseRelease(j.sg1->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
        return modo;
    }
};

}  // namespace

// Whatever rows of the option a station holds (two under different ids
// from an older refresh, a value that is no whole number), the clerk can
// open both windows, and every reader takes the same row and value: of two
// rows, the one of the highest id; a value that is no whole number, as no
// row at all. After the clerk applies a change, one row is left.
TEST_P(OpcaoGuardada, NoStoredRowKeepsTheClerkOutAndEveryReaderTakesTheSameValue) {
    const CasoOpcaoGuardada& c = GetParam();
    // Seeds the sale data the item scan in modo_no_item needs.
    sementes::venda_basica();
    // "611| '2'" becomes "611, 5, 'op_ValAuto',  '2'", a row of user 5's op_ValAuto.
    for (const char* linha : c.linhas)
        sql(QStringLiteral("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, "
                           "DS_PARAMETRO_USR) VALUES (%1)")
                .arg(QString::fromUtf8(linha).replace("|", ", 5, 'op_ValAuto', ")));
    // Another user's row of the option and the clerk's row of another
    // option, with ids around the clerk's, are never taken.
    sql("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) "
        "VALUES (900, 6, 'op_ValAuto', '7')");
    sql("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) "
        "VALUES (901, 5, 'op_ValAutoX', '8')");

    // The box is ticked for any mode but 2.
    EXPECT_EQ(caixa_pelo_menu(), c.modo != 2);
    EXPECT_EQ(modo_no_item(), c.modo);
    EXPECT_EQ(dm->veire_parametro_usr(5, "op_ValAuto", "x").toStdString(), c.valor);
    EXPECT_TRUE(mensagens::registros().empty())
        << (mensagens::registros().empty() ? "" : mensagens::registros()[0].texto.toStdString());

    // The clerk flips the box and applies; the web keeps the option under
    // the clerk's first row. One row is left, and every reader reads it.
    if (c.linhas.empty()) return;
    abre();
    const bool antes = w->cb_opValAutoCD->isChecked();
    teclado::ativa(w.get());
    w->seleciona_no(1);
    w->cb_opValAutoCD->setFocus();
    teclado::tecla(w->cb_opValAutoCD, Qt::Key_Space);
    ASSERT_NE(w->cb_opValAutoCD->isChecked(), antes);
    // The id before the '|' of the first listed row: "611| '2'" gives 611.
    const int id_primeira = QString::fromUtf8(c.linhas[0]).section('|', 0, 0).trimmed().toInt();
    // A ticked box is unticked by sending "2"; an unticked one is ticked by sending "1".
    const char* novo = antes ? "2" : "1";
    web->responde_json("cadParam.php", ok(nlohmann::ordered_json::array(
                                           {{{"ID_PARAMETRO", id_primeira}, {"OP_OWNER", 1},
                                             {"OP_PARAMETRO", "op_ValAuto"}, {"DS_PARAMETRO", novo},
                                             {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 5}}})));
    QTest::mouseClick(w->btn_Aplicar, Qt::LeftButton);
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
    // The window is destroyed before the rows are read, so nothing it still holds can count.
    w.reset();
    // One row of the clerk's option is left, under the first listed id with the new value; user
    // 6's row and the clerk's op_ValAutoX row are untouched.
    EXPECT_EQ(opcoes_gravadas(), QStringLiteral("%1|5|op_ValAuto|%2; 900|6|op_ValAuto|7; 901|5|op_ValAutoX|8")
                                     .arg(id_primeira)
                                     .arg(QLatin1String(novo))
                                     .toStdString());
    EXPECT_EQ(caixa_pelo_menu(), !antes);
    // After the change the item dialog reads mode 2 when "2" was sent and mode 1 when "1" was.
    EXPECT_EQ(modo_no_item(), antes ? 2 : 1);
    EXPECT_EQ(dm->veire_parametro_usr(5, "op_ValAuto", "x").toStdString(), novo);
    EXPECT_TRUE(mensagens::registros().empty());
}

// Of two rows the higher id wins: 700 '1' over 611 '2' gives mode 1. An empty value, a word, a
// decimal or a number too large reads as no row (mode 2), though the look-up returns the text
// itself. NULL returns the default "x". "0" gives mode 0 with the box ticked, and " 1 " with
// blanks still gives mode 1.
INSTANTIATE_TEST_SUITE_P(
    Configuracao, OpcaoGuardada,
    ::testing::Values(
        CasoOpcaoGuardada{"NoRow", {}, 2, "x"},
        CasoOpcaoGuardada{"TwoRowsTheNewerSaysCents", {"611| '2'", "700| '1'"}, 1, "1"},
        CasoOpcaoGuardada{"TwoRowsTheNewerSaysComma", {"700| '2'", "611| '1'"}, 2, "2"},
        CasoOpcaoGuardada{"TwoRowsTheNewerIsEmpty", {"611| '1'", "700| ''"}, 2, ""},
        CasoOpcaoGuardada{"EmptyText", {"611| ''"}, 2, ""},
        CasoOpcaoGuardada{"NullValue", {"611| NULL"}, 2, "x"},
        CasoOpcaoGuardada{"AWord", {"611| 'sim'"}, 2, "sim"},
        CasoOpcaoGuardada{"ADecimal", {"611| '1.0'"}, 2, "1.0"},
        CasoOpcaoGuardada{"ANumberTooLarge", {"611| '99999999999'"}, 2, "99999999999"},
        CasoOpcaoGuardada{"AnotherWholeNumber", {"611| '0'"}, 0, "0"},
        CasoOpcaoGuardada{"CentsWithBlanks", {"611| ' 1 '"}, 1, " 1 "}),
    [](const ::testing::TestParamInfo<CasoOpcaoGuardada>& i) { return std::string(i.param.nome); });

// Help writes its notice in red, and Timer1Timer hides it. A preference changed and then Esc
// closes the window as rejected without writing it: le_ini returns its default "x".
TEST_F(Configuracao, HelpEscAndCloseApplyNothing) {
    abre();
    w->btn_AjudaClick();
    EXPECT_EQ(w->lbl_msg->text(), QString::fromUtf8("AJUDA AINDA NÃO DISPONÍVEL"));
    EXPECT_EQ(cor(w->lbl_msg), QColor(255, 0, 0));
    w->Timer1Timer();
    EXPECT_TRUE(w->lbl_msg->isHidden());
    w->cb_verNVini->setChecked(true);
    teclado::ativa(w.get());
    ASSERT_TRUE(w->isVisible());
    teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(le_ini("Preferences", "verNVini", "x"), "x");
}

// ============================================================ outside texts

// Texts from the web service (error texts, names) are shown as plain text: a
// label that took them as markup would load the local file an <img> names.
TEST_F(Configuracao, OutsideTextsAreNeverReadAsMarkup) {
    const QString figura = QDir(pasta()).filePath("grande.png");
    {
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(figura));
    }
    // An img tag naming the local picture, served as a refusal's DS_ERRO and stored as names.
    const QString marcacao = QStringLiteral("<img src=\"%1\">").arg(figura);
    auto confere = [&](const QLabel* l, const char* onde) {
        EXPECT_EQ(l->text(), marcacao) << onde;
        EXPECT_LT(l->sizeHint().height(), 100) << onde;
    };
    const nlohmann::ordered_json recusa =
        nlohmann::ordered_json::array({{{"ID_ERRO", 3}, {"DS_ERRO", marcacao.toStdString()}}});

    // Version window: the web's DS_ERRO.
    web->responde_json(SCRIPT_VERSAO, nlohmann::ordered_json::array({recusa}));
    {
        TfUpdateV v(nullptr);
        v.FormActivate();
        confere(v.Label1, "versao");
    }
    // Password recovery: the web's DS_ERRO.
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (6, 'bia@loja.com', 'Bia', 1)");
    web->responde_json("/sendMailRedPassFromDesk.php", recusa);
    {
        TfRecuperarSenha r(nullptr);
        r.ed_DS_EMAIL->setText("bia@loja.com");
        r.btn_ConfirmaClick();
        confere(r.lbl_msg, "recuperacao");
    }
    // Configuration: the web's DS_ERRO and the user's name.
    sql(QStringLiteral("UPDATE USUARIO SET NM_USUARIO = '%1' WHERE ID_USUARIO_UNIDADE = 5").arg(marcacao));
    abre();
    confere(w->lbl_usr_nome, "nome do usuario");
    web->responde_json("cadParam.php", recusa);
    // A changed option gives Aplicar something to send, so the refusal reaches the message line.
    w->cb_opValAutoCD->setChecked(true);
    w->btn_AplicarClick();
    confere(w->lbl_msg, "configuracao");
    // About box: the unit's name.
    sql(QStringLiteral("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pNM_UNIDADE', '%1') "
                       "MATCHING (ID_PARAMETRO)").arg(marcacao));
    TfAbout a(nullptr);
    confere(a.lbl_unidade, "sobre");
    EXPECT_TRUE(mensagens::registros().empty());
}

// ============================================================ main window commands

class ComandosJanelas : public BaseWebTeste {
protected:
    // The main window goes before the base fixture tears down the server and the database.
    void TearDown() override {
        janela.reset();
        BaseWebTeste::TearDown();
    }
    // Records the class of the next window shown modally and lets `f` look at it.
    void espera_janela(const char* classe, std::function<void(QDialog*)> f = {}) {
        mensagens::fila_modal([this, classe, f](QDialog* d) {
            abertas.push_back(d->metaObject()->className());
            EXPECT_STREQ(d->metaObject()->className(), classe);
            if (f) f(d);
            return static_cast<int>(QDialog::Rejected);
        });
    }
    // The centre of status-bar panel i, for the double-click handler.
    QPoint centro_painel(int i) { return janela->StatusBar1->retangulo(i).center(); }
    std::unique_ptr<TfMMenu> janela;
    std::vector<std::string> abertas;
};

// Each command is paired with a queued answer, and the classes opened are checked in order at the
// end.
TEST_F(ComandosJanelas, MenusStatusBarAndButtonOpenTheirWindows) {
    janela = std::make_unique<TfMMenu>();
    // Given a width so each panel has a rectangle with a centre to click.
    janela->StatusBar1->resize(1400, 24);
    espera_janela("TfAbout");
    janela->findChild<QAction*>("mnu_stt_hlp_abo")->trigger();
    espera_janela("TfAbout");
    janela->StatusBar1DblClick(centro_painel(0));
    // While shown, the log window is the one the global fShowLog points to.
    espera_janela("TfShowLog", [](QDialog* d) { EXPECT_EQ(d, fShowLog); });
    janela->findChild<QAction*>("mnu_stt_logatu")->trigger();
    // An empty answer for the version window opened from the menu.
    web->responde_json(SCRIPT_VERSAO, nlohmann::ordered_json::array());
    espera_janela("TfUpdateV");
    janela->findChild<QAction*>("mnu_stt_hlp_atu")->trigger();
    // The typed address has blanks and capitals; the recovery dialog gets it trimmed and in lower
    // case.
    janela->ed_DS_EMAIL->setText("  Ana@Loja.COM ");
    espera_janela("TfRecuperarSenha", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "RECUPERAR SENHA");
        EXPECT_EQ(d->findChild<QLineEdit*>("ed_DS_EMAIL")->text(), "ana@loja.com");
    });
    janela->btn_recuperarsenha->click();
    // Alt+H is the menu item's alone.
    EXPECT_TRUE(janela->btn_recuperarsenha->shortcut().isEmpty());
    EXPECT_EQ(janela->mnu_stt_recuperarsenha->shortcut(), QKeySequence("Alt+H"));
    EXPECT_EQ(abertas, (std::vector<std::string>{"TfAbout", "TfAbout", "TfShowLog", "TfUpdateV", "TfRecuperarSenha"}));

    // Nobody signed in: the configuration opens neither from the menu nor from panel 3.
    abertas.clear();
    // Nobody is signed in: the menu command writes the error on the message line and the
    // double-click on panel 3 opens nothing.
    janela->mnu_tools_configClick(0);
    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8("ERRO: USUÁRIO NÃO LOGADO"));
    janela->StatusBar1DblClick(centro_painel(3));
    EXPECT_TRUE(abertas.empty());
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(ComandosJanelas, ConfigurationOpensAtThePageAskedFor) {
    sql("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, OP_STATUS) VALUES (5, 'ana@loja.com', 'Ana', 1)");
    janela = std::make_unique<TfMMenu>();
    estado_app = 2;
    id_usuario_logado = 5;
    janela->StatusBar1->resize(1400, 24);
    // Panel 3 is given a width of 100 so its centre can be clicked.
    janela->StatusBar1->define_largura(3, 100);
    int pagina = -1;
    // Checks the window's title, the signed-in clerk's address and that loading was marked done,
    // then records the open page.
    auto olha = [&pagina](QDialog* d) {
        auto* c = static_cast<TfConfig*>(d);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("CONFIGURAÇÕES"));
        EXPECT_EQ(c->lbl_usr_email->text(), "ana@loja.com");
        EXPECT_TRUE(cfg_carregado);
        pagina = c->pc1->currentIndex();
    };
    espera_janela("TfConfig", olha);
    // The menu opens page 0, panel 3 opens page 1 (the user page), and the command with 101 opens
    // page 0.
    janela->findChild<QAction*>("mnu_tools_config")->trigger();
    EXPECT_EQ(pagina, 0);
    espera_janela("TfConfig", olha);
    janela->StatusBar1DblClick(centro_painel(3));
    EXPECT_EQ(pagina, 1);
    espera_janela("TfConfig", olha);
    janela->mnu_tools_configClick(101);
    EXPECT_EQ(pagina, 0);
    // The global fConfig is cleared once the window has closed.
    EXPECT_EQ(fConfig, nullptr);
    EXPECT_TRUE(mensagens::registros().empty());
}

// With verNVini "1" the main window's constructor checks the version; 99000000 differs from the
// installed one, so the version window opens titled "VERIFICAR", and the main window is in offline
// mode afterwards.
TEST_F(ComandosJanelas, StartUpCheckFindingAnotherVersionOpensTheVersionWindow) {
    grava_ini("Preferences", "verNVini", "1");
    web->responde(SCRIPT_VERSAO, 200, R"([[{"ID_ERRO":0,"DS_ERRO":"","VERSAO_ATUAL":"99000000"}]])");
    espera_janela("TfUpdateV", [](QDialog* d) { EXPECT_EQ(d->windowTitle(), "VERIFICAR"); });
    janela = std::make_unique<TfMMenu>();
    EXPECT_EQ(abertas, std::vector<std::string>{"TfUpdateV"});
    EXPECT_TRUE(janela->modo_offline());
}

#include "test_janelas_shell.moc"
