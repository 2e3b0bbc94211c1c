// Customer registration window: rows, checks, web post, local store, city
// suggestions and the CEP look-up.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <QImage>
#include <QAction>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/u_dispositivo.h"
#include "sales/u_fcadcli.h"
#include "sales/u_fselclifor.h"
#include "sales/u_novoclifor.h"
#include "shell/u_fmmenu.h"
#include "shell/u_icones.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "support/ambiente.h"
#include "support/cabe_texto.h"
#include "support/base_teste.h"
#include "support/rede_loopback.h"
#include "support/servidor_web.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

using ojson = nlohmann::ordered_json;

// The message line's color for failed checks and refused posts.
const QColor VERMELHO(0xFF, 0, 0);
// The message line's color for the CEP look-up's notices.
const QColor CINZA(0x80, 0x80, 0x80);

// Sends only the press, straight to the object, with no release and no trip through focus or
// shortcuts.
void envia_tecla(QObject* alvo, int tecla) {
    QKeyEvent p(QEvent::KeyPress, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &p);
}

QColor cor_msg(const TfCadCli& j) { return j.lbl_msg->palette().color(QPalette::WindowText); }

// A missing control fails the test with its prefix and number, such as ed_DS_CEP_0.
QLineEdit* campo(TfCadCli& j, const char* prefixo, int n) {
    QLineEdit* e = j.controle<QLineEdit>(prefixo, n);
    EXPECT_NE(e, nullptr) << prefixo << n;
    return e;
}

// Fills the seven fields of address row n in one call; an empty string leaves that field blank.
void ende(TfCadCli& j, int n, const QString& cep, const QString& log, const QString& nro, const QString& compl_,
          const QString& bairro, const QString& cidade, const QString& marca) {
    campo(j, "ed_DS_CEP_", n)->setText(cep);
    campo(j, "ed_DS_LOGRADOURO_", n)->setText(log);
    campo(j, "ed_DS_NRO_", n)->setText(nro);
    campo(j, "ed_DS_COMPL_", n)->setText(compl_);
    campo(j, "ed_DS_BAIRRO_", n)->setText(bairro);
    campo(j, "ed_ID_CIDADE_", n)->setText(cidade);
    campo(j, "ed_DS_MARCADOR_ENDE_", n)->setText(marca);
}

class CadCli : public BaseWebTeste {
protected:
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        // These four values come back in the posted document as ID_UNIDADE, CD_KEY_UNIDADE,
        // ID_UNIDADE_ESTACAO and CD_KEY_UNIDADE_ESTACAO.
        define_identidade(42, "KEY-UNI", 7, "KEY-EST");
        // Loopback answers at once; a short probe keeps the suite quick.
        dm->tmr_chkweb.setInterval(300);
        sementes::tabpreco(1);
        sementes::tabpreco(2);
        // Class 1 is the active default; class 3 is made inactive below so a document naming it
        // can test how inactive classes are listed.
        sementes::classe(1, 1, true, "Varejo");
        sementes::classe(2, 2, false, "Atacado");
        sementes::classe(3, 2, false, "Antiga");
        sementes::executa("UPDATE CLIFOR_CLASS_TP SET OP_STATUS = 0 WHERE ID_CLIFOR_CLASS_TP = 3");
        // Two cities start with "Camp" (Campinas and Campo Grande), which the suggestion test
        // relies on.
        sementes::cidade(1, "Campinas", 1, "SP");
        sementes::cidade(2, "Santos", 1, "SP");
        sementes::cidade(3, "Rio de Janeiro", 2, "RJ");
        sementes::cidade(4, "Campo Grande", 3, "MS");
        // Globals the window sets when it stores; cleared so no earlier test leaks into this one.
        cc_gravou = false;
        cc_id_clifor = 0;
        cc_id_clifor_class_tp = 0;
    }

    std::unique_ptr<TfCadCli> abre(const QString& documento) {
        // load_info reads the document from json_clifor, so it has to be set before the window is
        // built.
        json_clifor = documento;
        auto j = std::make_unique<TfCadCli>();
        j->load_info();
        return j;
    }

    // A new customer whose every check passes: a person, a customer,
    // male, named, in the default class.
    std::unique_ptr<TfCadCli> abre_valido() {
        auto j = abre(json_clifor_novo(1));
        j->chk_Cli->setChecked(true);
        j->rb_Masc->setChecked(true);
        j->ed_NM_CLIFOR->setText("Ana Souza");
        return j;
    }

    static ojson aceito(int id_clifor) {
        // A one-element array whose ID_ERRO is 0, the shape of an accepted post; the DT_ADD it
        // carries is the time the local row is stored with.
        return ojson::array({ojson{{"ID_ERRO", 0},
                                   {"DS_ERRO", ""},
                                   {"ID_CLIFOR", id_clifor},
                                   {"DT_ADD", "2026-12-12 10:20:30"},
                                   {"DT_UPDATE", "2026-12-12 10:20:31"}}});
    }
};

// ------------------------------------------------------------ rows and layout

TEST_F(CadCli, RowsKeepTheirSuffixesAndTheContactsPanelFollowsTheRowsInUse) {
    auto j = abre(json_clifor_novo(1));
    // Empty heights: 68 for the contacts panel and 28 for the addresses panel.
    EXPECT_EQ(j->pnContacts->height(), 68);
    EXPECT_EQ(j->pnEnde->height(), 28);
    for (int i = 0; i < 2; ++i) j->btn_add_telbakClick();
    for (int i = 0; i < 5; ++i) j->btn_add_mailClick();
    j->btn_add_endeClick();
    // Two phones, five e-mails and one address make the contacts panel 130 + 40 + 54 + 28 = 252
    // pixels, with the add-mail button at 5 × 26 = 130.
    EXPECT_EQ(j->pnContacts->height(), 5 * 26 + 40 + 54 + 28);
    EXPECT_EQ(j->pnEnde->height(), 82);
    EXPECT_EQ(j->tb_btn_add_mail->y(), 5 * 26);

    // Deleting the first phone moves the second up; deleting every row
    // brings the panels back to their empty heights.
    j->aperta_del_tel(0);
    // A deleted row is hidden, not destroyed, and its suffix stays taken.
    EXPECT_TRUE(j->controle<QFrame>("pnTel_", 0)->isHidden());
    EXPECT_EQ(j->controle<QFrame>("pnTel_", 1)->y(), 0);
    j->aperta_del_tel(1);
    for (int i = 0; i < 5; ++i) j->aperta_del_mail(i);
    j->aperta_del_ende(0);
    EXPECT_EQ(j->pnContacts->height(), 68);
    EXPECT_EQ(j->pnEnde->height(), 28);
    EXPECT_EQ(j->tb_btn_add_tel->y(), 0);

    // A row added afterwards gets the next suffix, never a freed one.
    j->btn_add_telbakClick();
    // Two earlier phones plus the new one: deleted rows keep their place in cc_telefones.
    EXPECT_EQ(cc_telefones.size(), 3u);
    EXPECT_NE(j->controle<QLineEdit>("ed_NR_TELEFONE_", 2), nullptr);
    EXPECT_EQ(j->controle<QFrame>("pnTel_", 2)->y(), 0);
}

