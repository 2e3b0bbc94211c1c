// Masked and money fields show the longest value a clerk can type whole at
// a desktop's font sizes: typed key by key into the real edit, the
// formatter putting in the mask, and the widened edit clear of its
// neighbours and inside its panel.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "sales/u_fcadcli.h"
#include "sales/u_fpedvenitem.h"
#include "sales/u_novoclifor.h"
#include "shell/u_dm.h"
#include "support/base_teste.h"
#include "support/cabe_texto.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

enum class Janela { Cliente, Item };

// A control the clerk clicks before the field, and what he then types into
// it (its text selected first), when anything.
struct Passo {
    const char* controle;
    const char* teclas = nullptr;
};

// Controls that must lie clear of each other inside `painel` (empty: the
// window itself).
struct Grupo {
    const char* painel;
    std::vector<const char*> controles;
};

struct CasoCampo {
    const char* nome;
    Janela janela;
    std::vector<Passo> antes;
    const char* campo;     // the edit typed into
    const char* teclas;    // as the clerk types them
    const char* esperado;  // the edit's text afterwards
    std::vector<Grupo> vizinhos;
    int modo_valor = 2;    // the clerk's money-entry option (item dialog)
    // The edit measured and its text, when not the one typed into.
    const char* mostrado = nullptr;
    const char* texto_mostrado = nullptr;
};

void PrintTo(const CasoCampo& c, std::ostream* os) { *os << c.nome; }

const Grupo LINHA_TELEFONE{"pnTel_0", {"icoTel_0", "ed_NR_TELEFONE_0", "ed_DS_MARCADOR_0", "tb_tel_0"}};
const Grupo LINHA_ENDERECO{"pnEnde_0",
                           {"icoEnde_0", "ed_DS_CEP_0", "tb_fillende_0", "ed_DS_LOGRADOURO_0", "ed_DS_NRO_0",
                            "ed_DS_COMPL_0", "ed_DS_BAIRRO_0", "ed_ID_CIDADE_0", "ed_DS_MARCADOR_ENDE_0",
                            "tb_ende_0"}};
const Grupo IDENTIFICACAO{"",
                          {"lbl_cpf_cnpj", "ed_NR_CPF_CNPJ", "lbl_rg_ie", "ed_NR_RG_IE", "lbl_dt", "ed_DT_NASC_FUND",
                           "lbl_classcli", "cb_ID_CLIFOR_CLASS_TP"}};
const Grupo VALORES_ITEM{"",
                         {"se_QT_ITEM", "ed_VL_UNITARIO", "st_VL_TOTAL", "ed_VL_DESCONTO", "ed_PC_DESCONTO",
                          "st_VL_TOTAL_FINAL", "btn_Confirma", "btn_close"}};

// The money formatters stop at nine digits: 9.999.999,99 is the largest
// amount a clerk can type with the cents implied, 999.999.999,99 with the
// comma typed. The discount in R$ also shows what the dialog writes from a
// percentage: up to the item's total, 100 units of the largest price.
const std::vector<CasoCampo> CASOS = {
    {"Customer_MobilePhone", Janela::Cliente, {{"btn_add_tel"}}, "ed_NR_TELEFONE_0", "11912345678", "(11) 91234-5678",
     {LINHA_TELEFONE, {"pnTel", {"pnTel_0", "tb_btn_add_tel"}}, {"pnTelMail", {"pnTel", "pnMail"}}}},
    {"Customer_Cep", Janela::Cliente, {{"btn_add_ende"}}, "ed_DS_CEP_0", "01310200", "01310-200",
     {LINHA_ENDERECO, {"pnEnde", {"pnEnde_0", "tb_btn_add_ende"}}}},
    {"Customer_Cpf", Janela::Cliente, {}, "ed_NR_CPF_CNPJ", "52998224725", "529.982.247-25", {IDENTIFICACAO}},
    {"Customer_Cnpj", Janela::Cliente, {{"op_PJ"}}, "ed_NR_CPF_CNPJ", "12345678000190", "12.345.678/0001-90",
     {IDENTIFICACAO}},
    {"Customer_BirthDate", Janela::Cliente, {}, "ed_DT_NASC_FUND", "31122026", "31/12/2026", {IDENTIFICACAO}},
    {"Item_UnitPriceImpliedCents", Janela::Item, {}, "ed_VL_UNITARIO", "999999999", "9.999.999,99", {VALORES_ITEM}, 1},
    {"Item_UnitPriceTypedComma", Janela::Item, {}, "ed_VL_UNITARIO", "999999999,99", "999.999.999,99", {VALORES_ITEM}, 2},
    {"Item_Discount", Janela::Item, {{"ed_VL_UNITARIO", "9999999,99"}}, "ed_VL_DESCONTO", "8888888,88",
     "8.888.888,88", {VALORES_ITEM}, 2},
    {"Item_DiscountPercent", Janela::Item, {}, "ed_PC_DESCONTO", "999999999,99", "999.999.999,99", {VALORES_ITEM}, 2},
    {"Item_DiscountFromPercentTypedComma", Janela::Item, {{"se_QT_ITEM", "100"}, {"ed_VL_UNITARIO", "999999999,99"}},
     "ed_PC_DESCONTO", "100", "100,00", {VALORES_ITEM}, 2, "ed_VL_DESCONTO",
     "99.999.999.999,00"},
    {"Item_DiscountFromPercent", Janela::Item, {{"se_QT_ITEM", "100"}, {"ed_VL_UNITARIO", "9999999,99"}},
     "ed_PC_DESCONTO", "100", "100,00", {VALORES_ITEM}, 2, "ed_VL_DESCONTO",
     "999.999.999,00"},
};

