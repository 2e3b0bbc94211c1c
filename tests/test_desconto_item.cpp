// Values typed into the item dialog and confirmed: amounts that would make
// an item's total negative, a discount with no total to take it from,
// unreadable text and amounts finer than a cent are refused with the
// dialog's message, the dialog stays open and the item is as it was (or is
// taken once the clerk puts the value right); the boundaries (nothing,
// exactly the total) are taken.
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

const char* const INVALIDO = "VALOR INVÁLIDO";
const char* const SEM_TOTAL = "NÃO HÁ VALOR TOTAL PARA DESCONTAR";

struct CasoDesconto {
    const char* nome;
    int modo;             // the clerk's money-entry option; -1: none stored
    const char* campo;    // the edit typed into
    const char* texto;    // what is typed after selecting its text
    bool aceito;
    const char* final_;   // the item's final value once taken
    const char* recusa = INVALIDO;  // the dialog's message when refused
    // The order's one item: 2 x 10,00 unless the case needs another.
    sementes::item item = {.id_prodserv = 1, .qt = 2, .vl_unitario = 1000};
    // Typed into the same edit after the refusal, instead of cancelling:
    // the value put right, which is then taken.
    const char* correcao = nullptr;
    const char* unitario = nullptr;  // the unit price once taken; nullptr: as stored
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
    if (c.modo >= 0)
        for (const char* chave : {"opVlAuto", "op_ValAuto"}) sementes::parametro_usr(5, chave, QString::number(c.modo));
    const int id = sementes::pedven({});
    sementes::pedven_item(id, c.item);
    TfPedVen j;
    carrega_pedido(j, {.id_pedven = id});
    j.sg1->setCurrentCell(0, 0);

    int modo = -1;
    bool ficou_aberto = false;
    QString msg;
    bool confirmou_antes_de_fechar = true;
    bool aberto_apos_correcao = true;
    mensagens::fila_modal([&](QDialog* d) {
        auto* item = static_cast<TfPedVenItem*>(d);
        modo = pvi_op_vl_auto;
        teclado::ativa(item);
        auto* campo = item->findChild<QLineEdit*>(c.campo);
        auto digita = [&](const char* texto) {
            campo->setFocus();
            // Entering the edit selects its text, which the first key replaces.
            campo->selectAll();
            teclado::digita(campo, QString::fromUtf8(texto));
            teclado::tecla(campo, Qt::Key_Return);
        };
        digita(c.texto);
        ficou_aberto = item->isVisible();
        msg = item->lbl_msg->isHidden() ? QString() : item->lbl_msg->text();
        confirmou_antes_de_fechar = pvi_confirmou;
        if (c.correcao && item->isVisible()) {
            digita(c.correcao);
            aberto_apos_correcao = item->isVisible();
        }
        if (item->isVisible()) item->btn_closeClick();
        return item->result();
    });
    j.sg1DblClick();

    EXPECT_EQ(modo, c.modo < 0 ? 2 : c.modo);  // comma entry when nothing is stored
    const dados_itens& it = j.ar_itens[0];
    const int64_t total = c.item.qt * c.item.vl_unitario;
    if (c.aceito) {
        EXPECT_FALSE(ficou_aberto);
        EXPECT_TRUE(confirmou_antes_de_fechar);
    } else {
        EXPECT_TRUE(ficou_aberto);
        EXPECT_FALSE(confirmou_antes_de_fechar);
        EXPECT_EQ(msg, QString::fromUtf8(c.recusa));
    }
    if (c.aceito || c.correcao) {
        if (c.correcao) {
            EXPECT_FALSE(aberto_apos_correcao);
            EXPECT_TRUE(pvi_confirmou);
        }
        EXPECT_EQ(formata_centavos(it.vl_total_final), QString::fromUtf8(c.final_));
        EXPECT_EQ(formata_centavos(it.vl_unitario),
                  c.unitario ? QString::fromUtf8(c.unitario) : formata_centavos(c.item.vl_unitario));
        EXPECT_GE(it.vl_total_final, 0);
    } else {
        // The item is as it was.
        EXPECT_EQ(it.vl_unitario, c.item.vl_unitario);
        EXPECT_EQ(it.vl_desconto, 0);
        EXPECT_EQ(it.vl_total_final, total);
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
        // Free text is not read as a number; put right, it is taken.
        CasoDesconto{"texto_livre_preco_ilegivel_e_corrigido", 0, "ed_VL_UNITARIO", "dez", false, "6,00", INVALIDO,
                     {.id_prodserv = 1, .qt = 1, .vl_unitario = 550}, "6", "6,00"},
        // Kept in cents, an amount finer than that would leave the item's
        // final value apart from its total minus its discount; in the edit
        // being typed in, it is not yet rounded.
        CasoDesconto{"texto_livre_desconto_em_milesimos", 0, "ed_VL_DESCONTO", "1,005", false, "", INVALIDO,
                     {.id_prodserv = 3, .qt = 1, .vl_unitario = 1200}},
        CasoDesconto{"texto_livre_preco_em_milesimos", 0, "ed_VL_UNITARIO", "10,555", false, "", INVALIDO,
                     {.id_prodserv = 3, .qt = 1, .vl_unitario = 1200}},
        CasoDesconto{"virgula_o_total", 2, "ed_VL_DESCONTO", "20,00", true, "0,00"},
        CasoDesconto{"virgula_um_centavo_acima", 2, "ed_VL_DESCONTO", "20,01", false, ""},
        CasoDesconto{"virgula_percentual_150", 2, "ed_PC_DESCONTO", "150", false, ""},
        // An item without price (no price in the customer's table).
        CasoDesconto{"sem_opcao_desconto_sobre_total_zero", -1, "ed_VL_DESCONTO", "1,00", false, "", SEM_TOTAL,
                     {.id_prodserv = 4, .qt = 1, .vl_unitario = 0}},
        CasoDesconto{"centavos_um_centavo_acima", 1, "ed_VL_DESCONTO", "2001", false, ""},
        CasoDesconto{"centavos_o_total", 1, "ed_VL_DESCONTO", "2000", true, "0,00"},
        CasoDesconto{"centavos_percentual_100_01", 1, "ed_PC_DESCONTO", "10001", false, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