TEST_F(CadCli, DocumentFillsTheWindowAndReadOnlyDisablesEditing) {
    ojson d = ojson::parse(json_clifor_novo(3).toStdString());
    d["ID_CLIFOR"] = 77;
    // Blanks around the name are trimmed on load.
    d["NM_CLIFOR"] = "  Padaria Boa  ";
    d["OP_TIPOCAD"] = 1;
    d["OP_SEXO"] = 0;
    d["OP_CLI"] = 1;
    d["DT_NASC_FUND"] = "2001-09-30";
    d["OP_STATUS"] = 0;
    // An off-line document opens read-only: the confirm button is off, the rows are disabled and
    // there are no delete or add buttons.
    d["OP_OFFLINE"] = 1;
    d["FONES"] = ojson::array({ojson{{"ID_CLIFOR_FONE", 5}, {"NR_TELEFONE", "(19) 3232-1000"}, {"DS_MARCADOR", "loja"}}});
    auto j = abre(QString::fromStdString(d.dump()));

    // The id is shown zero-padded to six digits.
    EXPECT_EQ(j->st_ID->text(), "000077");
    EXPECT_EQ(j->ed_NM_CLIFOR->text(), "Padaria Boa");
    EXPECT_TRUE(j->op_PJ->isChecked());
    EXPECT_EQ(j->lbl_nm->text(), "Razão Social:");
    EXPECT_TRUE(j->pn_Sexo->isHidden());
    EXPECT_FALSE(j->rb_Masc->isChecked());  // not read for a company
    EXPECT_TRUE(j->btn_ina->isChecked());
    EXPECT_EQ(j->mnu_opt_atina->text(), "Ativar este cliente");
    EXPECT_EQ(j->ed_DT_NASC_FUND->text(), "30/09/2001");
    // The inactive class of the document is listed and selected.
    ASSERT_EQ(cc_classes.size(), 3u);
    EXPECT_EQ(cc_classes[0].id_clifor_class_tp, 1);  // the default first
    EXPECT_EQ(cc_classes[2].id_clifor_class_tp, 3);
    EXPECT_EQ(j->cb_ID_CLIFOR_CLASS_TP->currentIndex(), 2);

    EXPECT_FALSE(j->btn_Confirma->isEnabled());
    EXPECT_EQ(j->lbl_msg->text(), "MODO OFF-LINE (somente leitura).");
    EXPECT_FALSE(j->controle<QLineEdit>("ed_NR_TELEFONE_", 0)->isEnabled());
    EXPECT_EQ(j->controle<QToolButton>("btn_del_tel_", 0), nullptr);
    EXPECT_TRUE(j->tb_btn_add_tel->isHidden());
    // The class box stays enabled even when the rest is read-only.
    EXPECT_TRUE(j->cb_ID_CLIFOR_CLASS_TP->isEnabled());

    // A class id that no row has leaves the box without a selection.
    auto k = abre(json_clifor_novo(99));
    // An unknown class id leaves no selection and no sex chosen, while the window stays editable.
    EXPECT_EQ(k->cb_ID_CLIFOR_CLASS_TP->currentIndex(), -1);
    EXPECT_TRUE(k->btn_Confirma->isEnabled());
    EXPECT_FALSE(k->rb_Masc->isChecked());
    EXPECT_FALSE(k->rb_Fem->isChecked());
}

// ------------------------------------------------------------ checks

