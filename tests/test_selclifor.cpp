// Customer search dialog and the new-customer hand-off.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <nlohmann/json.hpp>

#include "sales/u_fselclifor.h"
#include "sales/u_novoclifor.h"
#include "shell/u_dm.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

class BuscaCliente : public BaseTeste {
protected:
    // Seeds two classes, each tied to the price table of the same number. A customer's class then
    // decides the id_tabpreco the search reports: the default class gives table 1 and class 2
    // gives table 2, as the tests below check. sc_clifors, sc_confirmou and sc_novo_clifor are
    // shared globals that outlive each dialog, so they are reset here; otherwise an earlier test's
    // rows or confirmation would leak in.
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::tabpreco(1);
        sementes::tabpreco(2);
        sementes::classe(1, 1);
        sementes::classe(2, 2);
        sc_clifors.clear();
        sc_confirmou = false;
        sc_novo_clifor = false;
    }

    // Types the text and runs the search as the "Ok" button does.
    static void pesquisa(TfSelCliFor& j, const QString& texto) {
        // Setting the text alone only disables the choice, as
        // TypingDisablesTheChoiceUntilTheNextSearch shows. The search itself runs only in the
        // button's handler, called next.
        j.ed_pesq->setText(texto);
        j.ed_pesqButtonClick();
    }

    // Reads column 0 of each top-level row in display order. Comparing it with nomes_de_sc_clifors
    // checks that the list and the shared array stay index-aligned, since a chosen row's index is
    // used to pick its entry in sc_clifors.
    static QStringList nomes_da_lista(TfSelCliFor& j) {
        QStringList r;
        for (int i = 0; i < j.lst1->topLevelItemCount(); ++i) r << j.lst1->topLevelItem(i)->text(0);
        return r;
    }

    // Names as kept in the shared sc_clifors array, in that array's order.
    static QStringList nomes_de_sc_clifors() {
        QStringList r;
        for (const auto& c : sc_clifors) r << c.nm_clifor;
        return r;
    }

    // Sends only a press, with no release, and sendEvent delivers it synchronously, so the key's
    // handler has finished when this returns.
    static void envia_tecla(QObject* alvo, int tecla) {
        QKeyEvent p(QEvent::KeyPress, tecla, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &p);
    }
};

// Every name is zero-padded to two digits ("Ana Silva 05"), so text ordering matches numeric
// ordering. Each phone is "1199999" followed by the padded four-digit number.
TEST_F(BuscaCliente, ThirtyOneMatchesShowTheFirstThirtyByName) {
    // Inserted in reverse so that only the ORDER BY can sort them.
    for (int i = 31; i >= 1; --i)
        sementes::clifor({.id = i, .nome = QString("Ana Silva %1").arg(i, 2, 10, QChar('0')),
                          .fones = {QString("1199999%1").arg(i, 4, 10, QChar('0'))}});
    // A customer that does not match, so the filter must leave it out.
    sementes::clifor({.id = 100, .nome = "Bruno Souza"});

    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "silva");

    // ASSERT rather than EXPECT, because the lines below index row 4 and must not run on a shorter
    // list.
    ASSERT_EQ(j.lst1->topLevelItemCount(), 30);
    QStringList esperado;
    for (int i = 1; i <= 30; ++i) esperado << QString("Ana Silva %1").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(nomes_da_lista(j), esperado);
    EXPECT_EQ(nomes_de_sc_clifors(), esperado);
    // Index 4 is the fifth row, "Ana Silva 05", seeded with id 5 and the default class, which maps
    // to price table 1.
    EXPECT_EQ(sc_clifors[4].id_clifor, 5);
    EXPECT_EQ(sc_clifors[4].id_tabpreco, 1);
    // The phone for i = 5 is "1199999" + "0005" = "11999990005", taken from the second column of
    // the row.
    EXPECT_EQ(j.lst1->topLevelItem(4)->text(1), "11999990005");
    // The label counts the 30 rows shown, not the 31 customers that match.
    EXPECT_EQ(j.lbl_qt_regs->text(), "30 clientes encontrados");
    EXPECT_EQ(j.lbl_qt_regs->palette().color(QPalette::WindowText), QColor(0, 0x80, 0x80));

    // Results layout.
    EXPECT_FALSE(j.pn_Body->isHidden());
    EXPECT_FALSE(j.pn_Bottom->isHidden());
    // After results, the minimum and current height are 285 while the maximum is unbounded, so the
    // user can enlarge the list. The collapsed states below pin the height instead.
    EXPECT_EQ(j.minimumHeight(), 285);
    EXPECT_EQ(j.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(j.height(), 285);
    EXPECT_TRUE(j.btn_Confirma->isEnabled());
    // The first row is selected after a search, so Enter can choose it at once.
    EXPECT_EQ(j.indice_selecionado(), 0);

    // Capitals find the same customers.
    pesquisa(j, "  SILVA ");
    // Surrounding blanks are dropped before matching. The joined text has a single blank before
    // the surname, so the two leading blanks, if kept, would match nothing.
    EXPECT_EQ(nomes_da_lista(j), esperado);
}