using Param = std::tuple<CasoCampo, int>;

class ValoresDigitados : public BaseTeste, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        fonte_ = QApplication::font();
        QFont f = fonte_;
        f.setPointSize(std::get<1>(GetParam()));
        QApplication::setFont(f);
        sementes::tabpreco(1);
        sementes::classe(1, 1, true, "Varejo");
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        id_usuario_logado = 5;
    }
    void TearDown() override {
        QApplication::setFont(fonte_);
        BaseTeste::TearDown();
    }
    QFont fonte_;
};

// Clicks the control and, when keys are given, selects its text and types
// them.
void executa(QWidget* janela, const Passo& p) {
    auto* w = janela->findChild<QWidget*>(p.controle);
    ASSERT_NE(w, nullptr) << p.controle;
    QWidget* alvo = w;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) alvo = s->findChild<QLineEdit*>();
    QTest::mouseClick(alvo, Qt::LeftButton, Qt::NoModifier, QPoint(alvo->width() / 2, alvo->height() / 2));
    QApplication::processEvents();
    if (!p.teclas) return;
    teclado::tecla(alvo, Qt::Key_A, Qt::ControlModifier);
    teclado::digita(alvo, QString::fromLatin1(p.teclas));
}

TEST_P(ValoresDigitados, LongestValueShowsWholeAndTheFieldKeepsClearOfItsNeighbours) {
    const CasoCampo& c = std::get<0>(GetParam());
    std::unique_ptr<QWidget> janela;
    if (c.janela == Janela::Cliente) {
        json_clifor = json_clifor_novo(1);
        auto j = std::make_unique<TfCadCli>();
        j->load_info();
        janela = std::move(j);
    } else {
        sementes::parametro_usr(5, "op_ValAuto", QString::number(c.modo_valor));
        janela = std::make_unique<TfPedVenItem>(nullptr);
    }
    teclado::ativa(janela.get());
    QApplication::processEvents();
    for (const Passo& p : c.antes) {
        executa(janela.get(), p);
        if (HasFatalFailure()) return;
    }

    auto* campo = janela->findChild<QLineEdit*>(c.campo);
    ASSERT_NE(campo, nullptr);
    QTest::mouseClick(campo, Qt::LeftButton, Qt::NoModifier, QPoint(campo->width() / 2, campo->height() / 2));
    QApplication::processEvents();
    ASSERT_TRUE(campo->hasFocus());
    teclado::digita(campo, QString::fromLatin1(c.teclas));
    QApplication::processEvents();
    EXPECT_EQ(campo->text(), QString::fromLatin1(c.esperado));

    auto* mostrado = c.mostrado ? janela->findChild<QLineEdit*>(c.mostrado) : campo;
    ASSERT_NE(mostrado, nullptr);
    if (c.mostrado) {
        EXPECT_EQ(mostrado->text(), QString::fromLatin1(c.texto_mostrado));
    }
    const QString cortado = edit_cortado(mostrado);
    EXPECT_TRUE(cortado.isEmpty()) << cortado.toStdString();

    for (const Grupo& g : c.vizinhos) {
        const QWidget* painel = *g.painel ? janela->findChild<QWidget*>(g.painel) : janela.get();
        ASSERT_NE(painel, nullptr) << g.painel;
        QStringList nomes;
        for (const char* n : g.controles) nomes << QString::fromLatin1(n);
        const QStringList mal_postos = controles_mal_postos(painel, nomes);
        EXPECT_TRUE(mal_postos.isEmpty()) << g.painel << ": " << mal_postos.join("; ").toStdString();
        // The captions beside a widened field stay whole.
        for (const QString& n : nomes) {
            auto* l = painel->findChild<QLabel*>(n);
            if (!l) continue;
            const QString r = rotulo_cortado(l);
            EXPECT_TRUE(r.isEmpty()) << r.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, ValoresDigitados, ::testing::Combine(::testing::ValuesIn(CASOS),
                                                                        ::testing::Values(9, 10, 12)),
                         [](const ::testing::TestParamInfo<Param>& i) {
                             return std::string(std::get<0>(i.param).nome) + "_" +
                                    std::to_string(std::get<1>(i.param)) + "pt";
                         });

}  // namespace
