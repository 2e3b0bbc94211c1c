// Discounts typed into the item dialog that would make an item's total
// negative are refused with the dialog's invalid-value message, and the
// dialog stays open; the boundaries (nothing, exactly the total) are taken.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "sales/u_fpedven.h"
#include "sales/u_fpedvenitem.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/janela_pedido.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

struct CasoDesconto {
    const char* nome;
    int modo;            // the clerk's money-entry option
    const char* campo;   // the edit typed into
    const char* texto;   // what is typed after selecting its text
    bool aceito;
    const char* final_;  // the item's final value after confirming (when taken)
};

void PrintTo(const CasoDesconto& c, std::ostream* os) { *os << c.nome; }

class DescontoItem : public BaseTeste, public ::testing::WithParamInterface<CasoDesconto> {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
        sementes::usuario(5, "Rita Caixa", "rita@loja.com.br");
        id_usuario_logado = 5;
    }
};

TEST_P(DescontoItem, TypedAndConfirmedWithEnter) {
    const CasoDesconto& c = GetParam();
    // The option under both names a station's settings may hold it.
    for (const char* chave : {"opVlAuto", "op_ValAuto"}) sementes::parametro_usr(5, chave, QString::number(c.modo));
    const int id = sementes::pedven({});
    sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 1000});
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    j.sg1->setCurrentCell(0, 0);

    bool ficou_aberto = false;
    QString msg;
    bool confirmou_antes_de_fechar = true;
    mensagens::fila_modal([&](QDialog* d) {
        auto* item = static_cast<TfPedVenItem*>(d);
        teclado::ativa(item);
        auto* campo = item->findChild<QLineEdit*>(c.campo);
        campo->setFocus();
        // Entering the edit selects its text, which the first key replaces.
        campo->selectAll();
        teclado::digita(campo, QString::fromUtf8(c.texto));
        teclado::tecla(campo, Qt::Key_Return);
        ficou_aberto = item->isVisible();
        msg = item->lbl_msg->isHidden() ? QString() : item->lbl_msg->text();
        confirmou_antes_de_fechar = pvi_confirmou;
        if (item->isVisible()) item->btn_closeClick();
        return item->result();
    });
    j.sg1DblClick();

    if (c.aceito) {
        EXPECT_FALSE(ficou_aberto);
        EXPECT_TRUE(confirmou_antes_de_fechar);
        EXPECT_EQ(formata_centavos(j.ar_itens[0].vl_total_final), QString::fromUtf8(c.final_));
        EXPECT_GE(j.ar_itens[0].vl_total_final, 0);
    } else {
        EXPECT_TRUE(ficou_aberto);
        EXPECT_FALSE(confirmou_antes_de_fechar);
        EXPECT_EQ(msg, QString::fromUtf8("VALOR INVÁLIDO"));
        // The item is as it was.
        EXPECT_EQ(j.ar_itens[0].vl_unitario, 1000);
        EXPECT_EQ(j.ar_itens[0].vl_desconto, 0);
        EXPECT_EQ(j.ar_itens[0].vl_total_final, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limites, DescontoItem,
    ::testing::Values(
        CasoDesconto{"texto_livre_zero", 0, "ed_VL_DESCONTO", "0", true, "20,00"},
        CasoDesconto{"texto_livre_o_total", 0, "ed_VL_DESCONTO", "20,00", true, "0,00"},
        CasoDesconto{"texto_livre_um_centavo_acima", 0, "ed_VL_DESCONTO", "20,01", false, ""},
        CasoDesconto{"texto_livre_negativo", 0, "ed_VL_DESCONTO", "-5,00", false, ""},
        CasoDesconto{"texto_livre_preco_negativo", 0, "ed_VL_UNITARIO", "-5,00", false, ""},
        CasoDesconto{"texto_livre_percentual_100", 0, "ed_PC_DESCONTO", "100", true, "0,00"},
        CasoDesconto{"texto_livre_percentual_acima_de_100", 0, "ed_PC_DESCONTO", "100,01", false, ""},
        CasoDesconto{"texto_livre_percentual_negativo", 0, "ed_PC_DESCONTO", "-10", false, ""},
        CasoDesconto{"virgula_o_total", 2, "ed_VL_DESCONTO", "20,00", true, "0,00"},
        CasoDesconto{"virgula_um_centavo_acima", 2, "ed_VL_DESCONTO", "20,01", false, ""},
        CasoDesconto{"virgula_percentual_150", 2, "ed_PC_DESCONTO", "150", false, ""},
        CasoDesconto{"centavos_um_centavo_acima", 1, "ed_VL_DESCONTO", "2001", false, ""},
        CasoDesconto{"centavos_o_total", 1, "ed_VL_DESCONTO", "2000", true, "0,00"},
        CasoDesconto{"centavos_percentual_100_01", 1, "ed_PC_DESCONTO", "10001", false, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