// One dialog is reused for every case, so each search must replace the previous rows in both the
// list and sc_clifors. Each match text is found in one field only: preferred name, notes, phone,
// e-mail, or a preferred name standing in for a missing full name.
TEST_F(BuscaCliente, EveryFieldIsSearchedButOnlyActiveCustomersWithAClass) {
    sementes::clifor({.id = 1, .nome = "Carla Pereira", .nome_pref = "Carlinha"});
    sementes::clifor({.id = 2, .nome = "Daniel Rocha", .observacoes = "Prefere entrega à tarde"});
    sementes::clifor({.id = 3, .nome = "Eva Lima", .fones = {"(19) 3232-4455"}});
    sementes::clifor({.id = 4, .nome = "Fábio Reis", .emails = {"fabio@padaria.com.br"}});
    sementes::clifor({.id = 5, .nome_pref = "Gigi"});  // no full name: the preferred one is shown
    // Never found: inactive, supplier only, class missing.
    sementes::clifor({.id = 6, .nome = "Carla Inativa", .op_status = 0});
    // Customers 6, 7 and 8 all contain "carla" but are inactive, supplier-only or in a class with
    // no price table row. The join and the status filters must drop them, so "carla" and
    // "fornecedora" return only the active customer, or nothing.
    sementes::clifor({.id = 7, .nome = "Carla Fornecedora", .op_cli = 0, .op_for = 1});
    sementes::clifor({.id = 8, .nome = "Carla Sem Classe", .id_classe = 99});

    struct Caso {
        const char* texto;
        QStringList nomes;
    } casos[] = {
        {"carlinha", {"Carla Pereira"}},
        {"ENTREGA à", {"Daniel Rocha"}},
        {"3232-44", {"Eva Lima"}},
        {"@padaria", {"Fábio Reis"}},
        {"gigi", {"Gigi"}},
        {"carla", {"Carla Pereira"}},
        {"fornecedora", {}},
    };
    TfSelCliFor j;
    j.layout_recolhido();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Converted from UTF-8 so that "à" in the notes case reaches the field as that letter.
        pesquisa(j, QString::fromUtf8(c.texto));
        EXPECT_EQ(nomes_da_lista(j), c.nomes);
        EXPECT_EQ(nomes_de_sc_clifors(), c.nomes);
    }
}

// Only ASCII A–Z are lowered before matching. "JOãO" becomes "joão" and finds the customer, while
// in "JOÃO" the capital Ã stays as typed and matches nothing in the lowered joined text.
TEST_F(BuscaCliente, TypedAccentedCapitalsArePassedOnUnchanged) {
    sementes::clifor({.id = 1, .nome = "João Antunes"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "JOãO");
    EXPECT_EQ(nomes_da_lista(j), QStringList{"João Antunes"});
    pesquisa(j, "JOÃO");
    EXPECT_EQ(j.lst1->topLevelItemCount(), 0);
    EXPECT_EQ(j.lbl_qt_regs->text(), "Nenhum cliente encontrado");
}

TEST_F(BuscaCliente, QuotesAndWildcardsAreSearchedLiterally) {
    sementes::clifor({.id = 1, .nome = "Joana D'Arc"});
    sementes::clifor({.id = 2, .nome = "Mercado 100% Natural"});
    sementes::clifor({.id = 3, .nome = "Mercado 1000 Natural"});
    sementes::clifor({.id = 4, .nome = "Loja a_b Centro"});
    sementes::clifor({.id = 5, .nome = "Loja axb Centro"});
    sementes::clifor({.id = 6, .nome = "Barra \\ Invertida"});
    struct Caso {
        const char* texto;
        QStringList nomes;
    } casos[] = {
        {"d'arc", {"Joana D'Arc"}},
        {"100%", {"Mercado 100% Natural"}},
        {"a_b", {"Loja a_b Centro"}},
        {"' OR 1=1 --", {}},
        {"a \\ i", {"Barra \\ Invertida"}},
    };
    TfSelCliFor j;
    j.layout_recolhido();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        pesquisa(j, c.texto);
        EXPECT_EQ(nomes_da_lista(j), c.nomes);
    }
}

