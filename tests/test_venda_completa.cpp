// The road of one sale through the main window: a new sale chooses its
// customer, the order window stores it, the board shows its tile, the tile
// reopens it, and the grid reopens it once it is finished.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "shell/u_fmmenu.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/sementes_vendas.h"

class VendaCompleta : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        if (HasFatalFailure()) return;
        sementes::venda_basica();
        janela = std::make_unique<TfMMenu>();
        janela->move(100, 50);
        estado_app = 2;
        id_usuario_logado = 1;
    }
    void TearDown() override {
        janela.reset();
        BaseTeste::TearDown();
    }

    // The clerk searches "maria" and confirms the first customer found.
    void escolhe_maria(QString* titulo) {
        mensagens::fila_modal([titulo](QDialog* d) {
            auto* s = static_cast<TfSelCliFor*>(d);
            *titulo = s->windowTitle();
            s->ed_pesq->setText("maria");
            s->ed_pesqButtonClick();
            if (s->lst1->topLevelItemCount() > 0) s->lst1->topLevelItem(0)->setSelected(true);
            s->btn_ConfirmaClick();
            return d->result();
        });
    }

    std::unique_ptr<TfMMenu> janela;
};

TEST_F(VendaCompleta, NewSaleIsStoredShownAsATileReopenedAndFoundInTheGrid) {
    QString titulo_busca;
    escolhe_maria(&titulo_busca);
    QString titulo_pedido;
    QPoint posicao;
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        titulo_pedido = p->windowTitle();
        posicao = p->pos();
        p->ed_inc->setText("7890000000017");
        p->ed_incButtonClick();
        p->ed_inc->setText("7890000000017");
        p->ed_incButtonClick();
        p->btn_Gravar->click();
        return d->result();
    });
    janela->mnu_log_arq_novaven_entClick();
    EXPECT_EQ(titulo_busca, "NOVA ENTREGA - DEFINIR CLIENTE");
    EXPECT_EQ(titulo_pedido, "NOVA VENDA");
    EXPECT_EQ(posicao, QPoint(janela->x() + 2, janela->y() + 90));
    ASSERT_EQ(conta("PEDVEN"), 1);
    EXPECT_EQ(valor("SELECT SUM(QT_VENDA) FROM PEDVEN_PRODSERV").toInt(), 2);
    const int id = valor("SELECT ID_PEDVEN_L FROM PEDVEN").toInt();

    // The stored sale reaches the board when the rebuild timer fires.
    ASSERT_TRUE(janela->tmr_refresha_quadros.isActive());
    janela->tmr_refresha_quadrosTimer();
    auto* rotulo = janela->findChild<QLabel*>("lb_cli_ent_0");
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(rotulo->text().endsWith("Maria")) << rotulo->text().toStdString();

    // Reopened from its tile and moved to pick-up, it leaves the delivery
    // board for the other one.
    QString titulo_quadro;
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        titulo_quadro = p->windowTitle();
        p->rb_TP_FRETE_RET->click();
        p->btn_Gravar->click();
        return d->result();
    });
    janela->abreVend_Pend_Ent(rotulo);
    EXPECT_EQ(titulo_quadro, QString::fromUtf8("VENDA Nº %1").arg(id, 6, 10, QChar('0')));
    EXPECT_EQ(valor("SELECT TP_FRETE FROM PEDVEN").toInt(), 1);
    ASSERT_TRUE(janela->tmr_refresha_quadros.isActive());
    janela->tmr_refresha_quadrosTimer();
    EXPECT_EQ(janela->findChild<QLabel*>("lb_cli_ent_0"), nullptr);
    EXPECT_NE(janela->findChild<QLabel*>("lb_cli_ret_0"), nullptr);

    // Finished elsewhere, it shows in the grid and opens read-only from there.
    sql("UPDATE PEDVEN SET OP_STATUS_ATEND = 3, DT_FINALIZACAO = CURRENT_TIMESTAMP");
    janela->load_sg1(0, 0, 1, false);
    ASSERT_EQ(janela->sg1->rowCount(), 1);
    bool leitura = false;
    mensagens::fila_modal([&](QDialog* d) {
        leitura = static_cast<TfPedVen*>(d)->somente_leitura();
        return int(QDialog::Rejected);
    });
    janela->sg1->setCurrentCell(0, 0);
    janela->sg1DblClick();
    EXPECT_TRUE(leitura);
}

TEST_F(VendaCompleta, APickUpSearchAbandonedOpensNoOrder) {
    QString titulo;
    mensagens::fila_modal([&](QDialog* d) {
        titulo = d->windowTitle();
        return int(QDialog::Rejected);
    });
    bool abriu_pedido = false;
    mensagens::fila_modal([&](QDialog*) {
        abriu_pedido = true;
        return int(QDialog::Rejected);
    });
    janela->mnu_log_arq_novaven_retClick();
    EXPECT_EQ(titulo, "NOVA VENDA (RETIRADA) - DEFINIR CLIENTE");
    EXPECT_FALSE(abriu_pedido);
    EXPECT_FALSE(janela->tmr_refresha_quadros.isActive());
    EXPECT_EQ(conta("PEDVEN"), 0);
}