TEST_F(CadCli, AltARecordsAsTheButtonDoes) {
    auto j = abre(json_clifor_novo(1));
    teclado::ativa(j.get());
    j->ed_NM_CLIFOR->setFocus();
    teclado::digita(j->ed_NM_CLIFOR, "Ana Souza");
    // The "&Arquivo" menu shares the letter; the button takes it.
    teclado::tecla(j->ed_NM_CLIFOR, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The checks ran: the first one that fails speaks.
    EXPECT_EQ(j->lbl_msg->text(), "INFORME O SEXO (M/F)");
    EXPECT_FALSE(j->lbl_msg->isHidden());
    // A failed check posts nothing.
    EXPECT_EQ(web->pedidos().size(), 0u);
    EXPECT_FALSE(cc_gravou);
    EXPECT_TRUE(j->isVisible());
}

TEST_F(CadCli, EachFailingCheckShowsItsMessageAndSendsNothing) {
    struct Caso {
        const char* nome;
        std::function<void(TfCadCli&)> altera;
        const char* mensagem;
        // Object name of the widget that should hold the focus after the failed check; null when
        // the check does not move it.
        const char* foco;  // the field the check names, when it names one
    } casos[] = {
        {"no kind", [](TfCadCli& j) { j.chk_Cli->setChecked(false); }, "INFORME TIPO DE CADASTRO: CLIENTE/FORNECEDOR",
         nullptr},
        {"no sex", [](TfCadCli& j) {
             // An exclusive group will not let its only checked button be unchecked; exclusivity
             // is turned off for the uncheck and back on after it.
             QButtonGroup* g = j.rb_Masc->group();
             g->setExclusive(false);
             j.rb_Masc->setChecked(false);
             g->setExclusive(true);
         }, "INFORME O SEXO (M/F)", nullptr},
        {"blank name", [](TfCadCli& j) { j.ed_NM_CLIFOR->setText("   "); }, "INFORME O NOME", nullptr},
        {"bad CPF", [](TfCadCli& j) { j.ed_NR_CPF_CNPJ->setText("529.982.247-24"); }, "CPF INCORRETO", nullptr},
        {"CPF for a company",
         [](TfCadCli& j) {
             j.op_PJ->setChecked(true);
             // The handler is run by hand after the check change, as the clerk's click on the
             // option would.
             j.op_PFClick();
             j.ed_NR_CPF_CNPJ->setText("529.982.247-25");
         },
         "CNPJ INCORRETO", nullptr},
        {"no class", [](TfCadCli& j) { j.cb_ID_CLIFOR_CLASS_TP->setCurrentIndex(-1); }, "INFORME A TABELA DE PREÇO",
         nullptr},
        {"bad date", [](TfCadCli& j) { j.ed_DT_NASC_FUND->setText("31/02/2020"); }, "DATA INVÁLIDA",
         "ed_DT_NASC_FUND"},
        {"9-digit phone",
         [](TfCadCli& j) {
             j.btn_add_telbakClick();
             j.controle<QLineEdit>("ed_NR_TELEFONE_", 0)->setText("(19) 3232-100");
         },
         "TELEFONE INCORRETO", "ed_NR_TELEFONE_0"},
        {"12-digit phone, name missing too: the later check wins",
         [](TfCadCli& j) {
             j.ed_NM_CLIFOR->clear();
             j.btn_add_telbakClick();
             j.btn_add_telbakClick();
             // Twelve digits. The cleared name is not what is reported: with both wrong, the
             // phone's message is shown.
             j.controle<QLineEdit>("ed_NR_TELEFONE_", 1)->setText("(19) 3232-100099");
         },
         "TELEFONE INCORRETO", "ed_NR_TELEFONE_1"},
        {"bad e-mail",
         [](TfCadCli& j) {
             j.btn_add_mailClick();
             j.controle<QLineEdit>("ed_DS_EMAIL_", 0)->setText("ana@exemplo");
         },
         "EMAIL INVÁLIDO", "ed_DS_EMAIL_0"},
        {"address with only its label",
         [](TfCadCli& j) {
             j.btn_add_endeClick();
             // Only the label is filled, and the check puts the focus on the street field.
             ende(j, 0, "", "", "", "", "", "", "casa");
         },
         "PREENCHA O ENDEREÇO", "ed_DS_LOGRADOURO_0"},
        {"CEP without its hyphen",
         [](TfCadCli& j) {
             j.btn_add_endeClick();
             ende(j, 0, "13010000", "Rua A", "1", "", "Centro", "Campinas/SP", "");
         },
         "CEP INVÁLIDO", "ed_DS_CEP_0"},
        {"city without the slash",
         [](TfCadCli& j) {
             j.btn_add_endeClick();
             ende(j, 0, "13010-000", "Rua A", "1", "", "Centro", "CampinasSP", "");
         },
         "CIDADE INVÁLIDA", "ed_ID_CIDADE_0"},
        {"city with a quote",
         [](TfCadCli& j) {
             j.btn_add_endeClick();
             // The quote is rejected even with no CEP given.
             ende(j, 0, "", "Rua A", "1", "", "Centro", "Sant'os/SP", "");
         },
         "CIDADE INVÁLIDA", "ed_ID_CIDADE_0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh valid window for each case, so only the case's change can fail.
        auto j = abre_valido();
        c.altera(*j);
        j->btn_ConfirmaClick();
        EXPECT_EQ(j->lbl_msg->text(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(cor_msg(*j), VERMELHO);
        EXPECT_TRUE(j->btn_Confirma->isEnabled());
        // Timer1 is what clears the message later.
        EXPECT_TRUE(j->Timer1->isActive());
        EXPECT_FALSE(cc_gravou);
        EXPECT_EQ(j->result(), 0);
        if (c.foco) {
            ASSERT_NE(j->focusWidget(), nullptr);
            EXPECT_EQ(j->focusWidget()->objectName(), c.foco);
        }
        // After 4 seconds the line returns to its resting text.
        j->Timer1Timer();
        EXPECT_EQ(j->lbl_msg->text(), "");
    }
    EXPECT_EQ(web->conta("cadCliFor.php"), 0u);
    EXPECT_EQ(conta("CLIFOR"), 0);
}

// ------------------------------------------------------------ web post and local store

TEST_F(CadCli, ARegistrationIsPostedAndStoredUnderTheWebIds) {
    // Rows of this web id already here: the answer's lists replace them;
    // another customer's rows stay.
    sementes::executa("INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE) VALUES (799, 501, '1')");
    sementes::executa("INSERT INTO CLIFOR_MAIL (ID_CLIFOR_MAIL, ID_CLIFOR, DS_EMAIL) VALUES (899, 501, 'x@y.z')");
    sementes::executa("INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE) VALUES (798, 9, '2')");

    ojson resp = aceito(501);
    resp[0]["TELEFONES"] = ojson::array(
        {ojson{{"ID_CLIFOR_FONE", 701}, {"NR_TELEFONE", "(19) 3232-1000"}, {"DS_MARCADOR", "casa"}},
         ojson{{"ID_CLIFOR_FONE", 702}, {"NR_TELEFONE", "(19) 99876-5432"}, {"DS_MARCADOR", " "}}});
    // An empty e-mail list in the answer removes the local e-mails of this customer.
    resp[0]["EMAILS"] = ojson::array();
    resp[0]["ENDERECOS"] = ojson::array({ojson{{"ID_CLIFOR_ENDERECO", 901},
                                               {"DS_LOGRADOURO", "Rua das Flores"},
                                               {"DS_NRO", "120"},
                                               {"DS_COMPL", ""},
                                               {"DS_BAIRRO", "Centro"},
                                               {"DS_CEP", "13010-000"},
                                               {"ID_CIDADE", 1},
                                               {"DS_MARCADOR", "entrega"}}});
    web->responde_json("cadCliFor.php", resp);

    // The handler runs while cadastra_novo_clifor holds the window modal; its result becomes that
    // call's outcome.
    mensagens::fila_modal([](QDialog* d) {
        auto* j = qobject_cast<TfCadCli*>(d);
        if (!j) return 0;
        EXPECT_EQ(j->windowTitle(), "CADASTRAR UM NOVO CLIENTE/FORNECEDOR");
        j->chk_Cli->setChecked(true);
        j->chk_For->setChecked(true);
        j->rb_Fem->setChecked(true);
        j->ed_NM_CLIFOR->setText(" Ana Souza ");
        j->ed_NM_CLIFOR_PREF->setText("Aninha");
        j->ed_NR_CPF_CNPJ->setText("529.982.247-25");
        j->ed_NR_RG_IE->setText("12.345.678-9");
        j->ed_DT_NASC_FUND->setText("15/03/1990");
        j->cb_ID_CLIFOR_CLASS_TP->setCurrentIndex(1);  // Atacado
        j->ed_DS_OBSERVACOES->setPlainText("  Cliente desde 2020\nPrefere manhã  ");
        for (int i = 0; i < 4; ++i) j->btn_add_telbakClick();
        j->controle<QLineEdit>("ed_NR_TELEFONE_", 0)->setText("(19) 3232-1000");
        j->controle<QLineEdit>("ed_DS_MARCADOR_", 0)->setText(" casa ");
        // A phone field holding only the mask passes the checks and is left out of the post.
        j->controle<QLineEdit>("ed_NR_TELEFONE_", 1)->setText("(  )  -");  // mask only: passes, not sent
        j->controle<QLineEdit>("ed_NR_TELEFONE_", 2)->setText("(19) 1");    // deleted below: not checked
        j->controle<QLineEdit>("ed_NR_TELEFONE_", 3)->setText("(19) 99876-5432");
        // The deleted row is neither checked nor sent, so its bad number fails nothing.
        j->aperta_del_tel(2);
        for (int i = 0; i < 2; ++i) j->btn_add_mailClick();
        j->controle<QLineEdit>("ed_DS_EMAIL_", 0)->setText("  Ana.Souza@Exemplo.COM.br ");
        j->controle<QLineEdit>("ed_DS_EMAIL_", 1)->setText("   ");  // blanks only: not sent
        for (int i = 0; i < 2; ++i) j->btn_add_endeClick();
        ende(*j, 0, "13010-000", "Rua das Flores", "120", "", "Centro", "Campinas/SP", "entrega");
        // Row 1 stays empty: skipped by the checks and not sent.
        j->btn_ConfirmaClick();
        return j->result();
    });
    nc_id_clifor = 0;
    ASSERT_TRUE(cadastra_novo_clifor(nullptr, 10, 20));
    // The id and class handed back are the web's id and the chosen class.
    EXPECT_EQ(nc_id_clifor, 501);
    EXPECT_EQ(nc_id_clifor_class_tp, 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ASSERT_EQ(web->conta("cadCliFor.php"), 1u);
    const ojson p = web->ultimo("cadCliFor.php").json();
    std::vector<std::string> chaves;
    // Walking the ordered_json collects the keys in the order they were sent, so the sequence
    // check fails on any reordering.
    for (auto it = p.begin(); it != p.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"ID_UNIDADE", "CD_KEY_UNIDADE", "ID_UNIDADE_ESTACAO",
                                                "CD_KEY_UNIDADE_ESTACAO", "ID_ESTACAO", "ID_CLIFOR", "OP_TIPOCAD",
                                                "ID_CLIFOR_CLASS_TP", "OP_CLI", "OP_FOR", "OP_STATUS", "NM_CLIFOR",
                                                "NM_CLIFOR_PREF", "NR_CPF_CNPJ", "NR_RG_IE", "DT_NASC_FUND", "OP_SEXO",
                                                "DS_OBSERVACOES", "NR_STEP", "TELEFONES", "EMAILS", "ENDERECOS"}));
    const ojson esperado = {
        {"ID_UNIDADE", 42},
        {"CD_KEY_UNIDADE", "KEY-UNI"},
        {"ID_UNIDADE_ESTACAO", 7},
        {"CD_KEY_UNIDADE_ESTACAO", "KEY-EST"},
        {"ID_ESTACAO", id_dispositivo().toStdString()},
        {"ID_CLIFOR", 0},
        {"OP_TIPOCAD", 0},
        {"ID_CLIFOR_CLASS_TP", 2},
        {"OP_CLI", 1},
        {"OP_FOR", 1},
        {"OP_STATUS", 1},
        {"NM_CLIFOR", "Ana Souza"},
        {"NM_CLIFOR_PREF", "Aninha"},
        {"NR_CPF_CNPJ", "529.982.247-25"},
        {"NR_RG_IE", "12.345.678-9"},
        {"DT_NASC_FUND", "1990-03-15"},
        {"OP_SEXO", 1},
        {"DS_OBSERVACOES", "Cliente desde 2020\nPrefere manhã"},
        {"NR_STEP", 1},
        {"TELEFONES",
         ojson::array({ojson{{"ID_CLIFOR_FONE", 0}, {"NR_TELEFONE", "(19) 3232-1000"}, {"DS_MARCADOR", "casa"}},
                       ojson{{"ID_CLIFOR_FONE", 0}, {"NR_TELEFONE", "(19) 99876-5432"}, {"DS_MARCADOR", ""}}})},
        {"EMAILS", ojson::array({ojson{{"ID_CLIFOR_MAIL", 0},
                                       {"DS_EMAIL", "ana.souza@exemplo.com.br"},
                                       {"DS_MARCADOR", ""}}})},
        {"ENDERECOS", ojson::array({ojson{{"ID_CLIFOR_ENDERECO", 0},
                                          {"DS_CEP", "13010-000"},
                                          {"DS_LOGRADOURO", "Rua das Flores"},
                                          {"DS_NRO", "120"},
                                          {"DS_COMPL", ""},
                                          {"DS_BAIRRO", "Centro"},
                                          {"ID_CIDADE", 1},
                                          {"DS_MARCADOR", "entrega"}}})},
    };
    EXPECT_EQ(p, esperado);

    // The customer row from the window, under the web's id and times.
    EXPECT_EQ(conta("CLIFOR"), 1);
    // The local row is keyed by the id from the answer, not by the 0 that was posted.
    EXPECT_EQ(valor("SELECT NM_CLIFOR FROM CLIFOR WHERE ID_CLIFOR = 501").toString(), "Ana Souza");
    EXPECT_EQ(valor("SELECT ID_CLIFOR_CLASS_TP FROM CLIFOR WHERE ID_CLIFOR = 501").toInt(), 2);
    EXPECT_EQ(valor("SELECT OP_SEXO FROM CLIFOR WHERE ID_CLIFOR = 501").toInt(), 1);
    EXPECT_EQ(valor("SELECT OP_FOR FROM CLIFOR WHERE ID_CLIFOR = 501").toInt(), 1);
    EXPECT_EQ(valor("SELECT DT_NASC_FUND FROM CLIFOR WHERE ID_CLIFOR = 501").toDate(), QDate(1990, 3, 15));
    // DT_ADD comes from the answer's text "2026-12-12 10:20:30".
    EXPECT_EQ(valor("SELECT DT_ADD FROM CLIFOR WHERE ID_CLIFOR = 501").toDateTime(),
              QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    EXPECT_EQ(valor("SELECT DS_OBSERVACOES FROM CLIFOR WHERE ID_CLIFOR = 501").toString(),
              QString::fromUtf8("Cliente desde 2020\nPrefere manhã"));
    // The lists from the answer: its phones replace the local ones, an
    // empty e-mail list removes them all, the other customer's row stays.
    EXPECT_EQ(conta("CLIFOR_FONE", "ID_CLIFOR = 501"), 2);
    EXPECT_EQ(valor("SELECT NR_TELEFONE FROM CLIFOR_FONE WHERE ID_CLIFOR_FONE = 702").toString(), "(19) 99876-5432");
    // A phone label that is blank after trimming is stored as NULL.
    EXPECT_TRUE(valor("SELECT DS_MARCADOR FROM CLIFOR_FONE WHERE ID_CLIFOR_FONE = 702").isNull());
    EXPECT_EQ(valor("SELECT DS_MARCADOR FROM CLIFOR_FONE WHERE ID_CLIFOR_FONE = 701").toString(), "casa");
    EXPECT_EQ(conta("CLIFOR_FONE", "ID_CLIFOR_FONE = 798"), 1);
    EXPECT_EQ(conta("CLIFOR_MAIL"), 0);
    EXPECT_EQ(valor("SELECT ID_CIDADE FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = 901").toInt(), 1);
    // An empty complement is stored as NULL, and the address row is tied to the web's customer id.
    EXPECT_TRUE(valor("SELECT DS_COMPL FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = 901").isNull());
    EXPECT_EQ(valor("SELECT ID_CLIFOR FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = 901").toInt(), 501);
    // The store leaves the database connection closed.
    EXPECT_FALSE(dm->conectado());
}

TEST_F(CadCli, ACompanyWithoutSexOrDateIsSentAsTheWindowShowsIt) {
    web->responde_json("cadCliFor.php", aceito(600));
    auto j = abre(json_clifor_novo(1));
    j->op_PJ->setChecked(true);
    j->op_PFClick();
    j->chk_For->setChecked(true);
    j->ed_NM_CLIFOR->setText("Moinho Central Ltda");
    j->ed_NR_CPF_CNPJ->setText("11.222.333/0001-81");
    j->btn_ConfirmaClick();
    EXPECT_TRUE(cc_gravou);
    EXPECT_EQ(j->result(), QDialog::Accepted);
    const ojson p = web->ultimo("cadCliFor.php").json();
    // A company goes out with OP_TIPOCAD 1, OP_SEXO 1 and an empty date.
    EXPECT_EQ(p["OP_TIPOCAD"], 1);
    EXPECT_EQ(p["OP_SEXO"], 1);
    EXPECT_EQ(p["DT_NASC_FUND"], "");
    // With no rows added, the three lists are not sent at all.
    EXPECT_FALSE(p.contains("TELEFONES"));
    EXPECT_FALSE(p.contains("EMAILS"));
    EXPECT_FALSE(p.contains("ENDERECOS"));
    // Empty date and nickname are stored as NULL.
    EXPECT_TRUE(valor("SELECT DT_NASC_FUND FROM CLIFOR WHERE ID_CLIFOR = 600").isNull());
    EXPECT_TRUE(valor("SELECT NM_CLIFOR_PREF FROM CLIFOR WHERE ID_CLIFOR = 600").isNull());
    EXPECT_EQ(valor("SELECT NR_CPF_CNPJ FROM CLIFOR WHERE ID_CLIFOR = 600").toString(), "11.222.333/0001-81");
}

TEST_F(CadCli, NotesLongerThanTheCustomerRowHoldsAreCutWhileTyped) {
    // Otherwise the web service would accept the customer and the local
    // store would then fail on the notes column.
    web->responde_json("cadCliFor.php", aceito(610));
    auto j = abre_valido();
    j->ed_DS_OBSERVACOES->setPlainText(QString(2100, u'n'));
    // The notes field takes at most 2000 characters: 2100 typed leave 2000.
    EXPECT_EQ(j->ed_DS_OBSERVACOES->toPlainText().size(), 2000);
    j->btn_ConfirmaClick();
    EXPECT_TRUE(cc_gravou);
    EXPECT_EQ(web->ultimo("cadCliFor.php").json()["DS_OBSERVACOES"].get<std::string>().size(), 2000u);
    EXPECT_EQ(valor("SELECT CHAR_LENGTH(DS_OBSERVACOES) FROM CLIFOR WHERE ID_CLIFOR = 610").toInt(), 2000);
}

TEST_F(CadCli, AStationIdThatIsNotAWholeNumberEndsInTheErrorBox) {
    web->responde_json("cadCliFor.php", aceito(620));
    // A station id that does not parse as a whole number.
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "7a");
    auto j = abre_valido();
    j->show();
    j->btn_Confirma->click();
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    // The error text quotes the bad value.
    EXPECT_TRUE(mensagens::registros()[0].texto.contains("'7a'"));
    EXPECT_EQ(web->conta("cadCliFor.php"), 0u);  // not posted as station 0
    EXPECT_FALSE(cc_gravou);
    // Confirm stays disabled after this error, so the clerk can only cancel.
    EXPECT_FALSE(j->btn_Confirma->isEnabled());  // the clerk can only cancel
    EXPECT_FALSE(j->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(conta("CLIFOR"), 0);
}

TEST_F(CadCli, ARefusedOrFailedPostStoresNothingAndKeepsTheInput) {
    struct Caso {
        const char* nome;
        int status;
        std::string corpo;
        const char* mensagem;
    } casos[] = {
        {"refused", 200, R"([{"ID_ERRO":3,"DS_ERRO":"CPF JÁ CADASTRADO"}])", "CPF JÁ CADASTRADO"},
        {"refused without reason", 200, R"([{"ID_ERRO":9}])", "ERRO API WEB"},
        {"blank answer", 200, " \r\n ", "ERRO API WEB"},
        {"server error", 500, "", "ERRO API WEB"},
        {"not JSON", 200, "<html>erro</html>", "ERRO API WEB (Parse return)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        web->responde("cadCliFor.php", c.status, c.corpo);
        auto j = abre_valido();
        j->btn_ConfirmaClick();
        EXPECT_EQ(j->lbl_msg->text(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(cor_msg(*j), VERMELHO);
        EXPECT_TRUE(j->btn_Confirma->isEnabled());
        EXPECT_FALSE(cc_gravou);
        EXPECT_EQ(j->result(), 0);
        EXPECT_EQ(j->ed_NM_CLIFOR->text(), "Ana Souza");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Each case posted exactly once, and no customer was stored for any of them.
    EXPECT_EQ(web->conta("cadCliFor.php"), std::size(casos));
    EXPECT_EQ(conta("CLIFOR"), 0);

    // The probe fails: nothing is sent.
    std::unique_ptr<TfCadCli> j;
    {
        // The override lives only while the window is built and confirmed; the window outlives the
        // block for the checks below.
        VariavelAmbiente sem_conexao("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
        j = abre_valido();
        j->btn_ConfirmaClick();
    }
    EXPECT_EQ(j->lbl_msg->text(), "Sem conexão web. Tente novamente mais tarde");
    // The failed probe left the post count where it was.
    EXPECT_EQ(web->conta("cadCliFor.php"), std::size(casos));
}

TEST_F(CadCli, AnAcceptedCustomerThatCannotBeStoredLeavesNoPartAndSaysSo) {
    // A label longer than the column: the last write fails after the
    // customer row was written, so the whole store must be undone.
    ojson resp = aceito(700);
    resp[0]["TELEFONES"] = ojson::array(
        {ojson{{"ID_CLIFOR_FONE", 1}, {"NR_TELEFONE", "(19) 3232-1000"}, {"DS_MARCADOR", std::string(80, 'x')}}});
    web->responde_json("cadCliFor.php", resp);
    auto j = abre_valido();
    j->btn_ConfirmaClick();
    EXPECT_FALSE(cc_gravou);
    EXPECT_EQ(j->result(), 0);
    EXPECT_EQ(conta("CLIFOR"), 0);
    // Neither the customer row nor the phone row remains.
    EXPECT_EQ(conta("CLIFOR_FONE"), 0);
    EXPECT_EQ(j->ed_NM_CLIFOR->text(), "Ana Souza");
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_TRUE(mensagens::registros()[0].texto.contains("próxima sincronização"));
    EXPECT_FALSE(dm->conectado());
    // A second press would post the customer again: the clerk can only cancel.
    EXPECT_FALSE(j->btn_Confirma->isEnabled());
}

TEST_F(CadCli, AnAcceptedAnswerWithAnIdOutOfRangeRepeatedOrOfAnotherCustomerStoresNothing) {
    // A customer of the shop whose ids a wrapped or repeated web id would hit.
    sql("INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR) VALUES (1, 'Cliente Antigo')");
    sql("INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE, DS_MARCADOR) VALUES (1, 1, '(11) 4000-0001', "
        "'Casa')");
    const auto fone = [](const ojson& id, const char* numero) {
        return ojson{{"ID_CLIFOR_FONE", id}, {"NR_TELEFONE", numero}, {"DS_MARCADOR", "Celular"}};
    };
    struct Caso {
        const char* nome;
        ojson resposta;
    };
    ojson fora = aceito(700);
    // 4294967297 is 2^32 + 1.
    fora[0]["ID_CLIFOR"] = 4294967297LL;  // wraps to 1 in 32 bits
    ojson fone_fora = aceito(700);
    fone_fora[0]["TELEFONES"] = ojson::array({fone(4294967297LL, "(19) 3232-1000")});
    ojson fone_zero = aceito(700);
    fone_zero[0]["TELEFONES"] = ojson::array({fone(0, "(19) 3232-1000")});
    ojson fone_repetido = aceito(700);
    // Two phones with one id, 801.
    fone_repetido[0]["TELEFONES"] = ojson::array({fone(801, "(19) 3232-1000"), fone(801, "(19) 99999-0000")});
    ojson mail_negativo = aceito(700);
    // An e-mail id below zero.
    mail_negativo[0]["EMAILS"] =
        ojson::array({ojson{{"ID_CLIFOR_MAIL", -3}, {"DS_EMAIL", "ana@loja.com"}, {"DS_MARCADOR", "Pessoal"}}});
    // The id of the shop's customer 1's phone given to the new customer.
    ojson fone_de_outro = aceito(700);
    // Phone id 1 already belongs to the shop's customer 1, seeded above.
    fone_de_outro[0]["TELEFONES"] = ojson::array({fone(1, "(19) 3232-1000")});
    const Caso casos[] = {{"customer id past 32 bits", fora},
                          {"phone id of another customer", fone_de_outro},
                          {"phone id past 32 bits", fone_fora},
                          {"phone id zero", fone_zero},
                          {"one phone id twice", fone_repetido},
                          {"negative e-mail id", mail_negativo}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared per case so the one-message check sees only this case's message.
        mensagens::limpa_registros();
        web->responde_json("cadCliFor.php", c.resposta);
        auto j = abre_valido();
        j->show();
        // A real mouse click on the shown button, not a call to the click slot.
        QTest::mouseClick(j->btn_Confirma, Qt::LeftButton);
        EXPECT_FALSE(cc_gravou);
        EXPECT_EQ(j->result(), 0);
        ASSERT_EQ(mensagens::registros().size(), 1u);
        EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
        EXPECT_TRUE(mensagens::registros()[0].texto.contains("próxima sincronização"));
        EXPECT_EQ(j->ed_NM_CLIFOR->text(), "Ana Souza");
        // Nothing stored, the shop's customer untouched.
        EXPECT_EQ(conta("CLIFOR"), 1);
        EXPECT_EQ(conta("CLIFOR_MAIL"), 0);
        EXPECT_EQ(valor("SELECT NM_CLIFOR FROM CLIFOR WHERE ID_CLIFOR = 1").toString(), "Cliente Antigo");
        // LIST joins the phone rows; the only one left must be the shop customer's, unchanged.
        EXPECT_EQ(valor("SELECT LIST(ID_CLIFOR_FONE || ':' || ID_CLIFOR || ':' || NR_TELEFONE) FROM CLIFOR_FONE")
                      .toString(),
                  "1:1:(11) 4000-0001");
    }
}

// Types a text into the focused control key by key, capitals with Shift, as
// a keyboard with those letters would.
void digita(QWidget* alvo, const QString& texto) {
    // The target gets the focus first, as a clerk clicking into it would.
    alvo->setFocus();
    for (const QChar c : texto) {
        const Qt::KeyboardModifiers mod = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent p(QEvent::KeyPress, 0, mod, QString(c));
        QCoreApplication::sendEvent(alvo, &p);
        QKeyEvent s(QEvent::KeyRelease, 0, mod, QString(c));
        QCoreApplication::sendEvent(alvo, &s);
    }
}

TEST_F(CadCli, ANameOutsideTheDatabasesCharacterSetIsStoredAsTheCodePageWritesIt) {
    // The web service takes the name as typed; the local row must then
    // store too, with the nearest letters the database can hold.
    web->responde_json("cadCliFor.php", aceito(620));
    auto j = abre_valido();
    j->ed_NM_CLIFOR->clear();
    // The field holds the name as typed, Polish letters and all.
    digita(j->ed_NM_CLIFOR, QString::fromUtf8("Łukasz Żółć"));
    EXPECT_EQ(j->ed_NM_CLIFOR->text(), QString::fromUtf8("Łukasz Żółć"));
    digita(j->ed_NM_CLIFOR_PREF, QString::fromUtf8("Łuki ☕"));
    j->btn_ConfirmaClick();
    EXPECT_TRUE(cc_gravou);
    EXPECT_EQ(j->result(), QDialog::Accepted);
    // The post carries the name exactly as typed.
    EXPECT_EQ(web->ultimo("cadCliFor.php").json()["NM_CLIFOR"], "Łukasz Żółć");
    // The local row holds the nearest letters the database's character set has, and a character
    // with no near letter, such as the cup, becomes "?".
    EXPECT_EQ(valor("SELECT NM_CLIFOR FROM CLIFOR WHERE ID_CLIFOR = 620").toString(), QString::fromUtf8("Lukasz Zólc"));
    EXPECT_EQ(valor("SELECT NM_CLIFOR_PREF FROM CLIFOR WHERE ID_CLIFOR = 620").toString(), QStringLiteral("Luki ?"));
    // Storing with replaced characters shows no message.
    EXPECT_TRUE(mensagens::registros().empty());
}

// ------------------------------------------------------------ city suggestions

TEST_F(CadCli, CitySuggestionsFollowTheTypedTextAndFillTheRow) {
    auto j = abre(json_clifor_novo(1));
    j->btn_add_endeClick();
    // Adding the row writes its empty fields without starting a search.
    EXPECT_FALSE(j->Timer5->isActive());  // building the row searches nothing
    QLineEdit* cid = campo(*j, "ed_ID_CIDADE_", 0);

    // Setting the text starts Timer5; its slot is then run at once, and the rows of sg2 are read
    // only while the suggestion panel is shown, sorted so their order does not matter.
    const auto busca = [&](const QString& texto) {
        cid->setText(texto);
        EXPECT_TRUE(j->Timer5->isActive());
        j->Timer5Timer();
        EXPECT_FALSE(j->Timer5->isActive());
        QStringList r;
        for (int i = 0; !j->pnChooseCity->isHidden() && i < j->sg2->rowCount(); ++i)
            r << j->sg2->item(i, 0)->text() + "|" + j->sg2->item(i, 1)->text();
        r.sort();
        return r;
    };
    EXPECT_EQ(busca("Camp"), (QStringList{"Campinas|SP", "Campo Grande|MS"}));
    // "Rio Janeiro" finds "Rio de Janeiro": the blank matches any run of characters.
    EXPECT_EQ(busca("Rio Janeiro"), QStringList{"Rio de Janeiro|RJ"});  // the blank is a wildcard
    // "Ca" gives no list, though both "Camp" cities begin with it.
    EXPECT_EQ(busca("Ca"), QStringList{});
    // Text already in the "city/UF" form gives no list.
    EXPECT_EQ(busca("Campinas/SP"), QStringList{});
    EXPECT_EQ(busca("d'o"), QStringList{});  // a quote is only a character
    // Typed "%" and "_" are the pattern's wildcards.
    EXPECT_EQ(busca("Cam_inas"), QStringList{"Campinas|SP"});
    EXPECT_EQ(busca("C%nas"), QStringList{"Campinas|SP"});
    EXPECT_EQ(busca("Campo%MS"), QStringList{"Campo Grande|MS"});
    EXPECT_EQ(busca("Camp\\"), QStringList{});  // a backslash is only a character
    // "nasSP" matches "Campinas" followed by its UF, which shows city and UF are searched as one
    // string.
    EXPECT_EQ(busca("nasSP"), QStringList{"Campinas|SP"});  // city and UF joined

    // Arrows move the selection and stop at the ends; Enter takes it.
    busca("Camp");
    ASSERT_FALSE(j->pnChooseCity->isHidden());
    EXPECT_EQ(j->sg2->currentRow(), 0);
    // Up at the first row stays at row 0.
    envia_tecla(cid, Qt::Key_Up);
    EXPECT_EQ(j->sg2->currentRow(), 0);
    envia_tecla(cid, Qt::Key_Down);
    // Two Downs from row 0 stop at row 1, the last of the two.
    envia_tecla(cid, Qt::Key_Down);
    EXPECT_EQ(j->sg2->currentRow(), 1);
    // Read before Enter, which hides the panel.
    const dados_city esperado = cc_cidades[1];
    envia_tecla(cid, Qt::Key_Return);
    EXPECT_EQ(cid->text(), esperado.ds_cidade + "/" + esperado.ds_estado);
    EXPECT_FALSE(j->Timer5->isActive());  // the written text starts no search
    EXPECT_TRUE(j->pnChooseCity->isHidden());
    EXPECT_EQ(cid->text(), j->sg2->item(1, 0)->text() + "/" + j->sg2->item(1, 1)->text());

    // Esc first hides the suggestions, then closes the window.
    busca("Santos");
    ASSERT_FALSE(j->pnChooseCity->isHidden());
    // The first Esc goes to the window and hides the panel without closing it, so the result stays
    // 0.
    envia_tecla(j.get(), Qt::Key_Escape);
    EXPECT_TRUE(j->pnChooseCity->isHidden());
    EXPECT_EQ(j->result(), 0);
}

// ------------------------------------------------------------ CEP look-up

TEST_F(CadCli, TheCepLookUpFillsStreetDistrictAndCity) {
    // A second plain-HTTP server that exports nothing; the CEP address is pointed at it by hand.
    ServidorWeb cep_srv(OpcoesServidorWeb{.https = false, .exporta_ambiente = false});
    VariavelAmbiente url_cep(VAR_URL_CEP, QByteArray::fromStdString(cep_srv.url_base()));

    struct Caso {
        const char* nome;
        int status;
        std::string corpo;
        const char* logradouro;
        const char* bairro;
        const char* cidade;
        const char* mensagem;
    } casos[] = {
        {"street", 200,
         R"({"resultado":"1","resultado_txt":"ok","uf":"SP","cidade":"Campinas","bairro":"Centro",)"
         R"("tipo_logradouro":"Rua","logradouro":"Barão de Jaguara"})",
         "Rua Barão de Jaguara", "Centro", "Campinas/SP", ""},
        {"city-wide CEP", 200,
         R"({"resultado":"2","uf":"SP","cidade":"Santos","bairro":"","tipo_logradouro":"","logradouro":" "})", "",
         "", "Santos/SP", ""},
        {"not found", 200, R"({"resultado":"0"})", "", "", "", "CEP NÃO ENCONTRADO"},
        {"server error", 500, R"({"resultado":"1"})", "Velha", "Velho", "Velha/XX", "Não foi possível localizar o CEP."},
        {"not JSON", 200, "<html>", "Velha", "Velho", "Velha/XX", "Não foi possível localizar o CEP."},
        {"member missing", 200, R"({"resultado":"1","uf":"SP"})", "Velha", "Velho", "Velha/XX",
         "Não foi possível localizar o CEP."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        cep_srv.limpa();
        // The leading "/" makes it a whole path at the host's root, not a script under /ws/.
        cep_srv.responde("/web_cep.php", c.status, c.corpo);
        auto j = abre(json_clifor_novo(1));
        j->btn_add_endeClick();
        // Old values in the fields, so a failed look-up can be seen to leave them untouched.
        ende(*j, 0, "13010-000", "Velha", "10", "", "Velho", "Velha/XX", "");
        // Writing the city started a search; it is stopped so only the look-up's effect is
        // measured.
        j->Timer5->stop();
        j->fillEndeCEP(0);
        EXPECT_EQ(campo(*j, "ed_DS_LOGRADOURO_", 0)->text(), QString::fromUtf8(c.logradouro));
        EXPECT_EQ(campo(*j, "ed_DS_BAIRRO_", 0)->text(), QString::fromUtf8(c.bairro));
        EXPECT_EQ(campo(*j, "ed_ID_CIDADE_", 0)->text(), QString::fromUtf8(c.cidade));
        // The number is never touched by the look-up.
        EXPECT_EQ(campo(*j, "ed_DS_NRO_", 0)->text(), "10");
        EXPECT_EQ(j->lbl_msg->text(), QString::fromUtf8(c.mensagem));
        if (*c.mensagem) { EXPECT_EQ(cor_msg(*j), CINZA); }
        EXPECT_FALSE(j->Timer5->isActive());  // the city written starts no search
        EXPECT_TRUE(cc_sugestoes_ativas);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        const PedidoWeb p = cep_srv.ultimo("/web_cep.php");
        EXPECT_EQ(p.metodo, "GET");
        // The CEP goes out without its hyphen: "13010-000" becomes "cep=13010000".
        EXPECT_EQ(p.consulta, "cep=13010000&formato=json");
    }
}

// ------------------------------------------------------------ hand-off and picture

TEST_F(CadCli, TheSearchOffersRegistrationAndCancelStoresNothing) {
    // The registration is offered in this setup.
    EXPECT_TRUE(cadastro_clifor_disponivel());
    nc_id_clifor = 55;
    mensagens::fila_modal([](QDialog* d) {
        auto* j = qobject_cast<TfCadCli*>(d);
        if (!j) return 0;
        j->ed_NM_CLIFOR->setText("Desistiu");
        j->btn_closeClick();
        return j->result();
    });
    EXPECT_FALSE(cadastra_novo_clifor(nullptr, 0, 0));
    // Cancel leaves nc_id_clifor at the 55 set before.
    EXPECT_EQ(nc_id_clifor, 55);
    EXPECT_EQ(web->conta("cadCliFor.php"), 0u);
}

// The day refresh never hears that a class was removed: the station may
// hold two classes marked default, or a default class the web deactivated.
// A new customer starts in the active default class with the highest id
// (the last the web service added); an inactive class is never the default.
struct CasoClassePadrao {
    const char* nome;
    std::vector<const char*> classes;  // "id, table, name, status, default"
    int id_classe;                     // the class the new customer's document names
    const char* mostrada;              // the class list's choice; "" when none
};

void PrintTo(const CasoClassePadrao& c, std::ostream* os) { *os << c.nome; }

class ClassePadrao : public CadCli, public ::testing::WithParamInterface<CasoClassePadrao> {};

TEST_P(ClassePadrao, CadastrarNovoOpensInTheActiveDefaultClass) {
    const CasoClassePadrao& c = GetParam();
    // All classes go, so each case has exactly the rows it lists.
    sementes::executa("DELETE FROM CLIFOR_CLASS_TP");
    for (const char* linha : c.classes)
        sementes::executa(QStringLiteral("INSERT INTO CLIFOR_CLASS_TP (ID_CLIFOR_CLASS_TP, ID_TABPRECO, "
                                         "NM_CLIFOR_CLASS_TP, OP_STATUS, OP_DEFAULT) VALUES (%1)")
                              .arg(QLatin1String(linha)));
    // A user whose password "certa" is stored hashed, so the login below can pass.
    sementes::executa("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NM_USUARIO, DS_SENHA, OP_STATUS) "
                      "VALUES (5, 'rita@loja.com', 'Rita', ?, 1)",
                      {gera_hash_senha("certa")});

    TfMMenu menu;
    teclado::ativa(&menu);
    menu.ed_DS_EMAIL->setFocus();
    teclado::digita(menu.ed_DS_EMAIL, "rita@loja.com");
    menu.ed_DS_SENHA->setFocus();
    teclado::digita(menu.ed_DS_SENHA, "certa");
    teclado::tecla(menu.ed_DS_SENHA, Qt::Key_Return);
    // The login must have gone through before F6 is pressed.
    ASSERT_EQ(estado_app, 2);

    // F6, a search, then Alt+N: "Cadastrar novo".
    QStringList janelas;
    // The queued handlers are used in order: this one for the search dialog, the next one for the
    // registration window.
    mensagens::fila_modal([&](QDialog* d) {
        janelas << d->metaObject()->className();
        auto* busca = qobject_cast<TfSelCliFor*>(d);
        if (!busca) return 0;
        teclado::ativa(busca);
        busca->ed_pesq->setFocus();
        teclado::digita(busca->ed_pesq, "zzzz");
        teclado::tecla(busca->ed_pesq, Qt::Key_Return);
        // After a search the bottom panel is offered, and Alt+N asks for a new customer.
        teclado::tecla(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        return busca->result();
    });
    int id_documento = -1;
    QString mostrada = "-";
    mensagens::fila_modal([&](QDialog* d) {
        janelas << d->metaObject()->className();
        auto* j = qobject_cast<TfCadCli*>(d);
        if (!j) return 0;
        // The class id the document was built with, read from json_clifor while the window is
        // open.
        id_documento = ojson::parse(json_clifor.toStdString())["ID_CLIFOR_CLASS_TP"].get<int>();
        mostrada = j->cb_ID_CLIFOR_CLASS_TP->currentText();
        teclado::ativa(j);
        teclado::tecla(j, Qt::Key_Escape);
        return j->result();
    });
    // F6 goes to whatever holds the focus after the login, or to the menu when nothing does.
    teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &menu, Qt::Key_F6);

    // Any message box during the flow fails the test and names its text.
    for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
    EXPECT_EQ(janelas.join(", ").toStdString(), "TfSelCliFor, TfCadCli");
    EXPECT_EQ(id_documento, c.id_classe);
    EXPECT_EQ(mostrada.toStdString(), c.mostrada);
    EXPECT_EQ(web->conta("cadCliFor.php"), 0u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ClassePadrao,
    ::testing::Values(
        CasoClassePadrao{"UmaClassePadrao", {"1, 1, 'Varejo', 1, 1", "2, 2, 'Atacado', 1, 0"}, 1, "Varejo"},
        CasoClassePadrao{"NovaPadraoSemSaberDaRemovida",
                         {"1, 1, 'Varejo', 1, 1", "2, 2, 'Atacado', 1, 0", "3, 1, 'Varejo novo', 1, 1"}, 3,
                         "Varejo novo"},
        CasoClassePadrao{"PadraoDesativadaENovaPadrao",
                         {"1, 1, 'Varejo', 0, 1", "2, 2, 'Atacado', 1, 0", "3, 1, 'Varejo novo', 1, 1"}, 3,
                         "Varejo novo"},
        CasoClassePadrao{"NovaPadraoDesativada",
                         {"1, 1, 'Varejo', 1, 1", "2, 2, 'Atacado', 1, 0", "3, 1, 'Varejo novo', 0, 1"}, 1, "Varejo"},
        CasoClassePadrao{"SoUmaPadraoDesativada", {"1, 1, 'Varejo', 0, 1", "2, 2, 'Atacado', 1, 0"}, 0, ""},
        CasoClassePadrao{"TresPadroes",
                         {"4, 1, 'Balcao', 1, 1", "2, 2, 'Atacado', 1, 1", "7, 1, 'Delivery', 1, 1",
                          "5, 2, 'Revenda', 1, 1"},
                         7, "Delivery"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A loaded customer as the clerk sees it: each row's fields inside the
// window, every row, add, delete and state button with its picture, the
// texts whole; the state pictures follow the clerk's click.
TEST_F(CadCli, LoadedWindowShowsItsRowsWithTheirPictures) {
    ojson d = ojson::parse(json_clifor_novo(1).toStdString());
    d["NM_CLIFOR"] = "Ana Souza";
    d["NM_CLIFOR_PREF"] = "Aninha";
    d["OP_SEXO"] = 1;
    d["OP_CLI"] = 1;
    d["NR_CPF_CNPJ"] = "529.982.247-25";
    d["DT_NASC_FUND"] = "1990-03-15";
    d["FONES"] = ojson::array({ojson{{"ID_CLIFOR_FONE", 1}, {"NR_TELEFONE", "(19) 3232-1000"}, {"DS_MARCADOR", "casa"}},
                               ojson{{"ID_CLIFOR_FONE", 2}, {"NR_TELEFONE", "(19) 99876-5432"}, {"DS_MARCADOR", "cel"}}});
    d["EMAILS"] =
        ojson::array({ojson{{"ID_CLIFOR_MAIL", 1}, {"DS_EMAIL", "ana@exemplo.com.br"}, {"DS_MARCADOR", "pessoal"}}});
    d["ENDES"] = ojson::array({ojson{{"ID_CLIFOR_ENDERECO", 1},
                                     {"DS_CEP", "13010-000"},
                                     {"DS_LOGRADOURO", "Rua das Flores"},
                                     {"DS_NRO", "120"},
                                     {"DS_COMPL", "apto 12"},
                                     {"DS_BAIRRO", "Centro"},
                                     {"DSCIDADEUF", "Campinas/SP"},
                                     {"DS_MARCADOR", "casa"}}});
    auto j = abre(QString::fromStdString(d.dump()));
    j->show();
    // Lets the shown window lay itself out before positions are measured.
    QApplication::processEvents();

    const QRect janela = j->rect();
    for (const char* nome : {"ed_NR_TELEFONE_0", "ed_NR_TELEFONE_1", "ed_DS_EMAIL_0", "ed_DS_CEP_0",
                             "ed_DS_LOGRADOURO_0", "ed_ID_CIDADE_0", "ed_DS_MARCADOR_ENDE_0", "btn_Confirma",
                             "btn_close"}) {
        auto* w = j->findChild<QWidget*>(nome);
        ASSERT_NE(w, nullptr) << nome;
        EXPECT_TRUE(w->isVisible()) << nome;
        // Each named control must lie wholly inside the window's rectangle.
        EXPECT_TRUE(janela.contains(QRect(w->mapTo(j.get(), QPoint(0, 0)), w->size()))) << nome;
    }
    EXPECT_EQ(j->findChild<QLineEdit*>("ed_DS_LOGRADOURO_0")->text(), "Rua das Flores");

    // Both sides are turned into 16×16 ARGB32 images, so the comparison does not depend on pixel
    // format.
    auto imagem = [](const QIcon& i) { return i.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    auto figura = [&](const char* nome) -> QImage {
        if (auto* b = j->findChild<QAbstractButton*>(nome)) return imagem(b->icon());
        if (auto* l = j->findChild<QLabel*>(nome)) return l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ADD_FAILURE() << "no control " << nome;
        return {};
    };
    auto confere = [&](std::initializer_list<std::pair<const char*, int>> casos) {
        for (const auto& [nome, indice] : casos) {
            const QImage esperada = imagem(icone_geral_16(indice));
            ASSERT_FALSE(esperada.isNull()) << indice;
            bool desenhada = false;
            // The expected picture must have at least one pixel that is not fully transparent, so
            // an empty control can never match an empty picture.
            for (int y = 0; y < 16 && !desenhada; ++y)
                for (int x = 0; x < 16 && !desenhada; ++x) desenhada = esperada.pixelColor(x, y).alpha() > 0;
            EXPECT_TRUE(desenhada) << "image " << indice;
            EXPECT_EQ(figura(nome), esperada) << nome << " image " << indice;
        }
    };
    confere({{"icoTel_0", 86}, {"icoTel_1", 86}, {"btn_del_tel_0", 38}, {"icoMail_0", 87}, {"btn_del_mail_0", 38},
             {"icoEnde_0", 88}, {"bt_fillende_0", 93}, {"btn_del_ende_0", 38}, {"btn_add_tel", 92},
             {"btn_add_mail", 92}, {"btn_add_ende", 92}, {"btn_ati", 124}, {"btn_ina", 127}, {"btn_Ajuda", 43}});
    EXPECT_EQ(imagem(j->mnu_opt_atina->icon()), imagem(icone_geral_16(125)));
    // textos_cortados lists any text that does not fit its control; the list is printed on
    // failure.
    EXPECT_TRUE(textos_cortados(j.get()).isEmpty()) << textos_cortados(j.get()).join("\n").toStdString();

    // A real click on the inactive button swaps both state pictures and the menu item's picture.
    QTest::mouseClick(j->btn_ina, Qt::LeftButton);
    EXPECT_TRUE(j->btn_ina->isChecked());
    confere({{"btn_ati", 125}, {"btn_ina", 126}});
    EXPECT_EQ(imagem(j->mnu_opt_atina->icon()), imagem(icone_geral_16(124)));
    EXPECT_EQ(j->mnu_opt_atina->text(), "Ativar este cliente");

    // With its only e-mail row deleted the add button shows its own picture.
    QTest::mouseClick(j->findChild<QAbstractButton*>("btn_del_mail_0"), Qt::LeftButton);
    QApplication::processEvents();
    // With no e-mail row left, the add-mail button shows picture 90 while the add-phone button
    // keeps 92.
    confere({{"btn_add_mail", 90}, {"btn_add_tel", 92}});
}

}  // namespace