// The phone column shows the first phone by ascending phone id, here the first one listed. A
// customer with no phone gets an empty text through the COALESCE to '', not a missing row.
TEST_F(BuscaCliente, ThePhoneShownIsTheOneWithTheLowestId) {
    sementes::clifor({.id = 1, .nome = "Helena Prado", .fones = {"1111-1111", "2222-2222"}});
    sementes::clifor({.id = 2, .nome = "Helena Sem Fone"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "helena");
    ASSERT_EQ(j.lst1->topLevelItemCount(), 2);
    EXPECT_EQ(j.lst1->topLevelItem(0)->text(1), "1111-1111");
    EXPECT_EQ(sc_clifors[0].fone_clifor, "1111-1111");
    EXPECT_EQ(j.lst1->topLevelItem(1)->text(1), "");
}

TEST_F(BuscaCliente, ShortOrBlankTextsCollapseTheDialog) {
    sementes::clifor({.id = 1, .nome = "Ivo Barros"});
    struct Caso {
        const char* texto;
        bool avisa;
    } casos[] = {{"ab", true}, {"  ab  ", true}, {"x", true}, {"    ", false}, {"", false},
                 // Counted as typed, though the code page turns U+02D8 into a blank.
                 {"\u02D8\u02D8", true}, {" \u02D8 ", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // A fresh dialog per case, first brought to the results layout with "ivo", so each case
        // checks the change from expanded to collapsed.
        TfSelCliFor j;
        j.layout_recolhido();
        pesquisa(j, "ivo");
        ASSERT_FALSE(j.pn_Body->isHidden());
        pesquisa(j, c.texto);
        EXPECT_TRUE(j.pn_Body->isHidden());
        EXPECT_TRUE(j.pn_Bottom->isHidden());
        // Collapsed, the dialog is fixed at 140: its height and maximum height are equal.
        EXPECT_EQ(j.height(), 140);
        EXPECT_EQ(j.maximumHeight(), 140);
        EXPECT_FALSE(j.btn_Confirma->isEnabled());
        EXPECT_FALSE(j.mnu_cadnew_clifor->isVisible());
        if (c.avisa) {
            EXPECT_FALSE(j.lbl_msg->isHidden());
            EXPECT_EQ(j.lbl_msg->text(), "INFORME AO MENOS 3 CARACTERES");
            EXPECT_EQ(j.lbl_msg->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_FALSE(j.lbl_msg->font().bold());
            // The warning hides after a 4000 ms single timer. Calling Timer1Timer directly below
            // stands in for its expiry without waiting.
            EXPECT_TRUE(j.Timer1->isActive());
            EXPECT_EQ(j.Timer1->interval(), 4000);
            j.Timer1Timer();
            EXPECT_TRUE(j.lbl_msg->isHidden());
        } else {
            EXPECT_TRUE(j.lbl_msg->isHidden());
        }
    }
}

// The first search fills sc_clifors, so this test can check that a search finding nothing empties
// it rather than leaving the old customer choosable.
TEST_F(BuscaCliente, NothingFoundOffersNoChoiceAndForgetsEarlierRows) {
    sementes::clifor({.id = 1, .nome = "Jorge Amado"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "jorge");
    ASSERT_EQ(sc_clifors.size(), 1u);
    pesquisa(j, "zzz");
    EXPECT_TRUE(j.pn_Body->isHidden());
    // With nothing found, only the bottom panel with the red count stays. The dialog is pinned at
    // 180, between the collapsed 140 and the results layout.
    EXPECT_FALSE(j.pn_Bottom->isHidden());
    EXPECT_EQ(j.height(), 180);
    EXPECT_EQ(j.minimumHeight(), 180);
    EXPECT_EQ(j.maximumHeight(), 180);
    EXPECT_EQ(j.lbl_qt_regs->text(), "Nenhum cliente encontrado");
    EXPECT_EQ(j.lbl_qt_regs->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(j.btn_Confirma->isEnabled());
    EXPECT_EQ(j.lst1->topLevelItemCount(), 0);
    EXPECT_TRUE(sc_clifors.empty());
    // Nothing found offers the registration of a new customer.
    EXPECT_TRUE(cadastro_clifor_disponivel());
    // The new-customer menu becomes available once nothing is found.
    EXPECT_FALSE(j.BitBtn1->isHidden());
    EXPECT_TRUE(j.mnu_cadnew_clifor->isVisible());
    EXPECT_TRUE(j.mnu_cadnew_clifor->isEnabled());
}

// The class-2 customer sits at index 1 in the first search and index 2 in the second. Confirming
// row 2 after the second search must give its id 10 and table 2. A mapping left over from the
// first search would give the wrong customer.
TEST_F(BuscaCliente, ASecondSearchMapsRowsToItsOwnCustomers) {
    sementes::clifor({.id = 10, .nome = "Lia Moura", .id_classe = 2});
    sementes::clifor({.id = 11, .nome = "Lia Castro"});
    sementes::clifor({.id = 12, .nome = "Beto Moura"});
    sementes::clifor({.id = 13, .nome = "Ana Moura"});

    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "lia");
    EXPECT_EQ(nomes_da_lista(j), (QStringList{"Lia Castro", "Lia Moura"}));
    pesquisa(j, "moura");
    EXPECT_EQ(nomes_da_lista(j), (QStringList{"Ana Moura", "Beto Moura", "Lia Moura"}));
    EXPECT_EQ(nomes_de_sc_clifors(), nomes_da_lista(j));

    j.lst1->clearSelection();
    j.lst1->topLevelItem(2)->setSelected(true);
    j.btn_ConfirmaClick();
    EXPECT_TRUE(sc_confirmou);
    EXPECT_FALSE(sc_novo_clifor);
    // indice_selecionado turns the selected row into the index used to read sc_clifors.
    const auto& escolhido = sc_clifors[static_cast<size_t>(j.indice_selecionado())];
    EXPECT_EQ(escolhido.id_clifor, 10);
    EXPECT_EQ(escolhido.id_tabpreco, 2);
}

// With no row selected, indice_selecionado is -1, and neither the button nor a double-click
// confirms or accepts the dialog.
TEST_F(BuscaCliente, ConfirmingWithoutASelectedRowIsIgnored) {
    sementes::clifor({.id = 1, .nome = "Nina Costa"});
    sementes::clifor({.id = 2, .nome = "Nina Alves"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "nina");
    j.lst1->clearSelection();
    ASSERT_EQ(j.indice_selecionado(), -1);
    j.btn_ConfirmaClick();
    j.lst1DblClick();
    EXPECT_FALSE(sc_confirmou);
    EXPECT_NE(j.result(), QDialog::Accepted);
}

// Editing the text disables confirmation, so rows from the previous text cannot be chosen for a
// new one until the next search.
TEST_F(BuscaCliente, TypingDisablesTheChoiceUntilTheNextSearch) {
    sementes::clifor({.id = 1, .nome = "Otto Lins"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "otto");
    ASSERT_TRUE(j.btn_Confirma->isEnabled());
    j.ed_pesq->setText("otto l");
    EXPECT_FALSE(j.btn_Confirma->isEnabled());
}

TEST_F(BuscaCliente, EnterSearchesThenChoosesTheOnlyMatch) {
    sementes::clifor({.id = 7, .nome = "Paula Tavares", .id_classe = 2});
    sementes::clifor({.id = 8, .nome = "Rui Tavares"});
    QString contagem;
    // The function given to fila_modal gets the dialog that seleciona_clifor opens and returns the
    // result the dialog ends with.
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfSelCliFor*>(d);
        j->show();
        j->ed_pesq->setFocus();
        j->ed_pesq->setText("paula");
        envia_tecla(j->ed_pesq, Qt::Key_Return);  // searches, and the key goes no further
        // Read inside the function, while the dialog still exists; it is checked after
        // seleciona_clifor returns.
        contagem = j->lbl_qt_regs->text();
        EXPECT_FALSE(sc_confirmou);
        envia_tecla(j, Qt::Key_Return);           // the default button chooses
        return j->result();
    });
    const escolha_clifor r = seleciona_clifor(nullptr);
    EXPECT_EQ(contagem, "1 cliente encontrado");
    EXPECT_TRUE(r.confirmou);
    EXPECT_EQ(r.id_clifor, 7);
    // The chosen customer is in class 2, so the choice carries price table 2.
    EXPECT_EQ(r.id_tabpreco, 2);
}

TEST_F(BuscaCliente, EscCollapsesFirstThenClosesWithoutAChoice) {
    sementes::clifor({.id = 1, .nome = "Sara Nunes"});
    bool aberta_apos_primeiro_esc = false;
    bool recolhida = false;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfSelCliFor*>(d);
        j->show();
        pesquisa(*j, "sara");
        // With results shown, the first Esc collapses the dialog to the 140 layout instead of
        // closing it; only the second Esc closes it.
        envia_tecla(j, Qt::Key_Escape);
        aberta_apos_primeiro_esc = j->isVisible();
        recolhida = j->pn_Body->isHidden() && j->pn_Bottom->isHidden() && j->height() == 140;
        envia_tecla(j, Qt::Key_Escape);
        EXPECT_FALSE(j->isVisible());
        return j->result();
    });
    const escolha_clifor r = seleciona_clifor(nullptr);
    EXPECT_TRUE(aberta_apos_primeiro_esc);
    EXPECT_TRUE(recolhida);
    EXPECT_FALSE(r.confirmou);
    // A closed dialog reports no choice: confirmou is false and id_clifor is 0.
    EXPECT_EQ(r.id_clifor, 0);
    EXPECT_FALSE(sc_confirmou);
}

TEST_F(BuscaCliente, TheNewCustomerChoiceIsHandedBackAfterAnySearch) {
    sementes::clifor({.id = 1, .nome = "Tiago Melo"});
    TfSelCliFor j;
    j.layout_recolhido();
    pesquisa(j, "tiago");
    // The new-customer menu confirms with sc_novo_clifor set even though a search has found rows.
    j.mnu_cadnew_cliforClick();
    EXPECT_TRUE(sc_confirmou);
    EXPECT_TRUE(sc_novo_clifor);

    // Through the new-sale helper: with no registration window nothing is
    // registered, so there is no customer and no sale.
    nc_id_clifor = 0;
    mensagens::fila_modal([](QDialog* d) {
        static_cast<TfSelCliFor*>(d)->mnu_cadnew_cliforClick();
        return d->result();
    });
    const escolha_clifor r = seleciona_clifor(nullptr);
    EXPECT_FALSE(r.confirmou);
    // With no registration window, the new-customer path ends without confirmation and without a
    // valid id.
    EXPECT_LT(r.id_clifor, 1);
}

// The help button only shows a message. Its timer both hides the message and stops itself, as the
// last two checks show.
TEST_F(BuscaCliente, HelpIsNotAvailableYet) {
    TfSelCliFor j;
    j.btn_AjudaClick();
    EXPECT_EQ(j.lbl_msg->text(), QString("AJUDA AINDA NÃO DISPONÍVEL"));
    EXPECT_FALSE(j.lbl_msg->isHidden());
    EXPECT_TRUE(j.Timer1->isActive());
    j.Timer1Timer();
    EXPECT_TRUE(j.lbl_msg->isHidden());
    EXPECT_FALSE(j.Timer1->isActive());
}

// The connection is pointed at a database file that does not exist, so the search statement fails.
TEST_F(BuscaCliente, ADatabaseErrorEndsTheSearchInAnErrorBox) {
    sementes::clifor({.id = 1, .nome = "Ugo Dias"});
    TfSelCliFor j;
    j.layout_recolhido();
    dm->configura_conexao("", pasta() + "/nao_existe.fdb", "");
    j.ed_pesq->setText("ugo");
    // protegido runs the handler and records the error box instead of showing it. Exactly one Erro
    // entry is expected, and the wait cursor must be gone after the failure.
    mensagens::protegido(&j, [&]() { j.ed_pesqButtonClick(); });
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the search gives what the plain statement over the joined text gives

// The search as first written: every customer's name, preferred name, notes,
// phones and e-mails lowered and joined by blanks, the text matched anywhere
// in that, the pattern written into the statement with its apostrophes
// doubled. The text is the one the workstation writes in the database's code
// page, and it is matched literally: "%", "_" and "\" stand for themselves,
// as they always have in the search. One row per customer: id, name shown,
// price table, phone shown.
QStringList linhas_da_busca_original(const QString& texto) {
    // Only ASCII A–Z are lowered, matching the dialog; accented capitals stay as they are.
    QString minusculo = texto_win1252(texto);
    for (QChar& c : minusculo)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    // The literal opens with the quote and a leading %, so the text may start anywhere in the
    // joined text.
    QString literal = "'%";
    for (QChar c : minusculo) {
        // A backslash goes before %, _ and \, which the ESCAPE clause makes literal. Text 100%
        // becomes the pattern 100\%, so "1000" no longer matches.
        if (c == u'%' || c == u'_' || c == u'\\') literal += u'\\';
        // An apostrophe is doubled inside the literal: d'arc becomes d''arc.
        literal += c == u'\'' ? QStringLiteral("''") : QString(c);
    }
    // A trailing % lets the text end anywhere. ESCAPE names the backslash used above.
    literal += "%' ESCAPE '\\'";
    // The inner select keeps only active customers (OP_STATUS = 1, OP_CLI = 1) whose class joins a
    // CLIFOR_CLASS_TP row. It builds DSSEARCH from five parts joined by single blanks, with
    // missing parts as ''. A customer with only a name and an e-mail therefore has four blanks
    // between them. The outer select filters with LIKE, sorts by column 2 (the name shown) and
    // keeps the first 30 rows.
    const QString sql =
        "SELECT FIRST 30 SKIP 0 T1.* FROM ( SELECT     CF.ID_CLIFOR, COALESCE(CF.NM_CLIFOR, CF.NM_CLIFOR_PREF, '') AS NMAPCLIFOR, "
        "CCT.ID_TABPRECO, COALESCE((SELECT FIRST 1 SKIP 0 CFF.NR_TELEFONE FROM CLIFOR_FONE CFF WHERE (CFF.ID_CLIFOR = CF.ID_CLIFOR) "
        "ORDER BY CFF.ID_CLIFOR_FONE ASC),'') AS FONECLIFOR,     LOWER(COALESCE(CF.NM_CLIFOR, '') || ' ' || "
        "COALESCE(CF.NM_CLIFOR_PREF, '') || ' ' || COALESCE(CF.DS_OBSERVACOES, '') || ' ' ||     "
        "COALESCE((SELECT LIST(CFFF.NR_TELEFONE, ' ') FROM CLIFOR_FONE CFFF WHERE CFFF.ID_CLIFOR = CF.ID_CLIFOR),'') || ' ' ||     "
        "COALESCE((SELECT LIST(CFM.DS_EMAIL, ' ') FROM CLIFOR_MAIL CFM WHERE CFM.ID_CLIFOR = CF.ID_CLIFOR),''))     AS DSSEARCH "
        "FROM CLIFOR CF JOIN CLIFOR_CLASS_TP CCT ON CF.ID_CLIFOR_CLASS_TP = CCT.ID_CLIFOR_CLASS_TP "
        "WHERE ((CF.OP_STATUS = 1) AND (CF.OP_CLI = 1))) AS T1 WHERE DSSEARCH LIKE " + literal + " ORDER BY 2 ASC";
    QStringList r;
    // The query lives in the inner block, so it is destroyed before desconectaire closes the
    // connection.
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        q.setForwardOnly(true);
        // A failing statement marks the test failed, and the function then returns whatever rows
        // were read, normally none.
        if (!q.exec(sql)) ADD_FAILURE() << q.lastError().text().toStdString();
        // Each row becomes "id|name|price table|phone", the same form linhas_da_janela and the
        // parameterized test build from the dialog.
        while (q.next())
            r << QString("%1|%2|%3|%4").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toInt())
                     .arg(q.value(3).toString());
    }
    dm->desconectaire();
    return r;
}

struct CasoBusca {
    const char* nome;
    const char* texto;
    int achados;  // rows the original statement gives for these customers
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.nome; }

class BuscaComoOriginal : public BuscaCliente, public ::testing::WithParamInterface<CasoBusca> {
protected:
    // Types the text as a person does, Shift for capitals and shifted signs.
    static void digita(QLineEdit* ed, const QString& texto) {
        // Signs that need Shift on a US keyboard layout.
        static const QString com_shift = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
        for (QChar c : texto) {
            const bool shift = (c.isLetter() && c.isUpper()) || com_shift.contains(c);
            // ASCII letters use the uppercase key code, the form Qt key codes take for letters,
            // and a space uses Key_Space. Any other character, accented letters included, uses its
            // Unicode value. The event text carries the character itself, which is what the field
            // inserts.
            const int tecla = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode()
                              : c == u' '                       ? int(Qt::Key_Space)
                                                                : int(c.unicode());
            const Qt::KeyboardModifiers mod = shift ? Qt::ShiftModifier : Qt::NoModifier;
            // A press and a release per character, each with the same key, modifier and text, as a
            // real keystroke sends.
            QKeyEvent p(QEvent::KeyPress, tecla, mod, QString(c));
            QCoreApplication::sendEvent(ed, &p);
            QKeyEvent s(QEvent::KeyRelease, tecla, mod, QString(c));
            QCoreApplication::sendEvent(ed, &s);
        }
    }
};

// Customers 101 to 110 each hold values found in one field only, so every case points at one field
// or at one boundary between fields.
TEST_P(BuscaComoOriginal, SameRowsInTheSameOrder) {
    const CasoBusca& c = GetParam();
    // Every field of every customer holds a value no other field holds.
    sementes::clifor({.id = 101, .nome = "Zé Quitanda", .id_classe = 2, .fones = {"(11) 4444-1001"}});
    sementes::clifor({.id = 102, .nome = "Rosa Amarela", .nome_pref = "Rosinha Flor",
                      .observacoes = "Casa verde com portão de ferro", .fones = {"(11) 5555-1002", "(21) 98888-7002"},
                      .emails = {"rosa.flor@jardim.com.br", "compras@floricultura.net"}});
    sementes::clifor({.id = 103, .nome = "Joana D'Arc Gonçalves", .fones = {"(31) 3333-1003"}});
    sementes::clifor({.id = 104, .nome_pref = "Tião do Açougue", .observacoes = "Entregar após as 18h",
                      .emails = {"tiao@acougue.com"}});
    sementes::clifor({.id = 105, .nome = "José Álvares", .nome_pref = "Zeca", .fones = {"(41) 2222-1005"}});
    sementes::clifor({.id = 109, .nome = "Empório 100% Grão", .nome_pref = "Loja_Central",
                      .observacoes = "Pasta C:\\Notas\\Entregas, pasta azul", .fones = {"(61) 7777-1009"},
                      .emails = {"emporio_100@grao.com"}});
    // Only a name and an e-mail: four blanks between them in the joined text.
    sementes::clifor({.id = 110, .nome = "Vitor Braga", .id_classe = 2, .emails = {"vitor.braga@correio.org"}});
    // Never found, whatever matches: inactive, supplier only, class missing.
    sementes::clifor({.id = 106, .nome = "Rosa Inativa Quitanda", .op_status = 0, .fones = {"(11) 4444-1006"}});
    // Like 106, both contain "rosa" and "quitanda", yet the filters must drop them.
    sementes::clifor({.id = 107, .nome = "Rosa Fornecedora Quitanda", .op_cli = 0, .op_for = 1});
    sementes::clifor({.id = 108, .nome = "Rosa Sem Classe Quitanda", .id_classe = 99});
    // Inserted in reverse so that only the ordering sorts them.
    for (int i = 31; i >= 1; --i)
        sementes::clifor({.id = 200 + i, .nome = QString("Ana Souza %1").arg(i, 2, 10, QChar('0')),
                          .id_classe = 1 + i % 2, .fones = {QString("(51) 7%1-0000").arg(i, 4, 10, QChar('0'))}});

    // The Ana Souza seeds take class 1 + i % 2: i = 3 gives class 2 and i = 4 gives class 1. The
    // rows of one search therefore alternate price tables, and each row's table is checked.
    const QString texto = QString::fromUtf8(c.texto);
    // The expected rows come from the statement itself. The case's count also checks that
    // statement, so a wrong expectation in the table cannot pass silently.
    const QStringList esperado = linhas_da_busca_original(texto);
    EXPECT_EQ(esperado.size(), c.achados);

    TfSelCliFor j;
    j.layout_recolhido();
    // Shown and focused so that the key events land in the field as typed input.
    j.show();
    j.ed_pesq->setFocus();
    digita(j.ed_pesq, texto);
    // The keystrokes must rebuild the text exactly, or the search would not be checking the case's
    // text.
    ASSERT_EQ(j.ed_pesq->text(), texto);
    envia_tecla(j.ed_pesq, Qt::Key_Return);
    // The search ends without an error box.
    for (const auto& m : mensagens::registros()) ADD_FAILURE() << m.texto.toStdString();

    QStringList lista, escolhas;
    for (int i = 0; i < j.lst1->topLevelItemCount(); ++i) {
        const auto* item = j.lst1->topLevelItem(i);
        // at() stops the test if the list has more rows than sc_clifors holds.
        const auto& d = sc_clifors.at(static_cast<size_t>(i));
        // The row as shown (columns 0 and 1) and, on the next line, the row as kept in sc_clifors
        // must both equal the statement's rows.
        lista << QString("%1|%2|%3|%4").arg(d.id_clifor).arg(item->text(0)).arg(d.id_tabpreco).arg(item->text(1));
        escolhas << QString("%1|%2|%3|%4").arg(d.id_clifor).arg(d.nm_clifor).arg(d.id_tabpreco).arg(d.fone_clifor);
    }
    EXPECT_EQ(lista, esperado);
    EXPECT_EQ(escolhas, esperado);
    // The count label uses "Nenhum" for zero, the singular for one and the plural with the number
    // otherwise.
    EXPECT_EQ(j.lbl_qt_regs->text(), esperado.isEmpty()         ? QString("Nenhum cliente encontrado")
                                     : esperado.size() == 1     ? QString("1 cliente encontrado")
                                                                : QString("%1 clientes encontrados").arg(esperado.size()));
}

// The notes hold exactly 2000 letters, so 2000 "a" matches them whole, while 2001 letters, alone
// or after the name, match nothing. The last text, 9000 + 1 + 9000 = 18001 characters, is too long
// to compare with the statement.
TEST_F(BuscaCliente, TextsLongerThanAnyFieldFindNothingWithoutAnError) {
    sementes::clifor({.id = 1, .nome = "Vera Lucia", .observacoes = QString(2000, u'a')});
    TfSelCliFor j;
    j.layout_recolhido();
    // The whole of the notes is found; one more letter than any field holds
    // is not, with or without a blank.
    for (const QString& texto : {QString(2000, u'a'), QString(2001, u'a'), "vera " + QString(2001, u'a'),
                                 QString(9000, u'b') + " " + QString(9000, u'c')}) {
        // Traced by length, since the texts are too long to print usefully.
        SCOPED_TRACE(texto.size());
        pesquisa(j, texto);
        EXPECT_TRUE(mensagens::registros().empty());
        EXPECT_EQ(nomes_da_lista(j), texto.size() == 2000 ? QStringList{"Vera Lucia"} : QStringList{});
        // The statement with the text written into it refuses a literal
        // that long; the search just finds nothing.
        if (texto.size() < 10000) {
            // The statement must agree with the dialog: 1 row for the 2000-letter text and none
            // for the longer ones.
            EXPECT_EQ(linhas_da_busca_original(texto).size(), texto.size() == 2000 ? 1 : 0);
        }
    }
}

// Worked case: the name "zé quitanda" has no preferred name or notes, so "quitanda" is followed by
// three blanks and then "(11) 4444". One blank finds nothing. "ana souza 0" matches names 01 to 09
// only, hence 9. The three U+02D8 cases rely on runs of blanks left by empty fields; four blanks
// match only the name-and-e-mail customer.
const CasoBusca casos_busca[] = {
    {"Name", "quitanda", 1},
    {"NameInCapitals", "QUITANDA", 1},
    {"PreferredName", "rosinha", 1},
    {"PreferredNameOnlyShownForAMissingName", "açougue", 1},
    {"Notes", "portão", 1},
    {"NotesWithABlank", "de ferro", 1},
    {"SecondPhone", "98888-7002", 1},
    {"PhoneWithItsBlank", "(21) 98888", 1},
    {"Email", "@floricultura", 1},
    {"SecondEmailAfterTheFirst", "br compras@", 1},
    {"SpanningNameAndPhone", "quitanda   (11) 4444", 1},
    {"SpanningPreferredNameAndNotes", "zeca  (41)", 1},
    {"SpanningNotesAndPhone", "ferro (11) 5555", 1},
    {"SpanningTwoPhones", "1002 (21)", 1},
    {"SeparatorIsOneBlankOnly", "quitanda (11)", 0},
    {"Apostrophe", "d'arc", 1},
    {"ApostropheWithABlank", "joana d'arc gon", 1},
    {"Accents", "gonçalves", 1},
    {"AccentedCapitalPassedOnUnchanged", "JOSÉ", 0},
    {"AccentedLowerCase", "josé álvares", 1},
    {"ThirtyOneMatches", "souza", 30},
    {"ThirtyOneMatchesWithABlank", "ana souza", 30},
    {"PieceMatchesButNotTheWholeText", "rosa quitanda", 0},
    {"LongerThanAnyField", "quitanda quitanda quitanda quitanda quitanda quitanda quitanda quitanda quitanda", 0},
    {"Nothing", "xyzw", 0},
    // Words of the text in different fields, each of which must be found
    // where the joined text has it.
    {"WordsInPreferredNameAndNotesInCapitals", "FLOR CASA", 1},
    {"MissingNameBeforeTheText", "tião do açougue entregar", 1},
    {"NotesThenNoPhoneThenEmail", "18h  tiao@", 1},
    {"NoPhoneLeavesTwoBlanks", "18h tiao@", 0},
    {"ThirdWordOnlyInAPhone", "-7002 rosa.flor@jardim.com.br compras@flori", 1},
    {"LaterWordOnlyInAnEmail", "açougue entregar após as 18h  tia", 1},
    {"ThreeWordsLastInNameOrPhone", "ana souza 0", 9},
    {"MoreWordsThanAreFilteredFirst", "amarela rosinha flor casa verde com portão de ferro (11) 5555-1002", 1},
    {"SameWordTwice", "pasta c:\\notas\\entregas, pasta", 1},
    {"WordInsideALongerWord", "souza 03   (51) 70003", 1},
    {"PercentAndUnderscoreInWords", "100% grão loja_central", 1},
    {"BackslashInAWord", "c:\\notas\\entregas, pasta azul (61)", 1},
    {"EscapedWordsPastTheFirstTwo", "loja_central pasta c:\\notas\\entregas, pasta azul (61) 7777-1009 emporio_100@", 1},
    {"UnderscoreIsNoWildcardInAWord", "lojaxcentral pasta", 0},
    // Characters the code page turns into blanks (U+02D8): a text of blanks
    // only, matched against the runs of blanks empty fields leave.
    {"OnlyCharactersTheCodePageTurnsIntoBlanks", "\u02D8\u02D8\u02D8", 30},
    {"FoldedBlanksAroundATypedBlank", "\u02D8 \u02D8", 30},
    {"FourFoldedBlanksOnlyBetweenNameAndEmail", "\u02D8\u02D8\u02D8\u02D8", 1},
};

// Each instance is named after its case, so a failure names the case that broke.
INSTANTIATE_TEST_SUITE_P(Casos, BuscaComoOriginal, ::testing::ValuesIn(casos_busca),
                         [](const ::testing::TestParamInfo<CasoBusca>& i) { return std::string(i.param.nome); });

// The list's rows as the caller gets them, in the form of the rows of
// linhas_da_busca_original.
QStringList linhas_da_janela(TfSelCliFor& j) {
    QStringList r;
    for (int i = 0; i < j.lst1->topLevelItemCount(); ++i) {
        // at() stops the test if the list has more rows than sc_clifors, instead of reading past
        // it.
        const auto& d = sc_clifors.at(static_cast<size_t>(i));
        r << QString("%1|%2|%3|%4").arg(d.id_clifor).arg(j.lst1->topLevelItem(i)->text(0)).arg(d.id_tabpreco)
                 .arg(j.lst1->topLevelItem(i)->text(1));
    }
    return r;
}

// Pastes the text into the field with Ctrl+V, as from another program.
void cola(QWidget* campo, const QString& texto) {
    // The text goes through the clipboard and Ctrl+V, so the field's paste path inserts it and
    // none of its characters are sent as keys.
    QApplication::clipboard()->setText(texto);
    teclado::tecla(campo, Qt::Key_V, Qt::ControlModifier);
}

// ---- characters the database's code page folds into a blank or a wildcard

struct CasoColado {
    // The field's text is the typed prefix, then the pasted part, then the typed suffix; either
    // typed part may be empty.
    const char* nome;
    const char* digitado_antes;
    const char* colado;
    const char* digitado_depois;
    QStringList nomes;  // the customers the statement finds, by name
};

void PrintTo(const CasoColado& c, std::ostream* os) { *os << c.nome; }

class BuscaColada : public BuscaCliente, public ::testing::WithParamInterface<CasoColado> {};

TEST_P(BuscaColada, FindsTheStatementsRowsWithoutAnErrorBox) {
    const CasoColado& c = GetParam();
    sementes::clifor({.id = 11, .nome = "Maria", .nome_pref = "Joana", .fones = {"(11) 3101-0011"}});
    sementes::clifor({.id = 12, .nome = "Joana Maria Reis", .fones = {"(11) 3101-0012"}});
    sementes::clifor({.id = 13, .nome = "Ulisses Prado", .observacoes = "Pasta C:\\Silva\\Pedidos"});
    sementes::clifor({.id = 14, .nome = "Silvana Reis", .emails = {"silvana@reis.com"}});
    sementes::clifor({.id = 15, .nome = "Mercado 100% Natural", .id_classe = 2});
    sementes::clifor({.id = 16, .nome = "Mercado 1000 Natural"});
    sementes::clifor({.id = 17, .nome = "Loja a_b Centro"});
    sementes::clifor({.id = 18, .nome = "Loja axb Centro", .id_classe = 2});

    TfSelCliFor j;
    j.layout_recolhido();
    teclado::ativa(&j);
    j.ed_pesq->setFocus();
    const QString texto =
        QString::fromUtf8(c.digitado_antes) + QString::fromUtf8(c.colado) + QString::fromUtf8(c.digitado_depois);
    teclado::digita(j.ed_pesq, QString::fromUtf8(c.digitado_antes));
    cola(j.ed_pesq, QString::fromUtf8(c.colado));
    teclado::digita(j.ed_pesq, QString::fromUtf8(c.digitado_depois));
    // The whole text must be in the field before Enter, or the case would search something else.
    ASSERT_EQ(j.ed_pesq->text(), texto);
    teclado::tecla(j.ed_pesq, Qt::Key_Return);

    for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
    EXPECT_EQ(nomes_da_lista(j), c.nomes);
    EXPECT_EQ(nomes_de_sc_clifors(), c.nomes);
    // Whatever the code page does to the pasted characters, the dialog's rows must equal the
    // statement's rows for the same text.
    EXPECT_EQ(linhas_da_janela(j), linhas_da_busca_original(texto));
    EXPECT_FALSE(j.pn_Body->isHidden());
    // After the search the first row is current, so Enter or confirm takes it.
    EXPECT_EQ(j.lst1->currentItem(), j.lst1->topLevelItem(0));
}

// With nothing left, the text still has three characters, so the search runs. Matching anything,
// it returns all eight seeded customers.
const CasoColado casos_colados[] = {
    {"FullWidthBackslash", "", "\xEF\xBC\xBC", "silva", {"Ulisses Prado"}},       // U+FF3C
    {"IdeographicSpace", "maria", "\xE3\x80\x80", "joana", {"Maria"}},           // U+3000
    {"EmSpace", "maria", "\xE2\x80\x83", "joana", {"Maria"}},                    // U+2003
    {"FullWidthPercent", "100", "\xEF\xBC\x85", "", {"Mercado 100% Natural"}},   // U+FF05
    {"FullWidthUnderscore", "a", "\xEF\xBC\xBF", "b", {"Loja a_b Centro"}},      // U+FF3F
    // Texts with no word left: only blanks (U+02D8 becomes one), or nothing
    // at all (lone combining accents, U+0301, are dropped).
    {"OnlyBlanksLeft", "", "\xCB\x98\xCB\x98\xCB\x98", "",
     {"Joana Maria Reis", "Loja a_b Centro", "Loja axb Centro", "Mercado 100% Natural", "Mercado 1000 Natural",
      "Silvana Reis"}},
    {"FoldedBlanksAroundATypedBlank", "", "\xCB\x98", " \xCB\x98",
     {"Joana Maria Reis", "Loja a_b Centro", "Loja axb Centro", "Mercado 100% Natural", "Mercado 1000 Natural",
      "Silvana Reis"}},
    {"FourBlanksLeft", "\xCB\x98", "\xCB\x98\xCB\x98", "\xCB\x98",
     {"Loja a_b Centro", "Loja axb Centro", "Mercado 100% Natural", "Mercado 1000 Natural", "Silvana Reis"}},
    {"NothingLeft", "", "\xCC\x81\xCC\x81\xCC\x81", "",
     {"Joana Maria Reis", "Loja a_b Centro", "Loja axb Centro", "Maria", "Mercado 100% Natural", "Mercado 1000 Natural",
      "Silvana Reis", "Ulisses Prado"}},
};

INSTANTIATE_TEST_SUITE_P(Casos, BuscaColada, ::testing::ValuesIn(casos_colados),
                         [](const ::testing::TestParamInfo<CasoColado>& i) { return std::string(i.param.nome); });

// A pasted paragraph: far more words than the search first looks for one by
// one, each of them in the customer's notes.
TEST_F(BuscaCliente, APastedTextOfManyWordsIsSearchedWithoutAnError) {
    QStringList palavras;
    // Words n001 to n300, padded to three digits so that no word is the start of another.
    for (int i = 1; i <= 300; ++i) palavras << QString("n%1").arg(i, 3, 10, QChar('0'));
    sementes::clifor({.id = 1, .nome = "Xavier Nunes", .observacoes = palavras.join(u' '), .fones = {"(11) 3000-0001"}});
    TfSelCliFor j;
    j.layout_recolhido();
    teclado::ativa(&j);
    j.ed_pesq->setFocus();
    QStringList outra = palavras;
    // Only the final word differs, so finding nothing for this text requires the whole text to be
    // matched, not just its first words.
    outra.last() = "n301";
    for (const auto& [texto, nomes] : {std::pair{palavras.join(u' '), QStringList{"Xavier Nunes"}},
                                       std::pair{outra.join(u' '), QStringList{}}}) {
        SCOPED_TRACE(texto.right(4).toStdString());
        // Back to the field, everything in it replaced by the paste.
        j.ed_pesq->setFocus();
        // Ctrl+A selects the previous text, so the paste replaces it instead of adding to it.
        teclado::tecla(j.ed_pesq, Qt::Key_A, Qt::ControlModifier);
        cola(j.ed_pesq, texto);
        ASSERT_EQ(j.ed_pesq->text(), texto);
        teclado::tecla(j.ed_pesq, Qt::Key_Return);
        for (const auto& m : mensagens::registros()) ADD_FAILURE() << "message: " << m.texto.toStdString();
        EXPECT_EQ(nomes_da_lista(j), nomes);
        EXPECT_EQ(linhas_da_janela(j), linhas_da_busca_original(texto));
    }
}

// ---- new-customer hand-off

using NovoCliente = BaseTeste;

TEST_F(NovoCliente, TheEmptyCustomerDocumentHasItsMembersInOrder) {
    // The document lists its members in a fixed order. The class id comes from the argument (7
    // here), every other member is empty or zero, except OP_SEXO at -1 and OP_STATUS at 1.
    const QString doc = json_clifor_novo(7);
    EXPECT_EQ(doc.toStdString(),
              R"({"ID_CLIFOR":0,"NM_CLIFOR":"","NM_CLIFOR_PREF":"","OP_TIPOCAD":0,"ID_CLIFOR_CLASS_TP":7,)"
              R"("OP_CLI":0,"OP_FOR":0,"NR_CPF_CNPJ":"","NR_RG_IE":"","OP_SEXO":-1,"DT_NASC_FUND":"",)"
              R"("DS_OBSERVACOES":"","OP_STATUS":1,"OP_OFFLINE":0})");
    // OP_SEXO must be written as the integer -1, not as a string.
    EXPECT_TRUE(nlohmann::json::parse(doc.toStdString())["OP_SEXO"].is_number_integer());
}

TEST_F(NovoCliente, TheDefaultClassIsZeroWhenNoneIsMarked) {
    // The third argument of sementes::classe marks a default class. With none marked the result is
    // 0; once class 4 is marked it is 4.
    sementes::classe(3, 1, false);
    EXPECT_EQ(id_clifor_class_tp_padrao(), 0);
    sementes::classe(4, 1, true);
    EXPECT_EQ(id_clifor_class_tp_padrao(), 4);
    // The lookup leaves the connection closed.
    EXPECT_FALSE(dm->conectado());
}

TEST_F(NovoCliente, NothingIsRegisteredWhileTheRegistrationWindowIsAbsent) {
    // Preset values, so that any overwrite by a failed registration would show.
    nc_id_clifor = 55;
    nc_id_clifor_class_tp = 3;
    // With no registration window, the call returns false, changes neither nc_ global and leaves
    // no wait cursor behind.
    EXPECT_FALSE(cadastra_novo_clifor(nullptr, 0, 0));
    EXPECT_EQ(nc_id_clifor, 55);
    EXPECT_EQ(nc_id_clifor_class_tp, 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
