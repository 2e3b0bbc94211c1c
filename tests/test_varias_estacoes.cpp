// Stations of a shop on one Firebird server: the database reached through a
// server on loopback, as the settings file's HostDB names it, by stations
// that sign in, sell, finish, print and synchronise.
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>

#include "sales/u_addpagamento.h"
#include "sales/u_comanda.h"
#include "sales/u_fcadcli.h"
#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "sales/u_imprime_comanda.h"
#include "sales/u_novoclifor.h"
#include "shell/u_fconfig.h"
#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "shell/u_transacoes.h"
#include "support/ambiente.h"
#include "support/rede_loopback.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"
#include "support/servidor_firebird.h"
#include "support/servidor_web.h"
#include "sync/u_procomum.h"

namespace {

using teclado::digita;
using teclado::tecla;
using ojson = nlohmann::ordered_json;

// Finishing as the clerk does it: F8, the amount typed in cash (or the
// proposed one), "Finalizar". `ao_abrir` runs once the finishing window is
// up, before its confirmation.
void fila_finalizacao(const QString& valor = QString(), const std::function<void()>& ao_abrir = {}) {
    mensagens::fila_modal([ao_abrir](QDialog* c) {
        static_cast<TfComanda*>(c)->FormActivate();
        if (ao_abrir) ao_abrir();
        static_cast<TfComanda*>(c)->btn_Confirmar->click();
        return c->result();
    });
    mensagens::fila_modal([valor](QDialog* a) {
        a->findChild<QPushButton*>("btn_0")->click();
        if (!valor.isEmpty()) digita(a, valor);
        a->findChild<QPushButton*>("btn_Confirmar")->click();
        return a->result();
    });
}

// A station as a process of its own (tests/estacao_teste.cpp): its own data
// module, settings file and main window, signed in as "ana@loja.com".
class Estacao {
public:
    ~Estacao() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.write("sai\n");
        if (!p_.waitForFinished(10000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    // Starts the station on its settings file; its first line tells whether
    // it signed in.
    QString inicia(const QString& ini) {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QStringLiteral(ZIRMO_ESTACAO), {ini, "ana@loja.com", "Certa1"});
        return resposta(60000);
    }
    void envia(const QString& comando) {
        p_.write((comando + "\n").toUtf8());
        // Out now: the test may wait without running Qt's event loop.
        p_.waitForBytesWritten(5000);
    }
    // The station's next answer line; empty when none came in time.
    QString resposta(int ms = 120000) {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine()) {
            if (t.elapsed() > ms || p_.state() == QProcess::NotRunning) return QString();
            p_.waitForReadyRead(100);
        }
        return QString::fromUtf8(p_.readLine()).trimmed();
    }
    QString pede(const QString& comando, int ms = 120000) {
        envia(comando);
        return resposta(ms);
    }

private:
    QProcess p_;
};

// "OK 1:3,2:0" as {1: 3, 2: 0}.
std::map<int, int> vendas(const QString& resposta) {
    std::map<int, int> r;
    if (!resposta.startsWith("OK ")) return r;
    for (const QString& par : resposta.mid(3).split(',', Qt::SkipEmptyParts))
        r[par.section(':', 0, 0).toInt()] = par.section(':', 1, 1).toInt();
    return r;
}

std::set<int> ids(const QString& resposta) {
    std::set<int> r;
    if (!resposta.startsWith("OK")) return r;
    for (const QString& x : resposta.mid(2).trimmed().split(',', Qt::SkipEmptyParts)) r.insert(x.toInt());
    return r;
}

}  // namespace

class VariasEstacoes : public ::testing::Test {
protected:
    void SetUp() override {
        const ServidorFirebird& s = servidor_firebird();
        ASSERT_TRUE(s.ok()) << s.erro.toStdString();
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        banco_ = s.pasta + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
        const QString erro = cria_banco_servidor(banco_);
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        mensagens::modo_teste(true);
    }
    void TearDown() override {
        janela.reset();
        delete dm;
        dm = nullptr;
        mensagens::modo_teste(false);
        define_caminho_ini(QString());
        dir_.reset();
    }

    // A station's settings file, as a shop installs it: its identity, the
    // server and database, the printer on a file.
    QString escreve_ini(const QString& nome, int id_estacao) {
        const QString ini = dir_->filePath(nome + ".ini");
        define_caminho_ini(ini);
        struct Volta {
            QString ini;
            ~Volta() {
                if (!ini.isEmpty()) define_caminho_ini(ini);
            }
        } volta{ini_local_};
        grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", QString::number(id_estacao));
        grava_ini("InfoDispositivo", "CD_KEY_UNIDADE_ESTACAO", "KEY-" + nome);
        grava_ini("InfoDispositivo", "NM_ESTACAO", nome);
        grava_ini("Database", "HostDB", servidor_firebird().host);
        grava_ini("Database", "PathDB", banco_);
        grava_ini("Database", "PassDB", servidor_firebird().senha);
        grava_ini("PosPrinter", "Porta", dir_->filePath(nome + ".prn"));
        grava_ini_int("PosPrinter", "Modelo", 1);
        grava_ini_int("PosPrinter", "PaginaDeCodigo", 2);
        return ini;
    }

    // This process as one station: its data module made from its settings.
    void estacao_local(const QString& nome, int id_estacao) {
        ini_local_ = escreve_ini(nome, id_estacao);
        define_caminho_ini(ini_local_);
        estado_app = 0;
        id_usuario_logado = 0;
        dm = new Tdm();
        ASSERT_TRUE(dm->DataModuleCreate()) << "no connection through the server";
    }

    QVariant valor(const QString& select) {
        dm->conectaire();
        QVariant r;
        {
            QSqlQuery q(dm->Conn());
            if (!q.exec(select))
                ADD_FAILURE() << select.toStdString();
            else if (q.next())
                r = q.value(0);
        }
        dm->desconectaire();
        return r;
    }

    // The seed every station test starts from: products, customer, a user
    // "ana@loja.com" with the password "Certa1", the unit's identity.
    void semeia() {
        sementes::venda_basica();
        sementes::usuario(10, "Ana", "ana@loja.com");
        sementes::executa("UPDATE USUARIO SET DS_SENHA = ? WHERE ID_USUARIO_UNIDADE = 10",
                          {gera_hash_senha("Certa1")});
        for (const auto& [id, v] : {std::pair<const char*, const char*>{"pID_UNIDADE", "42"},
                                    {"pCD_KEY_UNIDADE", "KEYU"},
                                    {"pID_UNIDADE_DATABASE", "7"}})
            sementes::executa("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES (?, ?) "
                              "MATCHING (ID_PARAMETRO)",
                              {QString(id), QString(v)});
    }

    // Two stations of their own, signed in; the test fails when one cannot start.
    void duas_estacoes() {
        ASSERT_EQ(a.inicia(escreve_ini("Caixa1", 3)), "PRONTA");
        ASSERT_EQ(b.inicia(escreve_ini("Caixa2", 4)), "PRONTA");
    }

    // One pending order of one item (a "Pão de queijo"), seeded before the
    // stations open it.
    int pedido_de_um_item() {
        sementes::pedido p;
        const int id = sementes::pedven(p);
        sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 400});
        return id;
    }

    // This process's main window with the seeded user's e-mail and password
    // typed into the sign-in screen, not yet confirmed.
    // Another station's transaction of its own on the order `id`, committed:
    // each statement names the order as :ID (null entries are skipped).
    void outra_estacao_grava(int id, std::initializer_list<const char*> sqls) {
        Tdm outra;
        outra.configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
        outra.inicia_transacao();
        for (const char* sql : sqls) {
            if (!sql) continue;
            outra.MySQL2.SQL(QString::fromUtf8(sql));
            outra.MySQL2.bind_int("ID", id);
            outra.MySQL2.ExecSQL();
        }
        outra.confirma_transacao();
        outra.desconectaire();
    }
    void digita_credenciais() {
        janela = std::make_unique<TfMMenu>();
        teclado::ativa(janela.get());
        janela->ed_DS_EMAIL->setFocus();
        digita(janela->ed_DS_EMAIL, "ana@loja.com");
        janela->ed_DS_SENHA->setFocus();
        digita(janela->ed_DS_SENHA, "Certa1");
    }

    void mesma_venda(const char* primeira, const char* segunda);

    // The order's version and status as an order window reads them.
    versao_pedven versao(int id) {
        const QString onde = QString(" FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id);
        return {valor("SELECT CAST(DT_UPDATE AS VARCHAR(32))" + onde).toString(),
                valor("SELECT OP_STATUS" + onde).toInt(), valor("SELECT OP_STATUS_ATEND" + onde).toInt()};
    }

    int conta(const QString& tabela, const QString& onde) {
        return valor("SELECT COUNT(*) FROM " + tabela + " WHERE " + onde).toInt();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString banco_;
    QString ini_local_;
    Estacao a, b;
    std::unique_ptr<TfMMenu> janela;
};

TEST_F(VariasEstacoes, OneStationSignsInSellsFinishesPrintsAndSynchronisesThroughTheServer) {
    ServidorWeb web;
    estacao_local("Caixa1", 3);
    semeia();
    // The connection is a network one, not the embedded engine.
    EXPECT_EQ(valor("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                  .toString()
                  .trimmed(),
              "TCPv4");

    janela = std::make_unique<TfMMenu>();
    digita(janela->ed_DS_EMAIL, "ana@loja.com");
    janela->ed_DS_SENHA->setFocus();
    digita(janela->ed_DS_SENHA, "Certa1");
    janela->btn_Acessar->click();
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    EXPECT_EQ(id_usuario_logado, 10);

    // A new delivery: customer searched, two coffees typed by bar code, stored.
    mensagens::fila_modal([](QDialog* d) {
        auto* s = static_cast<TfSelCliFor*>(d);
        digita(s->ed_pesq, "maria");
        s->ed_pesqButtonClick();
        if (s->lst1->topLevelItemCount() > 0) s->lst1->topLevelItem(0)->setSelected(true);
        s->btn_ConfirmaClick();
        return d->result();
    });
    mensagens::fila_modal([](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        for (int i = 0; i < 2; ++i) {
            p->ed_inc->setFocus();
            digita(p->ed_inc, "7890000000017");
            tecla(p->ed_inc, Qt::Key_Return);
        }
        p->btn_Gravar->click();
        return d->result();
    });
    janela->mnu_log_arq_novaven_entClick();
    const int id = valor("SELECT MAX(ID_PEDVEN_L) FROM PEDVEN").toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(valor("SELECT SUM(QT_VENDA) FROM PEDVEN_PRODSERV").toInt(), 2);

    // The board shows it; reopened from its tile it is printed, then finished
    // with 20,00 in cash.
    janela->tmr_refresha_quadrosTimer();
    ASSERT_EQ(ar_blocos_ent.size(), 1u);
    EXPECT_EQ(ar_blocos_ent[0].id_pedven, id);
    auto* rotulo = janela->findChild<QLabel*>("lb_cli_ent_0");
    ASSERT_NE(rotulo, nullptr);
    QString msg_impressao = "x";
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        p->btn_Print->click();
        msg_impressao = p->lbl_msg->isHidden() ? QString() : p->lbl_msg->text();
        fila_finalizacao("2000");
        p->mnu_arq_fin->trigger();
        return d->result();
    });
    janela->abreVend_Pend_Ent(rotulo);
    EXPECT_EQ(msg_impressao, QString());
    QFile impresso(dir_->filePath("Caixa1.prn"));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    const QByteArray bytes = impresso.readAll();
    EXPECT_TRUE(bytes.toUpper().contains("MARIA")) << bytes.toStdString();
    EXPECT_EQ(valor(QString("SELECT OP_STATUS_ATEND FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 3);
    EXPECT_EQ(valor(QString("SELECT COUNT(*) FROM PEDVEN_RECEBTO WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 2);

    // Off the board, into the grid.
    janela->tmr_refresha_quadrosTimer();
    EXPECT_TRUE(ar_blocos_ent.empty());
    janela->load_sg1(0, 0, 1, false);
    ASSERT_EQ(janela->sg1->rowCount(), 1);
    EXPECT_EQ(janela->linhas_sg1[0].id_pedven, id);

    // The synchronisation uploads it and takes its web id.
    web.responde_json("lstDiasRefreshar2.php",
                      ojson::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"QT_DIAS_REFRESHAR", 0}}}));
    web.responde_json("refreshaDia_L2W.php",
                      ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({ojson::array({id, 9001})})}}}));
    janela->mnu_log_refresharClick();
    EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
    ASSERT_EQ(web.conta("refreshaDia_L2W.php"), 1u);
    EXPECT_EQ(web.ultimo("refreshaDia_L2W.php").json()["PEDVEN"][0]["ID_PEDVEN_L"], id);
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 9001);
    EXPECT_EQ(valor(QString("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 0);
}

TEST_F(VariasEstacoes, EveryTransactionReadsCommittedAndWaitsForALockOnlyABoundedTime) {
    estacao_local("Caixa1", 3);
    dm->inicia_transacao();
    dm->MySQL1.SQL("SELECT MON$ISOLATION_MODE AS ISO, MON$LOCK_TIMEOUT AS ESPERA FROM MON$TRANSACTIONS "
                   "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
    dm->MySQL1.Open();
    // 2: read committed with record versions.
    EXPECT_EQ(dm->MySQL1.campo_int("ISO"), 2);
    EXPECT_EQ(dm->MySQL1.campo_int("ESPERA"), SEGUNDOS_ESPERA_BLOQUEIO);
    dm->MySQL1.Close();
    dm->desfaz_transacao();
    // Statements outside the data module's transactions get the same.
    EXPECT_EQ(valor("SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION")
                  .toInt(),
              SEGUNDOS_ESPERA_BLOQUEIO);
    EXPECT_EQ(SEGUNDOS_ESPERA_BLOQUEIO, 5);
}

TEST_F(VariasEstacoes, AnOrderHeldByAnotherStationFailsTheStoreInSecondsAndKeepsWhatWasTyped) {
    estacao_local("Caixa1", 3);
    semeia();
    const int id = pedido_de_um_item();

    // Another station in the middle of its own write to the same order.
    Tdm outra;
    outra.configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
    outra.inicia_transacao();
    outra.MySQL2.SQL("UPDATE PEDVEN SET DS_OBSERVACOES = 'na outra estacao' WHERE ID_PEDVEN_L = :ID");
    outra.MySQL2.bind_int("ID", id);
    outra.MySQL2.ExecSQL();

    QString msg_bloqueado;
    qint64 ms_bloqueado = -1;
    size_t itens_apos_falha = 0;
    bool aberta_apos_falha = false;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        j->ed_inc->setFocus();
        digita(j->ed_inc, "7890000000017");
        tecla(j->ed_inc, Qt::Key_Return);
        QElapsedTimer t;
        t.start();
        j->btn_Gravar->click();
        ms_bloqueado = t.elapsed();
        msg_bloqueado = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
        itens_apos_falha = j->ar_itens.size();
        aberta_apos_falha = d->result() != QDialog::Accepted && !pv_alterou;
        // The other station is done; the same click now stores everything.
        outra.desfaz_transacao();
        j->btn_Gravar->click();
        return d->result();
    });
    const resultado_pedven r = abre_pedven(nullptr, id, 1, 1, 0, 1, 1);
    EXPECT_GE(ms_bloqueado, (SEGUNDOS_ESPERA_BLOQUEIO - 1) * 1000);
    EXPECT_LT(ms_bloqueado, (SEGUNDOS_ESPERA_BLOQUEIO + 5) * 1000);
    EXPECT_TRUE(msg_bloqueado.startsWith(QString::fromUtf8(MSG_REGISTRO_EM_USO))) << msg_bloqueado.toStdString();
    EXPECT_EQ(itens_apos_falha, 2u);
    EXPECT_TRUE(aberta_apos_falha);
    EXPECT_TRUE(r.alterou);
    EXPECT_EQ(valor(QString("SELECT COUNT(*) FROM PEDVEN_PRODSERV WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 2);
    EXPECT_TRUE(valor(QString("SELECT DS_OBSERVACOES FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).isNull());
}

TEST_F(VariasEstacoes, TwoStationsStoreFinishAndCancelAtOnceAndSeeEachOthersOrders) {
    estacao_local("Conferencia", 9);
    semeia();
    duas_estacoes();
    a.envia("vende 6 ciclo");
    b.envia("vende 6 ciclo");
    const QString ra = a.resposta();
    const QString rb = b.resposta();
    ASSERT_TRUE(ra.startsWith("OK ")) << ra.toStdString();
    ASSERT_TRUE(rb.startsWith("OK ")) << rb.toStdString();
    std::map<int, int> todas = vendas(ra);
    const std::map<int, int> de_b = vendas(rb);
    ASSERT_EQ(todas.size(), 6u);
    ASSERT_EQ(de_b.size(), 6u);
    todas.insert(de_b.begin(), de_b.end());
    // Every order kept with an id of its own.
    ASSERT_EQ(todas.size(), 12u);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM PEDVEN").toInt(), 12);

    std::set<int> abertas, fechadas;
    for (const auto& [id, estado] : todas) {
        SCOPED_TRACE(id);
        (estado == 1 ? abertas : fechadas).insert(id);
        const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
        EXPECT_EQ(conta("PEDVEN", onde + " AND ID_PEDVEN_LPK = ID_PEDVEN_L AND OP_STATUS = " +
                                      QString::number(estado == 0 ? 0 : 1) +
                                      " AND OP_STATUS_ATEND = " + QString::number(estado == 1 ? 1 : 3)),
                  1);
        EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PEDVEN_PRODSERV_LPK = ID_PEDVEN_PRODSERV_L AND "
                                                  "ID_PRODSERV = 1 AND QT_VENDA = 1"),
                  1);
        EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), estado == 3 ? 1 : 0);
        EXPECT_EQ(conta("PEDVEN_CANCEL", onde), estado == 0 ? 1 : 0);
    }
    // After their refresh, each board shows both stations' open orders and
    // each grid both stations' finished and cancelled ones.
    for (Estacao* e : {&a, &b}) {
        EXPECT_EQ(ids(e->pede("quadros")), abertas);
        EXPECT_EQ(ids(e->pede("grade")), fechadas);
    }
}

// The same order opened from its tile on both stations, a different product
// typed on each; the first station does `primeira`, then the second
// `segunda`: the first wins, the second is told and keeps what was typed,
// and no receipt or cancellation is written twice.
void VariasEstacoes::mesma_venda(const char* primeira, const char* segunda) {
    estacao_local("Conferencia", 9);
    semeia();
    const int id = pedido_de_um_item();
    duas_estacoes();

    // The tile opened on both stations, a different product typed on each.
    ASSERT_EQ(a.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
    ASSERT_EQ(b.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
    ASSERT_EQ(a.pede("item 7890000000017").toStdString(), "OK 2");
    ASSERT_EQ(b.pede("item BC2040").toStdString(), "OK 2");

    const QString acao1(primeira);
    const bool finalizada = acao1 == "finaliza";
    const bool cancelada = acao1.startsWith("cancela");
    const QString r1 = a.pede(primeira);
    ASSERT_TRUE(r1.startsWith("OK")) << r1.toStdString();
    // A cancelled order stays in its window, read-only.
    if (cancelada) { EXPECT_EQ(a.pede("fecha").toStdString(), "OK"); }
    const QString r2 = b.pede(segunda);
    EXPECT_TRUE(r2.startsWith("ERRO ")) << r2.toStdString();
    EXPECT_TRUE(r2.contains(QString::fromUtf8(MSG_VENDA_ALTERADA))) << r2.toStdString();
    // Still open on the second station, with what was typed there.
    EXPECT_EQ(b.pede("itens").toStdString(), "OK 2");
    EXPECT_EQ(b.pede("fecha").toStdString(), "OK");

    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    // The first station's version: its coffee (a cancel stores nothing
    // typed), never the second's cake.
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde), cancelada ? 1 : 2);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 3"), 0);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 1"), cancelada ? 0 : 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 2 AND QT_VENDA = 1"), 1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), finalizada ? 1 : 0);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde), cancelada ? 1 : 0);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = " + QString::number(cancelada ? 0 : 1) +
                                 " AND OP_STATUS_ATEND = " + QString::number(finalizada || cancelada ? 3 : 1)),
              1);
}

TEST_F(VariasEstacoes, SameOrderStoredOnBothTheFirstWins) { mesma_venda("grava", "grava"); }
TEST_F(VariasEstacoes, SameOrderFinishedOnBothTheFirstWins) { mesma_venda("finaliza", "finaliza"); }
TEST_F(VariasEstacoes, SameOrderStoredThenFinishedTheStoreWins) { mesma_venda("grava", "finaliza"); }
TEST_F(VariasEstacoes, SameOrderFinishedThenStoredTheFinishWins) { mesma_venda("finaliza", "grava"); }

namespace {
struct DuasAcoes {
    const char* nome;
    const char* primeira;
    const char* segunda;
};
void PrintTo(const DuasAcoes& c, std::ostream* os) { *os << c.nome; }
}  // namespace

// Cancelling the order open on both stations, after the other station did
// the same or changed it: one cancellation at most, a paid order never
// cancelled from a window that read it open.
class MesmaVendaCancelada : public VariasEstacoes, public ::testing::WithParamInterface<DuasAcoes> {};

TEST_P(MesmaVendaCancelada, TheFirstWinsAndTheSecondClerkIsTold) {
    mesma_venda(GetParam().primeira, GetParam().segunda);
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, MesmaVendaCancelada,
    ::testing::Values(DuasAcoes{"CancelledOnBoth", "cancela Cliente desistiu", "cancela Pedido em dobro"},
                      DuasAcoes{"FinishedThenCancelled", "finaliza", "cancela Pedido em dobro"},
                      DuasAcoes{"StoredThenCancelled", "grava", "cancela Pedido em dobro"}),
    [](const ::testing::TestParamInfo<DuasAcoes>& i) { return std::string(i.param.nome); });

namespace {
// A case's name and the station command it runs.
struct AcaoNomeada {
    const char* nome;
    const char* acao;
};
void PrintTo(const AcaoNomeada& c, std::ostream* os) { *os << c.nome; }
std::string nome_da_acao(const ::testing::TestParamInfo<AcaoNomeada>& i) { return i.param.nome; }
}  // namespace

// The second station's board still shows the tile of an order the first
// station has since finished or cancelled.
class QuadroDesatualizado : public VariasEstacoes, public ::testing::WithParamInterface<AcaoNomeada> {};

TEST_P(QuadroDesatualizado, TheTileDoesNotReopenTheOrderTheClerkIsToldAndTheTileGoes) {
    estacao_local("Conferencia", 9);
    semeia();
    const int id = pedido_de_um_item();
    duas_estacoes();
    ASSERT_EQ(ids(b.pede("quadros")), std::set<int>{id});

    const bool cancelada = QString(GetParam().acao).startsWith("cancela");
    ASSERT_EQ(a.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
    const QString r1 = a.pede(GetParam().acao);
    ASSERT_TRUE(r1.startsWith("OK")) << r1.toStdString();
    if (cancelada) { ASSERT_EQ(a.pede("fecha").toStdString(), "OK"); }
    // Nothing told the second station: its tile is still there.
    ASSERT_EQ(ids(b.pede("blocos")), std::set<int>{id});

    const QString r2 = b.pede(QString("clica %1").arg(id));
    if (r2 == "OK aberta") {
        ADD_FAILURE() << "opened as a pending sale";
        // What a clerk would do next with it: take payment again.
        if (!b.pede("finaliza").startsWith("OK")) b.pede("fecha");
    } else {
        const QString aviso =
            QString::fromUtf8(cancelada ? MSG_VENDA_CANCELADA_OUTRA_ESTACAO : MSG_VENDA_FINALIZADA_OUTRA_ESTACAO)
                .arg(id, 6, 10, QChar(u'0'));
        EXPECT_EQ(r2, "OK recusada|" + aviso);
    }
    // The board is rebuilt without the tile.
    EXPECT_EQ(ids(b.pede("blocos")), std::set<int>{});

    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), cancelada ? 0 : 1);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde), cancelada ? 1 : 0);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS_ATEND = 3 AND OP_STATUS = " + QString::number(cancelada ? 0 : 1)),
              1);
}

INSTANTIATE_TEST_SUITE_P(VariasEstacoes, QuadroDesatualizado,
                         ::testing::Values(AcaoNomeada{"FinishedOnTheOtherStation", "finaliza"},
                                           AcaoNomeada{"CancelledOnTheOtherStation", "cancela Cliente desistiu"}),
                         nome_da_acao);

// This station's delivery board still shows the tile of an order another
// station has since moved to pick-up; the clerk opens it and stores it, or
// closes it unchanged.
class QuadroDeOutroTipo : public VariasEstacoes, public ::testing::WithParamInterface<AcaoNomeada> {};

TEST_P(QuadroDeOutroTipo, TheTileOpensItAsAPickUpAndBothBoardsAreRebuilt) {
    VariavelAmbiente off_line("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
    estacao_local("Caixa2", 4);
    semeia();
    const int id = pedido_de_um_item();
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    ASSERT_EQ(ar_blocos_ent.size(), 1u);
    ASSERT_TRUE(ar_blocos_ret.empty());
    outra_estacao_grava(id, {"UPDATE PEDVEN SET TP_FRETE = 1, DT_UPDATE = CURRENT_TIMESTAMP, OP_CHANGED_L = 1 "
                             "WHERE ID_PEDVEN_L = :ID"});

    const bool grava = QString(GetParam().acao) == "grava";
    bool aberta = false, entrega = true, retirada = false;
    QString msg;
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        aberta = true;
        entrega = p->rb_TP_FRETE_ENT->isChecked();
        retirada = p->rb_TP_FRETE_RET->isChecked();
        if (grava) {
            p->ed_inc->setFocus();
            digita(p->ed_inc, "7890000000017");
            tecla(p->ed_inc, Qt::Key_Return);
            p->btn_Gravar->click();
            msg = p->lbl_msg->isHidden() ? QString() : p->lbl_msg->text();
        } else {
            p->btn_close->click();
        }
        return d->result();
    });
    QWidget* bloco = janela->findChild<QWidget*>("pn_blk_ent_0");
    ASSERT_NE(bloco, nullptr);
    QTest::mouseClick(bloco, Qt::LeftButton, Qt::NoModifier, bloco->rect().center());
    ASSERT_TRUE(aberta);
    EXPECT_FALSE(entrega);
    EXPECT_TRUE(retirada);
    EXPECT_EQ(msg, "");

    // The other station's move stands, whatever this clerk did.
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN", onde + " AND TP_FRETE = 1 AND OP_STATUS = 1 AND OP_STATUS_ATEND = 1"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde), grava ? 2 : 1);
    // Both boards are rebuilt, on the board timer.
    EXPECT_TRUE(janela->tmr_refresha_quadros.isActive());
    janela->tmr_refresha_quadrosTimer();
    EXPECT_TRUE(ar_blocos_ent.empty());
    ASSERT_EQ(ar_blocos_ret.size(), 1u);
    EXPECT_EQ(ar_blocos_ret[0].id_pedven, id);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(VariasEstacoes, QuadroDeOutroTipo,
                         ::testing::Values(AcaoNomeada{"Stored", "grava"}, AcaoNomeada{"ClosedUnchanged", "fecha"}),
                         nome_da_acao);

namespace {
// What another station did to an order, in one transaction of its own,
// after this station's grid read it as finished.
struct MudancaNaGrade {
    const char* nome;
    const char* sql[2];        // the other station's statements; :ID is the order
    bool duplo_clique;         // the row opened by a double-click, else by Ctrl+Enter
    // The order as the window must show it.
    bool cancelada;
    const char* finalizacao;   // lbl_DT_FINALIZACAO
    const char* observacoes;
};
void PrintTo(const MudancaNaGrade& c, std::ostream* os) { *os << c.nome; }

// The commands the order window's menu offers: shown and enabled.
QStringList comandos(TfPedVen* p) {
    QStringList r;
    for (QAction* a : p->mnu_arq->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled()) r << a->text();
    return r;
}
}  // namespace

// This station's last-sales grid still shows a finished order as it was
// when the grid was read; another station has changed it since.
class GradeDesatualizada : public VariasEstacoes, public ::testing::WithParamInterface<MudancaNaGrade> {};

TEST_P(GradeDesatualizada, TheRowOpensTheOrderAsItIsNow) {
    const MudancaNaGrade& c = GetParam();
    VariavelAmbiente off_line("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
    estacao_local("Caixa2", 4);
    semeia();
    sementes::usuario(11, "Bia", "bia@loja.com");
    // Two finished sales; the one the other station changes is the grid's
    // second row, so opening it takes the clerk's choice of row.
    const int id = sementes::pedven({.tp_frete = 1, .dthr = QDateTime(QDate(2026, 3, 1), QTime(10, 5)),
                                     .forma_pagto = "PIX", .op_status_atend = 3, .observacoes = "Sem cebola",
                                     .dt_finalizacao = QDateTime(QDate(2026, 3, 1), QTime(10, 42))});
    sementes::pedven_item(id, {.id_prodserv = 2, .qt = 3, .vl_unitario = 400});
    sementes::pedven_recebto(id, 0, 2, 1200);
    const int outro = sementes::pedven({.dthr = QDateTime(QDate(2026, 3, 1), QTime(10, 50)), .op_status_atend = 3,
                                        .dt_finalizacao = QDateTime(QDate(2026, 3, 1), QTime(11, 5))});
    sementes::pedven_item(outro, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    ASSERT_EQ(janela->sg1->rowCount(), 2);
    ASSERT_EQ(janela->linhas_sg1[1].id_pedven, id);
    ASSERT_EQ(janela->linhas_sg1[1].op_status, 1);

    outra_estacao_grava(id, {c.sql[0], c.sql[1]});

    struct {
        bool aberta = false;
        QString titulo, numero, finalizacao, observacoes, cancelado_por, motivo, msg;
        bool painel_agendado = false, painel = false, rotulo_cancelado = false;
        bool item, forma_pagto, frete, finalizar;
        QStringList comandos;
    } v;
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        v.aberta = true;
        v.titulo = p->windowTitle();
        v.numero = p->st_ID->text();
        v.finalizacao = p->lbl_DT_FINALIZACAO->isHidden() ? QString() : p->lbl_DT_FINALIZACAO->text();
        v.observacoes = p->ed_DS_OBSERVACOES->toPlainText();
        // The cancellation panel comes 200 ms after the load: its timer's
        // handler is run at once.
        v.painel_agendado = p->tmr_load_cancel->isActive();
        if (v.painel_agendado) p->tmr_load_cancelTimer();
        v.painel = p->pn_cancel->isVisibleTo(p);
        v.rotulo_cancelado = p->Label6->isVisibleTo(p) && p->Label6->text() == "PEDIDO CANCELADO";
        v.cancelado_por = p->lbl_canceladopor->text();
        v.motivo = p->lbl_motcanc->text();
        v.item = p->ed_inc->isEnabled();
        v.forma_pagto = p->Panel7->isEnabled();
        v.frete = p->rb_TP_FRETE_ENT->isEnabled() || p->rb_TP_FRETE_RET->isEnabled();
        v.finalizar = !p->pn_btn_conf->isHidden();
        v.comandos = comandos(p);
        if (!c.cancelada) {
            // Still finished: the clerk cancels it, and this station's
            // cancellation is taken.
            mensagens::fila_sim_nao(true);
            mensagens::fila_texto(QStringLiteral("Troca de cliente"));
            p->mnu_arq_cancel->trigger();
            v.msg = p->lbl_msg->isHidden() ? QString() : p->lbl_msg->text();
        }
        return d->result();
    });
    QTableWidget* grade = janela->sg1;
    if (c.duplo_clique) {
        // A person's double-click: a click, then the second press that
        // the system reports as a double-click, then its release.
        const QPoint ponto = grade->visualItemRect(grade->item(1, 2)).center();
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
        QTest::mouseRelease(grade->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
    } else {
        grade->setFocus();
        tecla(grade, Qt::Key_Down);
        tecla(grade, Qt::Key_Return, Qt::ControlModifier);
    }
    ASSERT_TRUE(v.aberta);

    const QString numero = QString("%1").arg(id, 6, 10, QChar(u'0'));
    EXPECT_EQ(v.titulo, QString::fromUtf8("VENDA Nº ") + numero);
    EXPECT_EQ(v.numero, numero);
    EXPECT_EQ(v.finalizacao, QString::fromUtf8(c.finalizacao));
    EXPECT_EQ(v.observacoes, QString::fromUtf8(c.observacoes));
    EXPECT_EQ(v.painel_agendado, c.cancelada);
    EXPECT_EQ(v.painel, c.cancelada);
    EXPECT_EQ(v.rotulo_cancelado, c.cancelada);
    EXPECT_EQ(v.cancelado_por, c.cancelada ? "(em 02/03/2026 11:30 por Bia)" : "");
    EXPECT_EQ(v.motivo, c.cancelada ? "Cliente desistiu" : "");
    // Read-only either way: finished or cancelled.
    EXPECT_FALSE(v.item);
    EXPECT_FALSE(v.forma_pagto);
    EXPECT_FALSE(v.frete);
    EXPECT_FALSE(v.finalizar);
    const QString fechar = QString::fromUtf8("Fecha&r          ESC");
    EXPECT_EQ(v.comandos, c.cancelada ? QStringList({"Im&primir", fechar})
                                      : QStringList({"Im&primir", "Cancelar venda", fechar}));
    EXPECT_EQ(v.msg, "");

    // One cancellation, by whoever was first; the grid shows the order as
    // cancelled once its window has closed.
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde), 1);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde + (c.cancelada ? " AND ID_USUARIO_UNIDADE = 11 AND DS_MOTIVO = "
                                                           "'Cliente desistiu'"
                                                         : " AND ID_USUARIO_UNIDADE = 10 AND DS_MOTIVO = "
                                                           "'Troca de cliente'")),
              1);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 0 AND OP_STATUS_ATEND = 3"), 1);
    // Its row, selected still (the cancellation's time may have moved it).
    ASSERT_EQ(grade->rowCount(), 2);
    const int r = grade->currentRow();
    ASSERT_TRUE(r == 0 || r == 1);
    EXPECT_EQ(janela->linhas_sg1[static_cast<size_t>(r)].id_pedven, id);
    EXPECT_EQ(janela->linhas_sg1[static_cast<size_t>(r)].op_status, 0);
    EXPECT_EQ(janela->linhas_sg1[static_cast<size_t>(r)].cor_fonte, "8c8c8c");
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, GradeDesatualizada,
    ::testing::Values(
        MudancaNaGrade{"CancelledElsewhereOpenedByDoubleClick",
                       {"UPDATE PEDVEN SET OP_STATUS = 0, OP_STATUS_ATEND = 3, DT_FINALIZACAO = "
                        "TIMESTAMP '2026-03-02 11:30:00', DT_UPDATE = CURRENT_TIMESTAMP, OP_CHANGED_L = 1 "
                        "WHERE ID_PEDVEN_L = :ID",
                        "INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L, DT_CANCELAMENTO, ID_USUARIO_UNIDADE, DS_MOTIVO) "
                        "VALUES (:ID, TIMESTAMP '2026-03-02 11:30:00', 11, 'Cliente desistiu')"},
                       true, true, "02/03/2026 11:30", "Sem cebola"},
        MudancaNaGrade{"CancelledElsewhereOpenedByCtrlEnter",
                       {"UPDATE PEDVEN SET OP_STATUS = 0, OP_STATUS_ATEND = 3, DT_FINALIZACAO = "
                        "TIMESTAMP '2026-03-02 11:30:00', DT_UPDATE = CURRENT_TIMESTAMP, OP_CHANGED_L = 1 "
                        "WHERE ID_PEDVEN_L = :ID",
                        "INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L, DT_CANCELAMENTO, ID_USUARIO_UNIDADE, DS_MOTIVO) "
                        "VALUES (:ID, TIMESTAMP '2026-03-02 11:30:00', 11, 'Cliente desistiu')"},
                       false, true, "02/03/2026 11:30", "Sem cebola"},
        // Stored again elsewhere (its notes), still finished: the window
        // reads that version, so this station's cancellation is not refused.
        MudancaNaGrade{"StoredElsewhereOpenedByDoubleClick",
                       {"UPDATE PEDVEN SET DS_OBSERVACOES = 'Entregar na portaria', DT_UPDATE = CURRENT_TIMESTAMP, "
                        "OP_CHANGED_L = 1 WHERE ID_PEDVEN_L = :ID",
                        nullptr},
                       true, false, "01/03/2026 10:42", "Entregar na portaria"}),
    [](const ::testing::TestParamInfo<MudancaNaGrade>& i) { return std::string(i.param.nome); });

namespace {
// A command of the order window that another station's cancellation, made
// while the window was open, makes the window refuse.
enum class Origem { grade, quadro, nova };
struct ComandoRecusado {
    const char* nome;
    // The last-sales grid's second row (Down, Ctrl+Enter), the delivery
    // board's tile (a click), or a new delivery order (its button, the
    // customer searched and chosen, an item scanned and the order printed,
    // which stores it).
    Origem origem;
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
    bool cancela;          // Ctrl+X: confirmed, with a reason typed
    bool ao_pagar;         // the other station cancels while the payments are typed, else before the key
    const char* linha;     // what the message line shows ahead of the refusal
    const char* caixa;     // the error box's text ahead of the refusal; empty when none
    // The printer's port is a file in a missing folder: the message line
    // tells that instead of the refusal, which still happened.
    bool impressora_falha = false;
};
void PrintTo(const ComandoRecusado& c, std::ostream* os) { *os << c.nome; }

constexpr const char* CANCELA_AS_1130[2] = {
    "UPDATE PEDVEN SET OP_STATUS = 0, OP_STATUS_ATEND = 3, DT_FINALIZACAO = TIMESTAMP '2026-03-02 11:30:00', "
    "DT_UPDATE = CURRENT_TIMESTAMP, OP_CHANGED_L = 1 WHERE ID_PEDVEN_L = :ID",
    "INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L, DT_CANCELAMENTO, ID_USUARIO_UNIDADE, DS_MOTIVO) "
    "VALUES (:ID, TIMESTAMP '2026-03-02 11:30:00', 11, 'Cliente desistiu')"};
}  // namespace

// The clerk opens an order, another station cancels it meanwhile, and the
// clerk's next command is refused; the clerk closes the window with Esc.
class ComandoRecusadoPorOutraEstacao : public VariasEstacoes,
                                       public ::testing::WithParamInterface<ComandoRecusado> {};

TEST_P(ComandoRecusadoPorOutraEstacao, AfterEscTheGridRowOrTheBoardShowsTheOrderCancelled) {
    const ComandoRecusado& c = GetParam();
    VariavelAmbiente off_line("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
    estacao_local("Caixa2", 4);
    semeia();
    sementes::usuario(11, "Bia", "bia@loja.com");
    const bool quadro = c.origem != Origem::grade;
    int id = 0;
    if (c.origem == Origem::quadro) {
        id = pedido_de_um_item();
    } else if (c.origem == Origem::grade) {
        // Two finished sales; the one cancelled elsewhere is the grid's
        // second row, so opening it takes the clerk's choice of row.
        id = sementes::pedven({.tp_frete = 1, .dthr = QDateTime(QDate(2026, 3, 1), QTime(10, 5)),
                               .forma_pagto = "PIX", .op_status_atend = 3, .observacoes = "Sem cebola",
                               .dt_finalizacao = QDateTime(QDate(2026, 3, 1), QTime(10, 42))});
        sementes::pedven_item(id, {.id_prodserv = 2, .qt = 3, .vl_unitario = 400});
        sementes::pedven_recebto(id, 0, 2, 1200);
        const int outro = sementes::pedven({.dthr = QDateTime(QDate(2026, 3, 1), QTime(10, 50)),
                                            .op_status_atend = 3,
                                            .dt_finalizacao = QDateTime(QDate(2026, 3, 1), QTime(11, 5))});
        sementes::pedven_item(outro, {.id_prodserv = 1, .qt = 1, .vl_unitario = 550});
    }
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    if (c.origem == Origem::quadro) {
        ASSERT_EQ(ar_blocos_ent.size(), 1u);
        ASSERT_EQ(ar_blocos_ent[0].id_pedven, id);
    } else if (c.origem == Origem::nova) {
        ASSERT_TRUE(ar_blocos_ent.empty());
    } else {
        ASSERT_EQ(janela->sg1->rowCount(), 2);
        ASSERT_EQ(janela->linhas_sg1[1].id_pedven, id);
        ASSERT_EQ(janela->linhas_sg1[1].op_status, 1);
        ASSERT_EQ(janela->linhas_sg1[1].cor_fonte, "000000");
    }
    ASSERT_FALSE(janela->tmr_refresha_quadros.isActive());
    const int recebtos_antes = conta("PEDVEN_RECEBTO", QString("ID_PEDVEN_L = %1").arg(id));
    if (c.impressora_falha) grava_ini("PosPrinter", "Porta", dir_->filePath("sem_pasta/Caixa2.prn"));

    struct {
        bool aberta = false, fechada = false;
        QString msg, impressa;
    } v;
    if (c.origem == Origem::nova) {
        mensagens::fila_modal([](QDialog* d) {
            auto* s = static_cast<TfSelCliFor*>(d);
            teclado::ativa(s);
            s->ed_pesq->setFocus();
            digita(s->ed_pesq, "maria");
            tecla(s->ed_pesq, Qt::Key_Return);
            tecla(s, Qt::Key_Return);
            return s->result();
        });
    }
    mensagens::fila_modal([&](QDialog* d) {
        auto* p = static_cast<TfPedVen*>(d);
        v.aberta = true;
        teclado::ativa(p);
        const auto foco = [p] { return QApplication::focusWidget() ? QApplication::focusWidget() : p; };
        if (c.origem == Origem::nova) {
            p->ed_inc->setFocus();
            digita(p->ed_inc, "7890000000017");
            tecla(p->ed_inc, Qt::Key_Return);
            tecla(foco(), Qt::Key_P, Qt::ControlModifier);
            v.impressa = p->lbl_msg->isHidden() ? QString() : p->lbl_msg->text();
            id = pv_id_pedven;
        }
        const auto cancela_fora = [&] { outra_estacao_grava(id, {CANCELA_AS_1130[0], CANCELA_AS_1130[1]}); };
        if (c.ao_pagar)
            fila_finalizacao(QString(), cancela_fora);
        else
            cancela_fora();
        if (c.cancela) {
            mensagens::fila_sim_nao(true);
            mensagens::fila_texto(QStringLiteral("Troca de cliente"));
        }
        tecla(foco(), c.tecla, c.modificadores);
        // A button's Alt+letter clicks it a moment later.
        teclado::espera([p] { return !p->lbl_msg->isHidden(); });
        v.msg = p->lbl_msg->isHidden() ? QString() : p->lbl_msg->text();
        tecla(foco(), Qt::Key_Escape);
        v.fechada = teclado::espera([p] { return !p->isVisible(); });
        return d->result();
    });
    if (c.origem == Origem::nova) {
        QTest::mouseClick(janela->btn_new_venda_ent, Qt::LeftButton);
    } else if (c.origem == Origem::quadro) {
        QWidget* bloco = janela->findChild<QWidget*>("pn_blk_ent_0");
        ASSERT_NE(bloco, nullptr);
        QTest::mouseClick(bloco, Qt::LeftButton, Qt::NoModifier, bloco->rect().center());
    } else {
        QTableWidget* grade = janela->sg1;
        grade->setFocus();
        tecla(grade, Qt::Key_Down);
        tecla(grade, Qt::Key_Return, Qt::ControlModifier);
    }
    ASSERT_TRUE(v.aberta);
    EXPECT_TRUE(v.fechada);
    EXPECT_EQ(v.impressa, "");
    ASSERT_NE(id, 0);

    // The clerk was told to close the order and open it again (or that the
    // printer failed, which the print tells last).
    EXPECT_EQ(v.msg, c.impressora_falha ? QString::fromUtf8(MSG_ERRO_ATIVAR_IMPRESSORA)
                                        : QString::fromUtf8(c.linha) + QString::fromUtf8(MSG_VENDA_ALTERADA));
    QStringList caixas;
    for (const auto& r : mensagens::registros())
        if (r.tipo == mensagens::Tipo::Erro) caixas << r.texto;
    EXPECT_EQ(caixas, *c.caixa ? QStringList{QString::fromUtf8(c.caixa) + QString::fromUtf8(MSG_VENDA_ALTERADA)}
                               : QStringList{});
    // The other station's cancellation stands alone.
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde), 1);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde + " AND ID_USUARIO_UNIDADE = 11"), 1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), recebtos_antes);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 0 AND OP_STATUS_ATEND = 3"), 1);

    if (quadro) {
        // The boards are rebuilt, on the board timer, without the tile.
        ASSERT_TRUE(janela->tmr_refresha_quadros.isActive());
        janela->tmr_refresha_quadrosTimer();
        EXPECT_TRUE(ar_blocos_ent.empty());
        EXPECT_TRUE(ar_blocos_ret.empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    } else {
        // The grid is read again: the row, still selected, shows the order
        // cancelled (the cancellation's time may have moved it).
        QTableWidget* grade = janela->sg1;
        ASSERT_EQ(grade->rowCount(), 2);
        const int r = grade->currentRow();
        ASSERT_TRUE(r == 0 || r == 1);
        const dados_sg1& l = janela->linhas_sg1[static_cast<size_t>(r)];
        EXPECT_EQ(l.id_pedven, id);
        EXPECT_EQ(l.op_status, 0);
        EXPECT_EQ(l.cor_fonte, "8c8c8c");
        EXPECT_EQ(janela->sg1PrepareCanvas(r), QColor(0x8c, 0x8c, 0x8c));
    }
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, ComandoRecusadoPorOutraEstacao,
    ::testing::Values(
        ComandoRecusado{"PrintFromTheGrid", Origem::grade, Qt::Key_P, Qt::ControlModifier, false, false, "", ""},
        ComandoRecusado{"PrintFromTheGridWithThePrinterFailing", Origem::grade, Qt::Key_P, Qt::ControlModifier, false,
                        false, "", "", true},
        ComandoRecusado{"PrintFromATileWithThePrinterFailing", Origem::quadro, Qt::Key_P, Qt::ControlModifier, false,
                        false, "", "", true},
        ComandoRecusado{"CancelFromTheGrid", Origem::grade, Qt::Key_X, Qt::ControlModifier, true, false,
                        "ERRO AO CANCELAR\n", ""},
        ComandoRecusado{"PrintFromATile", Origem::quadro, Qt::Key_P, Qt::ControlModifier, false, false, "", ""},
        ComandoRecusado{"StoreFromATile", Origem::quadro, Qt::Key_A, Qt::AltModifier, false, false, "", ""},
        ComandoRecusado{"CancelFromATile", Origem::quadro, Qt::Key_X, Qt::ControlModifier, true, false,
                        "ERRO AO CANCELAR\n", ""},
        ComandoRecusado{"FinishFromATile", Origem::quadro, Qt::Key_F8, Qt::NoModifier, false, false, "", ""},
        ComandoRecusado{"FinishFromATileCancelledWhilePaying", Origem::quadro, Qt::Key_F8, Qt::NoModifier, false,
                        true, "ERRO! ", "Erro ao finalizar venda: \r"},
        ComandoRecusado{"PrintANewOrderAgain", Origem::nova, Qt::Key_P, Qt::ControlModifier, false, false, "", ""}),
    [](const ::testing::TestParamInfo<ComandoRecusado>& i) { return std::string(i.param.nome); });

// The second station's finish refused because the first station got to the
// order before it: the finishing windows never opened. The station then
// opens another order and sells it to the end.
class CorridaPerdida : public VariasEstacoes, public ::testing::WithParamInterface<AcaoNomeada> {};

TEST_P(CorridaPerdida, TheStationOpensItsNextOrderAndFinishesIt) {
    estacao_local("Conferencia", 9);
    semeia();
    const int disputada = pedido_de_um_item();
    const int seguinte = pedido_de_um_item();
    duas_estacoes();

    ASSERT_EQ(a.pede(QString("abre %1").arg(disputada)).toStdString(), "OK aberta");
    ASSERT_EQ(b.pede(QString("abre %1").arg(disputada)).toStdString(), "OK aberta");
    const QString r1 = a.pede(GetParam().acao);
    ASSERT_TRUE(r1.startsWith("OK")) << r1.toStdString();
    if (QString(GetParam().acao).startsWith("cancela")) { ASSERT_EQ(a.pede("fecha").toStdString(), "OK"); }
    const QString r2 = b.pede("finaliza");
    ASSERT_TRUE(r2.contains(QString::fromUtf8(MSG_VENDA_ALTERADA))) << r2.toStdString();
    ASSERT_EQ(b.pede("fecha").toStdString(), "OK");

    // The next order: opened, a coffee typed, finished in cash.
    EXPECT_EQ(b.pede(QString("abre %1").arg(seguinte)).toStdString(), "OK aberta");
    EXPECT_EQ(b.pede("item 7890000000017").toStdString(), "OK 2");
    EXPECT_EQ(b.pede("finaliza").toStdString(), QString("OK %1").arg(seguinte).toStdString());

    const QString onde = QString("ID_PEDVEN_L = %1").arg(seguinte);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 1 AND OP_STATUS_ATEND = 3"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 1"), 1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), 1);
    // The order the station lost holds only the first station's work.
    EXPECT_EQ(conta("PEDVEN_RECEBTO", QString("ID_PEDVEN_L = %1").arg(disputada)),
              GetParam().acao == std::string("finaliza") ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(VariasEstacoes, CorridaPerdida,
                         ::testing::Values(AcaoNomeada{"AfterTheOtherFinishedIt", "finaliza"},
                                           AcaoNomeada{"AfterTheOtherStoredIt", "grava"},
                                           AcaoNomeada{"AfterTheOtherCancelledIt", "cancela Cliente desistiu"}),
                         nome_da_acao);

// Another program, a trigger or an import wrote the order's version with
// digits finer than a millisecond.
class VersaoSubmilissegundo : public VariasEstacoes, public ::testing::WithParamInterface<AcaoNomeada> {};

TEST_P(VersaoSubmilissegundo, TheOrderIsStillStoredAndFinished) {
    estacao_local("Conferencia", 9);
    semeia();
    const int id = pedido_de_um_item();
    sementes::executa("UPDATE PEDVEN SET DT_UPDATE = CAST('2026-03-02 11:30:00.1234' AS TIMESTAMP) "
                      "WHERE ID_PEDVEN_L = ?",
                      {id});
    ASSERT_EQ(a.inicia(escreve_ini("Caixa1", 3)), "PRONTA");
    ASSERT_EQ(a.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
    ASSERT_EQ(a.pede("item 7890000000017").toStdString(), "OK 2");
    const QString r = a.pede(GetParam().acao);
    EXPECT_EQ(r, QString("OK %1").arg(id));
    if (!r.startsWith("OK")) a.pede("fecha");

    const bool finalizada = QString(GetParam().acao) == "finaliza";
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde + " AND ID_PRODSERV = 1 AND ID_UNIDADE_DATABASE = 7"), 1);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_CHANGED_L = 1 AND CAST(DT_UPDATE AS VARCHAR(32)) <> "
                                     "'2026-03-02 11:30:00.1234' AND OP_STATUS_ATEND = " +
                                     QString::number(finalizada ? 3 : 1)),
              1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), finalizada ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(VariasEstacoes, VersaoSubmilissegundo,
                         ::testing::Values(AcaoNomeada{"Stored", "grava"}, AcaoNomeada{"Finished", "finaliza"}),
                         nome_da_acao);

namespace {
struct LeituraFalha {
    const char* nome;
    bool nova;        // a new order (else the stored one, with one item)
    bool finaliza;    // finishing (the read fails while the payments are typed), else "Gravar"
    int pedidos;      // orders and items in the database after the failure
    int itens;
};
void PrintTo(const LeituraFalha& c, std::ostream* os) { *os << c.nome; }
}  // namespace

// The unit's database id cannot be read in the middle of a store or a
// finish (its table unreadable): the database's error, nothing written, and
// the same window stores or finishes once it can be read again.
class LeituraParametroFalha : public VariasEstacoes, public ::testing::WithParamInterface<LeituraFalha> {};

TEST_P(LeituraParametroFalha, TheStoreOrFinishFailsWithTheDatabaseErrorAndWritesNoUnitIdOfZero) {
    const LeituraFalha& c = GetParam();
    estacao_local("Caixa1", 3);
    semeia();
    int id = 0;
    if (!c.nova) {
        sementes::pedido p;
        id = sementes::pedven(p);
        sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 400});
    }
    const auto coluna = [](const char* de, const char* para) {
        sementes::executa(QString("ALTER TABLE PARAMETRO ALTER COLUMN %1 TO %2").arg(de, para));
    };
    const auto ilegivel = [&] { coluna("DS_PARAMETRO", "DS_PARAMETRO_FORA"); };

    QString msg, caixa;
    size_t itens_janela = 0;
    int pedidos = -1, itens = -1, recebtos = -1, abertos = -1, idud_zero = -1;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        j->ed_inc->setFocus();
        digita(j->ed_inc, "7890000000017");
        tecla(j->ed_inc, Qt::Key_Return);
        if (c.finaliza) {
            fila_finalizacao(QString(), ilegivel);
            j->mnu_arq_fin->trigger();
            for (const auto& r : mensagens::registros())
                if (r.tipo == mensagens::Tipo::Erro) caixa = r.texto;
        } else {
            ilegivel();
            j->btn_Gravar->click();
        }
        msg = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
        itens_janela = j->ar_itens.size();
        pedidos = conta("PEDVEN", "1 = 1");
        itens = conta("PEDVEN_PRODSERV", "1 = 1");
        recebtos = conta("PEDVEN_RECEBTO", "1 = 1");
        abertos = conta("PEDVEN", "OP_STATUS = 1 AND OP_STATUS_ATEND = 1");
        idud_zero = conta("PEDVEN", "ID_UNIDADE_DATABASE = 0") + conta("PEDVEN_PRODSERV", "ID_UNIDADE_DATABASE = 0");

        // Readable again: the same window, what was typed still in it.
        coluna("DS_PARAMETRO_FORA", "DS_PARAMETRO");
        if (c.finaliza) {
            fila_finalizacao();
            j->mnu_arq_fin->trigger();
        } else {
            j->btn_Gravar->click();
        }
        return d->result();
    });
    const resultado_pedven r = abre_pedven(nullptr, id, 1, 1, 0, 1, 1);

    // The database's own words reach the clerk.
    EXPECT_TRUE(msg.contains("DS_PARAMETRO")) << msg.toStdString();
    if (c.finaliza) {
        EXPECT_TRUE(msg.startsWith("ERRO! ")) << msg.toStdString();
        EXPECT_TRUE(caixa.startsWith("Erro ao finalizar venda: \r")) << caixa.toStdString();
        EXPECT_TRUE(caixa.contains("DS_PARAMETRO")) << caixa.toStdString();
    }
    EXPECT_EQ(itens_janela, c.nova ? 1u : 2u);
    EXPECT_EQ(pedidos, c.pedidos);
    EXPECT_EQ(itens, c.itens);
    EXPECT_EQ(recebtos, 0);
    EXPECT_EQ(abertos, c.pedidos);
    EXPECT_EQ(idud_zero, 0);

    // Then stored or finished with the unit's id.
    EXPECT_TRUE(c.finaliza ? r.fechou : r.alterou);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", "ID_PRODSERV = 1 AND ID_UNIDADE_DATABASE = 7"), 1);
    EXPECT_EQ(conta("PEDVEN", "ID_UNIDADE_DATABASE = 0") + conta("PEDVEN_PRODSERV", "ID_UNIDADE_DATABASE = 0"), 0);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", "ID_UNIDADE_DATABASE = 7"), c.finaliza ? 1 : 0);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", "1 = 1"), c.finaliza ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, LeituraParametroFalha,
    ::testing::Values(LeituraFalha{"NewOrderStored", true, false, 0, 0},
                      LeituraFalha{"StoredOrderStored", false, false, 1, 1},
                      LeituraFalha{"OrderFinished", false, true, 1, 2}),
    [](const ::testing::TestParamInfo<LeituraFalha>& i) { return std::string(i.param.nome); });

TEST_F(VariasEstacoes, AFinishMeetingAnOrderChangedSinceItsStoreWritesNoReceipt) {
    estacao_local("Caixa1", 3);
    semeia();
    sementes::pedido p;
    const int id = sementes::pedven(p);
    sementes::executa("UPDATE PEDVEN SET DT_UPDATE = CURRENT_TIMESTAMP WHERE ID_PEDVEN_L = ?", {id});
    const versao_pedven lido = versao(id);
    // Another station finishes it while this one's clerk types the payments.
    sementes::executa("UPDATE PEDVEN SET OP_STATUS_ATEND = 3, DT_UPDATE = DATEADD(1 SECOND TO DT_UPDATE) "
                      "WHERE ID_PEDVEN_L = ?",
                      {id});
    const std::vector<dadosReceb> pagos{{1, "Dinheiro", 500}};
    try {
        grava_finalizacao(id, pagos, 0, lido);
        ADD_FAILURE() << "finished over the other station's change";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(MSG_VENDA_ALTERADA));
    }
    EXPECT_EQ(conta("PEDVEN_RECEBTO", QString("ID_PEDVEN_L = %1").arg(id)), 0);
    // With the version it read still in place, it finishes.
    const versao_pedven atual = versao(id);
    grava_finalizacao(id, pagos, 0, atual);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", QString("ID_PEDVEN_L = %1").arg(id)), 1);
}

namespace {

constexpr const char* PLANO = "lstDiasRefreshar2.php";
constexpr const char* UPLOAD = "refreshaDia_L2W.php";

// The web service of these tests: nothing to refresh, and each upload
// answered with a web id (9000 + the local id) for every order it carried,
// once `solta` is set (or after half a minute, so a failed test never hangs).
void servico_eco(ServidorWeb& web, std::atomic<bool>& solta) {
    web.trata(PLANO, [](const PedidoWeb&) {
        return RespostaScript{200, ojson::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"QT_DIAS_REFRESHAR", 0}}}).dump()};
    });
    web.trata(UPLOAD, [&solta](const PedidoWeb& p) {
        QElapsedTimer t;
        t.start();
        while (!solta && t.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ojson ids = ojson::array();
        const ojson j = p.json();
        if (j.contains("PEDVEN"))
            for (const ojson& pv : j["PEDVEN"])
                ids.push_back(ojson::array({pv["ID_PEDVEN_L"], 9000 + pv["ID_PEDVEN_L"].get<int>()}));
        return RespostaScript{200, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ids}}}).dump()};
    });
}

// Ids of the orders the upload requests carried.
std::set<int> enviados(const std::vector<PedidoWeb>& pedidos) {
    std::set<int> r;
    for (const PedidoWeb& p : pedidos) {
        const ojson j = p.json();
        if (j.contains("PEDVEN"))
            for (const ojson& pv : j["PEDVEN"]) r.insert(pv["ID_PEDVEN_L"].get<int>());
    }
    return r;
}

bool espera(const std::function<bool()>& condicao, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!condicao()) {
        if (t.elapsed() > ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST_F(VariasEstacoes, ASynchronisationWhileTheOtherStationSellsLeavesThatSaleForTheNextRun) {
    ServidorWeb web;
    std::atomic<bool> solta{false};
    servico_eco(web, solta);
    estacao_local("Conferencia", 9);
    semeia();
    duas_estacoes();
    const std::map<int, int> de_a = vendas(a.pede("vende 3 ciclo"));
    ASSERT_EQ(de_a.size(), 3u);
    std::set<int> fechadas_a;
    for (const auto& [id, estado] : de_a)
        if (estado != 1) fechadas_a.insert(id);

    // A sale in progress on the second station while the first uploads.
    ASSERT_EQ(b.pede("abre 0").toStdString(), "OK aberta");
    ASSERT_EQ(b.pede("item 7890000000017").toStdString(), "OK 1");
    a.envia("sync");
    ASSERT_TRUE(espera([&] { return web.conta(UPLOAD) >= 1; })) << a.resposta(1000).toStdString();
    // Finished while the upload is under way.
    const QString rb = b.pede("finaliza");
    ASSERT_TRUE(rb.startsWith("OK ")) << rb.toStdString();
    const int id_b = rb.mid(3).toInt();
    solta = true;
    const QString ra = a.resposta();
    EXPECT_TRUE(ra.startsWith("OK 0|")) << ra.toStdString();

    EXPECT_EQ(enviados(web.pedidos(UPLOAD)), fechadas_a);
    for (int id : fechadas_a) {
        SCOPED_TRACE(id);
        EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0 AND ID_PEDVEN_WPK = %2")
                                      .arg(id)
                                      .arg(9000 + id)),
                  1);
    }
    // Whole, and still waiting for an upload.
    const QString onde_b = QString("ID_PEDVEN_L = %1").arg(id_b);
    EXPECT_EQ(conta("PEDVEN", onde_b + " AND OP_CHANGED_L = 1 AND ID_PEDVEN_WPK IS NULL AND OP_STATUS_ATEND = 3"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde_b), 1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde_b), 1);

    // The next run takes it, with its item and receipt.
    web.limpa();
    servico_eco(web, solta);
    const QString ra2 = a.pede("sync");
    EXPECT_TRUE(ra2.startsWith("OK 0|")) << ra2.toStdString();
    ASSERT_EQ(web.conta(UPLOAD), 1u);
    const ojson enviado = web.ultimo(UPLOAD).json();
    ASSERT_EQ(enviado["PEDVEN"].size(), 1u);
    EXPECT_EQ(enviado["PEDVEN"][0]["ID_PEDVEN_L"], id_b);
    EXPECT_EQ(enviado["PEDVEN"][0]["PRODSERVS"].size(), 1u);
    EXPECT_EQ(enviado["PEDVEN"][0]["RECEBTOS"].size(), 1u);
    EXPECT_EQ(conta("PEDVEN", onde_b + " AND OP_CHANGED_L = 0"), 1);
}

TEST_F(VariasEstacoes, BothStationsSynchronisingAtOnceLoseNothingAndKeepTheirOwnSteps) {
    ServidorWeb web;
    std::atomic<bool> solta{false};
    servico_eco(web, solta);
    estacao_local("Conferencia", 9);
    semeia();
    duas_estacoes();
    a.envia("vende 3 ciclo");
    b.envia("vende 3 ciclo");
    std::map<int, int> todas = vendas(a.resposta());
    const std::map<int, int> de_b = vendas(b.resposta());
    todas.insert(de_b.begin(), de_b.end());
    ASSERT_EQ(todas.size(), 6u);
    std::set<int> fechadas;
    for (const auto& [id, estado] : todas)
        if (estado != 1) fechadas.insert(id);
    ASSERT_EQ(fechadas.size(), 4u);

    a.envia("sync");
    b.envia("sync");
    ASSERT_TRUE(espera([&] { return web.conta(UPLOAD) >= 2; }));
    // Changed on a third station while both uploads are under way: neither
    // write-back may clear the mark of this change, which neither sent.
    const int mudada = *fechadas.begin();
    sementes::executa("UPDATE PEDVEN SET DS_OBSERVACOES = 'Troco em moedas', DT_UPDATE = DATEADD(1 SECOND TO "
                      "CURRENT_TIMESTAMP), OP_CHANGED_L = 1 WHERE ID_PEDVEN_L = ?",
                      {mudada});
    solta = true;
    const QString ra = a.resposta();
    const QString rb = b.resposta();
    EXPECT_TRUE(ra.startsWith("OK 0|")) << ra.toStdString();
    EXPECT_TRUE(rb.startsWith("OK 0|")) << rb.toStdString();

    // Every finished or cancelled order reached the service.
    EXPECT_EQ(enviados(web.pedidos(UPLOAD)), fechadas);
    for (int id : fechadas) {
        SCOPED_TRACE(id);
        EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND ID_PEDVEN_WPK = %2 AND OP_CHANGED_L = %3")
                                      .arg(id)
                                      .arg(9000 + id)
                                      .arg(id == mudada ? 1 : 0)),
                  1);
    }
    // Each station planned, ran and logged its own steps.
    for (int estacao : {3, 4}) {
        SCOPED_TRACE(estacao);
        const QString desta = QString("ID_UNIDADE_ESTACAO = %1").arg(estacao);
        EXPECT_GE(conta("SYNC_PATH", desta), 1);
        EXPECT_EQ(conta("SYNC_PATH", desta + " AND OP_ATIVO = 1 AND OP_EFETIVADO = 0"), 0);
        EXPECT_EQ(conta("LOGPROC", desta), 1);
    }
    EXPECT_EQ(conta("SYNC_PATH", "ID_UNIDADE_ESTACAO NOT IN (3, 4)"), 0);
    std::set<int> estacoes_plano;
    for (const PedidoWeb& p : web.pedidos(PLANO)) estacoes_plano.insert(p.json()["ID_UNIDADE_ESTACAO"].get<int>());
    EXPECT_EQ(estacoes_plano, (std::set<int>{3, 4}));

    // The change made meanwhile goes with the next run, in its latest state.
    web.limpa();
    servico_eco(web, solta);
    const QString rb2 = b.pede("sync");
    EXPECT_TRUE(rb2.startsWith("OK 0|")) << rb2.toStdString();
    const ojson enviado = web.ultimo(UPLOAD).json();
    ASSERT_EQ(enviado["PEDVEN"].size(), 1u);
    EXPECT_EQ(enviado["PEDVEN"][0]["ID_PEDVEN_L"], mudada);
    EXPECT_EQ(enviado["PEDVEN"][0]["DS_OBSERVACOES"], "Troco em moedas");
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0").arg(mudada)), 1);
}

TEST_F(VariasEstacoes, TheServerGoingAwayMidSaleOrFinishKeepsTheOrderAndWorksAgainWhenItIsBack) {
    if (!servidor_firebird().proprio) GTEST_SKIP() << SEM_SERVIDOR_PROPRIO;
    estacao_local("Caixa1", 3);
    semeia();
    const int id = pedido_de_um_item();

    QString msg_gravar, msg_finalizar, erro_caixa;
    int itens_gravar = 0, itens_finalizar = 0;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        j->ed_inc->setFocus();
        digita(j->ed_inc, "7890000000017");
        tecla(j->ed_inc, Qt::Key_Return);

        // Gone in the middle of the sale: the store shows why, the window
        // keeps the order.
        EXPECT_TRUE(para_servidor_firebird());
        j->btn_Gravar->click();
        msg_gravar = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
        itens_gravar = static_cast<int>(j->ar_itens.size());
        EXPECT_TRUE(inicia_servidor_firebird());

        // Gone while the payments are typed: the finish shows the error,
        // writes nothing and leaves the order open in the window.
        fila_finalizacao(QString(), [] { EXPECT_TRUE(para_servidor_firebird()); });
        j->mnu_arq_fin->trigger();
        msg_finalizar = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
        itens_finalizar = static_cast<int>(j->ar_itens.size());
        for (const auto& r : mensagens::registros())
            if (r.tipo == mensagens::Tipo::Erro) erro_caixa = r.texto;
        EXPECT_FALSE(pv_fechou);
        EXPECT_TRUE(inicia_servidor_firebird());

        // Back: the same window finishes, without a restart of the station.
        fila_finalizacao();
        j->mnu_arq_fin->trigger();
        return d->result();
    });
    const resultado_pedven r = abre_pedven(nullptr, id, 1, 1, 0, 1, 1);

    EXPECT_FALSE(msg_gravar.isEmpty());
    EXPECT_EQ(itens_gravar, 2);
    EXPECT_TRUE(msg_finalizar.startsWith("ERRO! ")) << msg_finalizar.toStdString();
    EXPECT_TRUE(erro_caixa.startsWith("Erro ao finalizar venda: \r")) << erro_caixa.toStdString();
    EXPECT_EQ(itens_finalizar, 2);
    EXPECT_TRUE(r.fechou);
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS_ATEND = 3"), 1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde), 2);
    // One finish's receipt: the one cut off left nothing behind.
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), 1);
}

TEST_F(VariasEstacoes, TheServerGoingAwayMidSynchronisationFailsTheStepAndTheNextRunCompletesIt) {
    if (!servidor_firebird().proprio) GTEST_SKIP() << SEM_SERVIDOR_PROPRIO;
    ServidorWeb web;
    std::atomic<bool> solta{false};
    servico_eco(web, solta);
    estacao_local("Conferencia", 9);
    semeia();
    duas_estacoes();
    const std::map<int, int> de_a = vendas(a.pede("vende 3 ciclo"));
    ASSERT_EQ(de_a.size(), 3u);

    a.envia("sync");
    ASSERT_TRUE(espera([&] { return web.conta(UPLOAD) >= 1; }));
    // The server goes before the answer is written back.
    ASSERT_TRUE(para_servidor_firebird());
    solta = true;
    const QString ra = a.resposta();
    EXPECT_TRUE(ra.startsWith("OK 1|")) << ra.toStdString();
    EXPECT_TRUE(ra.contains("ERRO")) << ra.toStdString();
    ASSERT_TRUE(inicia_servidor_firebird());

    // Nothing was marked as sent; the station, not restarted, completes it.
    for (const auto& [id, estado] : de_a)
        if (estado != 1) { EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 1").arg(id)), 1); }
    const QString ra2 = a.pede("sync");
    EXPECT_TRUE(ra2.startsWith("OK 0|")) << ra2.toStdString();
    for (const auto& [id, estado] : de_a) {
        SCOPED_TRACE(id);
        if (estado != 1) {
            EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0 AND ID_PEDVEN_WPK = %2")
                                          .arg(id)
                                          .arg(9000 + id)),
                      1);
        }
    }
    EXPECT_EQ(conta("SYNC_PATH", "ID_UNIDADE_ESTACAO = 3 AND OP_ATIVO = 1 AND OP_EFETIVADO = 0"), 0);
}

TEST_F(VariasEstacoes, ALoneWriteThatMetAnotherStationsCommittedChangeRunsAgainOnTheNewRow) {
    estacao_local("Caixa1", 3);
    semeia();
    sementes::pedido p;
    const int id = sementes::pedven(p);
    // Another station's transaction holds the order a moment, then commits.
    std::atomic<bool> segura{false};
    std::thread outra([&] {
        Tdm d;
        d.configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
        d.inicia_transacao();
        d.MySQL2.SQL("UPDATE PEDVEN SET DS_OBSERVACOES = 'da outra estacao' WHERE ID_PEDVEN_L = :ID");
        d.MySQL2.bind_int("ID", id);
        d.MySQL2.ExecSQL();
        segura = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        d.confirma_transacao();
        d.desconectaire();
    });
    ASSERT_TRUE(espera([&] { return segura.load(); }));
    // This station's lone write waits for it and, instead of failing on the
    // committed change, runs again on the new row.
    EXPECT_NO_THROW({
        dm->MySQL2.SQL("UPDATE PEDVEN SET ID_PEDVEN_WPK = 777 WHERE ID_PEDVEN_L = :ID");
        dm->MySQL2.bind_int("ID", id);
        dm->MySQL2.ExecSQL();
        dm->MySQL2.Commit();
        dm->MySQL2.Close();
    });
    outra.join();
    dm->desconectaire();
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND ID_PEDVEN_WPK = 777 AND "
                                      "DS_OBSERVACOES = 'da outra estacao'").arg(id)),
              1);
}

namespace {

// Another station's transaction on the order `id`: it changed the order's
// row and has not ended, so the row is held until it commits or rolls back.
class OutraEstacaoSegura {
public:
    OutraEstacaoSegura(const QString& banco, int id, const QString& sql) {
        d_.configura_conexao(servidor_firebird().host, banco, servidor_firebird().senha);
        d_.inicia_transacao();
        d_.MySQL2.SQL(sql);
        d_.MySQL2.bind_int("ID", id);
        d_.MySQL2.ExecSQL();
    }
    ~OutraEstacaoSegura() { solta(); }
    void confirma() {
        d_.confirma_transacao();
        d_.desconectaire();
    }
    void solta() {
        d_.desfaz_transacao();
        d_.desconectaire();
    }

private:
    Tdm d_;
};

constexpr const char* MUDA_OBSERVACAO = "UPDATE PEDVEN SET DS_OBSERVACOES = 'na outra estacao' WHERE ID_PEDVEN_L = :ID";

// A finished order of one item, marked for the upload.
int pedido_a_enviar(int id_prodserv) {
    const int id = sementes::pedven({.op_status_atend = 3, .dt_finalizacao = QDateTime::currentDateTime(),
                                     .op_changed_l = 1});
    sementes::pedven_item(id, {.id_prodserv = id_prodserv, .qt = 1, .vl_unitario = 400});
    return id;
}

// One lock wait, with room: the server's wait sometimes ends after about 4
// of its 5 seconds, and a loaded machine adds to it; two waits take 8 s or
// more.
constexpr qint64 MS_MIN_UMA_ESPERA = (SEGUNDOS_ESPERA_BLOQUEIO - 2) * 1000;
constexpr qint64 MS_MAX_UMA_ESPERA = (2 * SEGUNDOS_ESPERA_BLOQUEIO - 2) * 1000;

}  // namespace

TEST_F(VariasEstacoes, AnUploadMeetingAnOrderAnotherStationHoldsWaitsOnceAndSendsItWithTheNextRun) {
    ServidorWeb web;
    std::atomic<bool> solta{true};
    servico_eco(web, solta);
    estacao_local("Caixa1", 3);
    semeia();
    const int presa = pedido_a_enviar(1);
    const int livre = pedido_a_enviar(2);
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();

    auto outra = std::make_unique<OutraEstacaoSegura>(banco_, presa, MUDA_OBSERVACAO);
    QElapsedTimer t;
    t.start();
    janela->mnu_log_refresharClick();
    const qint64 ms_presa = t.elapsed();
    outra.reset();

    EXPECT_TRUE(erro_sync);
    EXPECT_EQ(enviados(web.pedidos(UPLOAD)), (std::set<int>{presa, livre}));
    // The held order is named in the run's log and keeps its mark; the other
    // one is written.
    const QString linha = QString("pedido %1: ").arg(presa) + QString::fromUtf8(MSG_REGISTRO_EM_USO);
    EXPECT_TRUE(ds_logproc.contains(linha)) << ds_logproc.toStdString();
    EXPECT_FALSE(ds_logproc.contains(QString("pedido %1").arg(livre))) << ds_logproc.toStdString();
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 1 AND ID_PEDVEN_WPK IS NULL").arg(presa)), 1);
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0 AND ID_PEDVEN_WPK = %2")
                                  .arg(livre)
                                  .arg(9000 + livre)),
              1);

    // Let go, it goes up with the next run, alone.
    web.limpa();
    servico_eco(web, solta);
    t.restart();
    janela->mnu_log_refresharClick();
    const qint64 ms_solta = t.elapsed();
    EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
    EXPECT_EQ(enviados(web.pedidos(UPLOAD)), (std::set<int>{presa}));
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0 AND ID_PEDVEN_WPK = %2")
                                  .arg(presa)
                                  .arg(9000 + presa)),
              1);

    // What the held order cost the run (the run less a run without it): one
    // lock wait, not one per try.
    EXPECT_GE(ms_presa - ms_solta, MS_MIN_UMA_ESPERA) << ms_presa << " - " << ms_solta;
    EXPECT_LT(ms_presa - ms_solta, MS_MAX_UMA_ESPERA) << ms_presa << " - " << ms_solta;
}

TEST_F(VariasEstacoes, AnUploadMeetingAChangeAnotherStationCommitsWhileItWaitsWritesTheOrderOnceMore) {
    ServidorWeb web;
    std::atomic<bool> solta{true};
    servico_eco(web, solta);
    estacao_local("Caixa1", 3);
    semeia();
    const int id = pedido_a_enviar(1);
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();

    // Another station writing back the same answer holds the order when the
    // answer comes, and commits a second later, while this station's
    // write-back waits for the row.
    std::atomic<bool> respondido{false};
    web.trata(UPLOAD, [&respondido](const PedidoWeb& p) {
        ojson ids = ojson::array();
        const ojson j = p.json();
        for (const ojson& pv : j["PEDVEN"])
            ids.push_back(ojson::array({pv["ID_PEDVEN_L"], 9000 + pv["ID_PEDVEN_L"].get<int>()}));
        respondido = true;
        return RespostaScript{200, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ids}}}).dump()};
    });
    std::atomic<bool> segura{false};
    std::thread outra([&] {
        OutraEstacaoSegura o(banco_, id, QString("UPDATE PEDVEN SET ID_PEDVEN_WPK = %1 WHERE ID_PEDVEN_L = :ID").arg(9000 + id));
        segura = true;
        if (!espera([&] { return respondido.load(); })) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        o.confirma();
    });
    ASSERT_TRUE(espera([&] { return segura.load(); }));
    QElapsedTimer t;
    t.start();
    janela->mnu_log_refresharClick();
    const qint64 ms = t.elapsed();
    outra.join();

    EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
    // It waited for the other station's commit, then wrote the order.
    EXPECT_GE(ms, 1000);
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND OP_CHANGED_L = 0 AND ID_PEDVEN_WPK = %2")
                                  .arg(id)
                                  .arg(9000 + id)),
              1);
}

TEST_F(VariasEstacoes, ALoneWriteMeetingARowAnotherStationHoldsWaitsOnceAndSaysItIsInUse) {
    estacao_local("Caixa1", 3);
    semeia();
    const int id = pedido_de_um_item();
    OutraEstacaoSegura outra(banco_, id, MUDA_OBSERVACAO);

    QString erro;
    QElapsedTimer t;
    t.start();
    try {
        dm->MySQL2.SQL("UPDATE PEDVEN SET ID_PEDVEN_WPK = 777 WHERE ID_PEDVEN_L = :ID");
        dm->MySQL2.bind_int("ID", id);
        dm->MySQL2.ExecSQL();
        ADD_FAILURE() << "written over a row another station holds";
    } catch (const ErroBanco& e) {
        erro = QString::fromUtf8(e.what());
    }
    const qint64 ms = t.elapsed();
    dm->MySQL2.Close();
    dm->desconectaire();
    outra.solta();

    EXPECT_GE(ms, MS_MIN_UMA_ESPERA);
    EXPECT_LT(ms, MS_MAX_UMA_ESPERA);
    EXPECT_TRUE(erro.startsWith(QString::fromUtf8(MSG_REGISTRO_EM_USO) + " ")) << erro.toStdString();
    EXPECT_EQ(conta("PEDVEN", QString("ID_PEDVEN_L = %1 AND ID_PEDVEN_WPK IS NULL AND DS_OBSERVACOES IS NULL").arg(id)),
              1);
}

namespace {

// The writers that store several statements as one unit of work besides the
// order's own: the day refresh's user and unit options, the configuration
// window's answer, and the customer registration's store.
enum class Escritor { refresh_usuario, refresh_unidade, aplicar_usuario, aplicar_unidade, cadastro_cliente };

struct CasoUnidadeDeTrabalho {
    const char* nome;
    Escritor escritor;
    // The id the web gives the option: the held row's own, or a new one
    // that replaces it (the held row is then deleted).
    int id_web;
    // Whether the other station commits its change while the writer waits
    // (the writer then stores), or holds the row throughout (the writer
    // fails after one wait and stores nothing).
    bool outra_confirma;
    // The other station stores the web's new row itself (it refreshes the
    // same answer at the same moment) instead of changing the old one.
    bool outra_insere = false;
};

void PrintTo(const CasoUnidadeDeTrabalho& c, std::ostream* os) { *os << c.nome; }

class UnidadeDeTrabalho : public VariasEstacoes, public ::testing::WithParamInterface<CasoUnidadeDeTrabalho> {};

constexpr const char* PLANO_DE_UM_DIA =
    R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"2026-03-08 01:00:00","DT_PER_MAX":"2026-03-08 20:00:00",)"
    R"("DIAS_REFRESHAR":[["2026-03-08",1]]}])";

}  // namespace

TEST_P(UnidadeDeTrabalho, ARowAnotherStationCommitsDuringTheWaitIsWrittenOverAndOneStillHeldStoresNothing) {
    const CasoUnidadeDeTrabalho& c = GetParam();
    ServidorWeb web;
    estacao_local("Caixa1", 3);
    semeia();
    for (const char* linha : {"611, 10, 'op_ValAuto', '2'", "612, 10, 'COR', 'azul'"})
        sementes::executa(QStringLiteral("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, "
                                         "OP_PARAMETRO_USR, DS_PARAMETRO_USR) VALUES (%1)").arg(QLatin1String(linha)));
    for (const char* linha : {"601, 'nmLic', 'Loja Velha'", "602, 'foneLic', '(11) 4000-0602'"})
        sementes::executa(QStringLiteral("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, "
                                         "DS_PARAMETRO_UNI) VALUES (%1)").arg(QLatin1String(linha)));
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();

    // What the writer is sent, the row the other station holds and what a
    // store leaves.
    const bool do_usuario = c.escritor == Escritor::refresh_usuario || c.escritor == Escritor::aplicar_usuario;
    const bool da_unidade = c.escritor == Escritor::refresh_unidade || c.escritor == Escritor::aplicar_unidade;
    const char* script = "refreshaDia_W2L.php";
    int id_presa = 0;
    QString segura;
    if (do_usuario) {
        id_presa = 611;
        segura = "UPDATE PARAMETRO_USR SET DS_PARAMETRO_USR = '0' WHERE ID_PARAMETRO_USR = :ID";
    } else if (da_unidade) {
        id_presa = 601;
        segura = "UPDATE PARAMETRO_UNI SET DS_PARAMETRO_UNI = 'Loja da Outra' WHERE ID_PARAMETRO_UNI = :ID";
    } else {
        id_presa = 1;
        segura = "UPDATE CLIFOR SET NM_CLIFOR_PREF = 'Mariazinha' WHERE ID_CLIFOR = :ID";
    }
    if (c.outra_insere) {
        id_presa = c.id_web;
        segura = do_usuario ? "INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, "
                              "DS_PARAMETRO_USR) VALUES (:ID, 10, 'op_ValAuto', '0')"
                            : "INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI) "
                              "VALUES (:ID, 'nmLic', 'Loja da Outra')";
    }
    const ojson opcao_usuario = {{"ID_PARAMETRO", c.id_web}, {"OP_OWNER", 1},      {"OP_PARAMETRO", "op_ValAuto"},
                                 {"DS_PARAMETRO", "1"},      {"OP_HAS_FILE", 0},   {"ID_USUARIO_UNIDADE", 10}};
    ojson resposta;
    switch (c.escritor) {
    case Escritor::refresh_usuario:
        resposta = ojson::array({{{"ID_ERRO", 0},
                                  {"PARAMS_USR", ojson::array({ojson::array({c.id_web, 10, "op_ValAuto", "1"})})}}});
        break;
    case Escritor::refresh_unidade:
        resposta = ojson::array(
            {{{"ID_ERRO", 0}, {"PARAMS_UNI", ojson::array({ojson::array({c.id_web, "nmLic", "Loja Nova", 0})})}}});
        break;
    case Escritor::aplicar_usuario:
        script = "cadParam.php";
        resposta = ojson::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"PARAMETROS", ojson::array({opcao_usuario})}}});
        break;
    case Escritor::aplicar_unidade: {
        script = "cadParam.php";
        const ojson nome = {{"ID_PARAMETRO", c.id_web}, {"OP_OWNER", 0},    {"OP_PARAMETRO", "nmLic"},
                            {"DS_PARAMETRO", "Loja Nova"}, {"OP_HAS_FILE", 0}, {"ID_USUARIO_UNIDADE", 0}};
        // The clerk's option under its own row, and the unit's name.
        ojson propria = opcao_usuario;
        propria["ID_PARAMETRO"] = 611;
        resposta =
            ojson::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"PARAMETROS", ojson::array({propria, nome})}}});
        break;
    }
    case Escritor::cadastro_cliente:
        script = "cadCliFor.php";
        resposta = ojson::array({{{"ID_ERRO", 0},
                                  {"DS_ERRO", ""},
                                  {"ID_CLIFOR", 1},
                                  {"DT_ADD", "2026-12-12 10:20:30"},
                                  {"DT_UPDATE", "2026-12-12 10:20:31"}}});
        break;
    }
    web.responde(PLANO, 200, PLANO_DE_UM_DIA);
    std::atomic<bool> respondido{false};
    web.trata(script, [&respondido, resposta](const PedidoWeb&) {
        respondido = true;
        return RespostaScript{200, resposta.dump()};
    });

    // Another station holds the row when the answer comes; it commits a
    // moment later, while this station's unit of work waits for the row, or
    // holds it until this station is done.
    std::atomic<bool> pronta{false}, terminou{false};
    std::thread outra([&] {
        OutraEstacaoSegura o(banco_, id_presa, segura);
        pronta = true;
        if (!espera([&] { return respondido.load(); })) return;
        if (c.outra_confirma) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            o.confirma();
        } else {
            espera([&] { return terminou.load(); });
        }
    });
    ASSERT_TRUE(espera([&] { return pronta.load(); }));

    std::unique_ptr<TfConfig> config;
    std::unique_ptr<TfCadCli> cadastro;
    mensagens::limpa_registros();
    QElapsedTimer t;
    t.start();
    switch (c.escritor) {
    case Escritor::refresh_usuario:
    case Escritor::refresh_unidade:
        teclado::ativa(janela.get());
        tecla(janela.get(), Qt::Key_F5);
        break;
    case Escritor::aplicar_usuario:
    case Escritor::aplicar_unidade:
        // The clerk ticks the option on the user page and applies.
        config = std::make_unique<TfConfig>(nullptr);
        config->carrega_dados();
        cfg_carregado = true;
        teclado::ativa(config.get());
        config->seleciona_no(1);
        config->cb_opValAutoCD->setFocus();
        tecla(config->cb_opValAutoCD, Qt::Key_Space);
        ASSERT_TRUE(config->btn_Aplicar->isEnabled());
        QTest::mouseClick(config->btn_Aplicar, Qt::LeftButton);
        break;
    case Escritor::cadastro_cliente: {
        // The clerk corrects the shop's customer's name and records it.
        ojson d = ojson::parse(json_clifor_novo(1).toStdString());
        d["ID_CLIFOR"] = 1;
        d["NM_CLIFOR"] = "Maria da Silva";
        d["OP_CLI"] = 1;
        d["OP_SEXO"] = 1;
        json_clifor = QString::fromStdString(d.dump());
        cc_gravou = false;
        cc_id_clifor = 0;
        cadastro = std::make_unique<TfCadCli>();
        cadastro->load_info();
        cadastro->show();
        teclado::ativa(cadastro.get());
        cadastro->ed_NM_CLIFOR->setFocus();
        cadastro->ed_NM_CLIFOR->selectAll();
        digita(cadastro->ed_NM_CLIFOR, "Maria Souza");
        ASSERT_EQ(cadastro->ed_NM_CLIFOR->text(), "Maria Souza");
        QTest::mouseClick(cadastro->btn_Confirma, Qt::LeftButton);
        break;
    }
    }
    const qint64 ms = t.elapsed();
    terminou = true;
    outra.join();
    ASSERT_TRUE(respondido.load());

    // What the writer told the clerk.
    const QString em_uso = QString::fromUtf8(MSG_REGISTRO_EM_USO);
    switch (c.escritor) {
    case Escritor::refresh_usuario:
    case Escritor::refresh_unidade:
        if (c.outra_confirma) {
            EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
        } else {
            EXPECT_TRUE(erro_sync);
            EXPECT_TRUE(ds_logproc.contains(QString(": linha id %1: ").arg(c.id_web) + em_uso)) << ds_logproc.toStdString();
        }
        break;
    case Escritor::aplicar_usuario:
    case Escritor::aplicar_unidade:
        if (c.outra_confirma) {
            EXPECT_TRUE(mensagens::registros().empty());
            EXPECT_EQ(config->lbl_msg->text(), QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"));
            EXPECT_TRUE(cfg_aplicou);
        } else {
            ASSERT_EQ(mensagens::registros().size(), 1u);
            EXPECT_TRUE(mensagens::registros()[0].texto.contains(em_uso)) << mensagens::registros()[0].texto.toStdString();
            EXPECT_FALSE(cfg_aplicou);
            EXPECT_TRUE(config->btn_Aplicar->isEnabled());
        }
        break;
    case Escritor::cadastro_cliente:
        EXPECT_EQ(cc_gravou, c.outra_confirma);
        if (!c.outra_confirma) {
            ASSERT_EQ(mensagens::registros().size(), 1u);
            EXPECT_TRUE(mensagens::registros()[0].texto.contains(em_uso)) << mensagens::registros()[0].texto.toStdString();
        }
        break;
    }

    // What the database holds: the writer's rows over the other station's
    // committed change, or, with the row still held, nothing of the unit.
    if (do_usuario) {
        const QString depois = valor("SELECT LIST(ID_PARAMETRO_USR || '|' || OP_PARAMETRO_USR || '|' || DS_PARAMETRO_USR, '; ') "
                                     "FROM (SELECT * FROM PARAMETRO_USR ORDER BY ID_PARAMETRO_USR)").toString();
        EXPECT_EQ(depois, c.outra_confirma ? (c.id_web == 611 ? "611|op_ValAuto|1; 612|COR|azul"
                                                              : QString("612|COR|azul; %1|op_ValAuto|1").arg(c.id_web))
                                           : QStringLiteral("611|op_ValAuto|2; 612|COR|azul"));
        // And the station reads it so, through the server.
        EXPECT_EQ(dm->veire_parametro_usr(10, "op_ValAuto", "x").toStdString(), c.outra_confirma ? "1" : "2");
        TfConfig lida(nullptr);
        lida.carrega_dados();
        EXPECT_EQ(lida.cb_opValAutoCD->isChecked(), c.outra_confirma);
    } else if (da_unidade) {
        const QString depois = valor("SELECT LIST(ID_PARAMETRO_UNI || '|' || OP_PARAMETRO_UNI || '|' || DS_PARAMETRO_UNI, '; ') "
                                     "FROM (SELECT * FROM PARAMETRO_UNI ORDER BY ID_PARAMETRO_UNI)").toString();
        EXPECT_EQ(depois, c.outra_confirma ? (c.id_web == 601 ? "601|nmLic|Loja Nova; 602|foneLic|(11) 4000-0602"
                                                              : QString("602|foneLic|(11) 4000-0602; %1|nmLic|Loja Nova").arg(c.id_web))
                                           : QStringLiteral("601|nmLic|Loja Velha; 602|foneLic|(11) 4000-0602"));
        EXPECT_EQ(le_dados_comanda(0, QString()).nm_lic.toStdString(), c.outra_confirma ? "Loja Nova" : "Loja Velha");
    } else {
        EXPECT_EQ(valor("SELECT NM_CLIFOR || '|' || COALESCE(NM_CLIFOR_PREF, '-') FROM CLIFOR WHERE ID_CLIFOR = 1").toString(),
                  c.outra_confirma ? "Maria Souza|-" : "Maria da Silva|-");
    }
    // The writer met the other station's row: it waited for its commit.
    if (c.outra_confirma) {
        EXPECT_GE(ms, 1000);
    }
    // A held row costs one lock wait, not one per try.
    if (!c.outra_confirma) {
        EXPECT_GE(ms, MS_MIN_UMA_ESPERA);
        EXPECT_LT(ms, MS_MAX_UMA_ESPERA);
    }
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, UnidadeDeTrabalho,
    ::testing::Values(
        CasoUnidadeDeTrabalho{"RefreshUserOptionSameRowCommitted", Escritor::refresh_usuario, 611, true},
        CasoUnidadeDeTrabalho{"RefreshUserOptionReplacedRowCommitted", Escritor::refresh_usuario, 700, true},
        CasoUnidadeDeTrabalho{"RefreshUserOptionReplacedRowHeld", Escritor::refresh_usuario, 700, false},
        CasoUnidadeDeTrabalho{"RefreshUserOptionNewRowStoredElsewhereCommitted", Escritor::refresh_usuario, 700, true,
                              true},
        CasoUnidadeDeTrabalho{"RefreshUserOptionNewRowStoredElsewhereHeld", Escritor::refresh_usuario, 700, false,
                              true},
        CasoUnidadeDeTrabalho{"RefreshUnitOptionNewRowStoredElsewhereCommitted", Escritor::refresh_unidade, 620, true,
                              true},
        CasoUnidadeDeTrabalho{"ApplyUserOptionNewRowStoredElsewhereCommitted", Escritor::aplicar_usuario, 700, true,
                              true},
        CasoUnidadeDeTrabalho{"RefreshUnitOptionSameRowCommitted", Escritor::refresh_unidade, 601, true},
        CasoUnidadeDeTrabalho{"RefreshUnitOptionReplacedRowCommitted", Escritor::refresh_unidade, 620, true},
        CasoUnidadeDeTrabalho{"RefreshUnitOptionReplacedRowHeld", Escritor::refresh_unidade, 620, false},
        CasoUnidadeDeTrabalho{"ApplyUserOptionSameRowCommitted", Escritor::aplicar_usuario, 611, true},
        CasoUnidadeDeTrabalho{"ApplyUserOptionReplacedRowCommitted", Escritor::aplicar_usuario, 700, true},
        CasoUnidadeDeTrabalho{"ApplyUserOptionReplacedRowHeld", Escritor::aplicar_usuario, 700, false},
        CasoUnidadeDeTrabalho{"ApplyUnitOptionReplacedRowCommitted", Escritor::aplicar_unidade, 620, true},
        CasoUnidadeDeTrabalho{"ApplyUnitOptionReplacedRowHeld", Escritor::aplicar_unidade, 620, false},
        CasoUnidadeDeTrabalho{"CustomerStoreCommitted", Escritor::cadastro_cliente, 1, true},
        CasoUnidadeDeTrabalho{"CustomerStoreHeld", Escritor::cadastro_cliente, 1, false}),
    [](const ::testing::TestParamInfo<CasoUnidadeDeTrabalho>& i) { return std::string(i.param.nome); });

// Two stations finishing the same order at once, round after round: the one
// that loses is told the order was changed at another station, also when it
// waited for the winner's store and met it as it was committed. An order of
// many items makes that store long enough for the other to wait on it.
TEST_F(VariasEstacoes, TheStationThatLosesAFinishRaceIsToldTheOrderWasChangedElsewhere) {
    estacao_local("Conferencia", 9);
    semeia();
    duas_estacoes();
    constexpr int RODADAS = 8;
    constexpr int ITENS = 40;
    for (int rodada = 0; rodada < RODADAS; ++rodada) {
        SCOPED_TRACE(rodada);
        sementes::pedido p;
        const int id = sementes::pedven(p);
        for (int i = 0; i < ITENS; ++i)
            sementes::pedven_item(id, {.id_prodserv = 1 + i % 3, .qt = 1 + i % 4, .vl_unitario = 100 + i});
        ASSERT_EQ(a.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
        ASSERT_EQ(b.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");
        a.envia("finaliza");
        b.envia("finaliza");
        const QString ra = a.resposta();
        const QString rb = b.resposta();
        const bool a_ganhou = ra.startsWith("OK ");
        ASSERT_NE(a_ganhou, rb.startsWith("OK ")) << ra.toStdString() << " / " << rb.toStdString();
        const QString perdeu = a_ganhou ? rb : ra;
        EXPECT_TRUE(perdeu.startsWith("ERRO ")) << perdeu.toStdString();
        EXPECT_TRUE(perdeu.contains(QString::fromUtf8(MSG_VENDA_ALTERADA))) << perdeu.toStdString();
        EXPECT_FALSE(perdeu.contains(QString::fromUtf8(MSG_REGISTRO_EM_USO))) << perdeu.toStdString();
        ASSERT_EQ((a_ganhou ? b : a).pede("fecha").toStdString(), "OK");
        const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
        EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 1 AND OP_STATUS_ATEND = 3"), 1);
        EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), 1);
        EXPECT_EQ(conta("PEDVEN_PRODSERV", onde), ITENS);
    }
}

namespace {

// Another station's store of the order `id`: it takes the row, and commits
// once `comecou` is set and `ms` more have passed (this station by then
// waiting for the row). `segura` is set when the row is taken.
std::thread outra_estacao_grava_durante_espera(const QString& banco, int id, std::atomic<bool>& segura,
                                               std::atomic<bool>& comecou, int ms) {
    return std::thread([banco, id, &segura, &comecou, ms] {
        OutraEstacaoSegura o(banco, id,
                             "UPDATE PEDVEN SET DS_OBSERVACOES = 'na outra estacao', DT_UPDATE = "
                             "DATEADD(1 SECOND TO CURRENT_TIMESTAMP), OP_CHANGED_L = 1 WHERE ID_PEDVEN_L = :ID");
        segura = true;
        if (!espera([&] { return comecou.load(); })) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        o.confirma();
    });
}

}  // namespace

// The order open at a station while another station stores it: the command
// waits for that store and, once it is committed, the clerk is told the first
// time that the order was changed at another station; nothing of the command
// is written.
class MudancaDuranteEspera : public VariasEstacoes, public ::testing::WithParamInterface<AcaoNomeada> {};

TEST_P(MudancaDuranteEspera, TheClerkIsToldTheOrderWasChangedElsewhereTheFirstTime) {
    estacao_local("Conferencia", 9);
    semeia();
    const int id = pedido_de_um_item();
    ASSERT_EQ(a.inicia(escreve_ini("Caixa1", 3)), "PRONTA");
    ASSERT_EQ(a.pede(QString("abre %1").arg(id)).toStdString(), "OK aberta");

    std::atomic<bool> segura{false}, comecou{false};
    std::thread outra = outra_estacao_grava_durante_espera(banco_, id, segura, comecou, 1500);
    ASSERT_TRUE(espera([&] { return segura.load(); }));
    QElapsedTimer t;
    t.start();
    a.envia(GetParam().acao);
    comecou = true;
    const QString r = a.resposta();
    const qint64 ms = t.elapsed();
    outra.join();

    EXPECT_TRUE(r.startsWith("ERRO ")) << r.toStdString();
    EXPECT_TRUE(r.contains(QString::fromUtf8(MSG_VENDA_ALTERADA))) << r.toStdString();
    EXPECT_FALSE(r.contains(QString::fromUtf8(MSG_REGISTRO_EM_USO))) << r.toStdString();
    // It waited for the other station's store, not for the whole lock wait.
    EXPECT_GE(ms, 1000) << ms;
    EXPECT_EQ(a.pede("fecha").toStdString(), "OK");
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS = 1 AND OP_STATUS_ATEND = 1 AND DS_OBSERVACOES = 'na outra estacao'"),
              1);
    EXPECT_EQ(conta("PEDVEN_PRODSERV", onde), 1);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), 0);
    EXPECT_EQ(conta("PEDVEN_CANCEL", onde), 0);
}

INSTANTIATE_TEST_SUITE_P(VariasEstacoes, MudancaDuranteEspera,
                         ::testing::Values(AcaoNomeada{"Store", "grava"}, AcaoNomeada{"Finish", "finaliza"},
                                           AcaoNomeada{"Cancel", "cancela Cliente desistiu"}),
                         nome_da_acao);

// The finish's own write (after the order was stored and paid) meeting a
// store another station commits while it waits: the clerk is told the order
// was changed elsewhere, and no receipt stays.
TEST_F(VariasEstacoes, AFinishMeetingAStoreAnotherStationCommitsWhileItWaitsIsToldTheOrderWasChanged) {
    estacao_local("Caixa1", 3);
    semeia();
    const int id = pedido_de_um_item();
    sementes::executa("UPDATE PEDVEN SET DT_UPDATE = CURRENT_TIMESTAMP WHERE ID_PEDVEN_L = ?", {id});
    const versao_pedven lido = versao(id);

    std::atomic<bool> segura{false}, comecou{false};
    std::thread outra = outra_estacao_grava_durante_espera(banco_, id, segura, comecou, 1500);
    ASSERT_TRUE(espera([&] { return segura.load(); }));
    QString erro;
    QElapsedTimer t;
    t.start();
    comecou = true;
    try {
        grava_finalizacao(id, {{1, "Dinheiro", 400}}, 0, lido);
        ADD_FAILURE() << "finished over the other station's store";
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    const qint64 ms = t.elapsed();
    outra.join();
    EXPECT_EQ(erro, QString::fromUtf8(MSG_VENDA_ALTERADA));
    // It waited for the other station's store, not for the whole lock wait.
    EXPECT_GE(ms, 1000) << ms;
    const QString onde = QString("ID_PEDVEN_L = %1").arg(id);
    EXPECT_EQ(conta("PEDVEN_RECEBTO", onde), 0);
    EXPECT_EQ(conta("PEDVEN", onde + " AND OP_STATUS_ATEND = 1 AND DS_OBSERVACOES = 'na outra estacao'"), 1);
}

namespace {

QString ultimo_erro() {
    QString r;
    for (const auto& m : mensagens::registros())
        if (m.tipo == mensagens::Tipo::Erro) r = m.texto;
    return r;
}

// A sign-in the server did not let through: the clerk was told `frase`, then
// the database's own words, and the station is still at the sign-in.
void confere_entrada_recusada(const char* frase_utf8) {
    const QString erro = ultimo_erro();
    const QString frase = QString::fromUtf8(frase_utf8);
    EXPECT_TRUE(erro.startsWith(frase + " ")) << erro.toStdString();
    EXPECT_GT(erro.size(), frase.size() + 1) << erro.toStdString();
    EXPECT_EQ(estado_app, 1);
    EXPECT_FALSE(dm->conectado());
}

}  // namespace

TEST_F(VariasEstacoes, AServerThatTakesTheConnectionAndNeverAnswersGetsTheClerkItsMessageWithinSeconds) {
    estacao_local("Caixa1", 3);
    semeia();
    digita_credenciais();
    // The server stops answering before the clerk presses Enter.
    OuvinteLoopback mudo(OuvinteLoopback::Modo::cala);
    ASSERT_GT(mudo.porta(), 0);
    dm->configura_conexao(QStringLiteral("127.0.0.1/%1").arg(mudo.porta()), banco_, servidor_firebird().senha);
    mensagens::limpa_registros();
    QElapsedTimer t;
    t.start();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    const qint64 ms = t.elapsed();

    EXPECT_LT(ms, 15000);
    confere_entrada_recusada(MSG_SERVIDOR_NAO_RESPONDE);

    // The server answers again: the same screen signs in.
    dm->configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
    janela->ed_DS_SENHA->setFocus();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    EXPECT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
}

namespace {

// Should a station wait for a server past the bound the program promises,
// the watchdog makes the listener stop listening, so that the attempt is
// refused at its next try and the test ends with a failure instead of
// waiting the system's minutes.
class Vigia {
public:
    Vigia(OuvinteLoopback& ouvinte, std::chrono::milliseconds prazo)
        : Vigia([&ouvinte] { ouvinte.para_de_ouvir(); }, prazo) {}
    Vigia(std::function<void()> ao_disparar, std::chrono::milliseconds prazo)
        : t_([this, ao_disparar, prazo] {
              std::unique_lock<std::mutex> l(m_);
              if (cv_.wait_for(l, prazo, [this] { return fim_; })) return;
              disparou_ = true;
              ao_disparar();
          }) {}
    ~Vigia() { para(); }
    // Stops watching; whether the bound had passed by then.
    bool para() {
        {
            std::lock_guard<std::mutex> l(m_);
            fim_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
        return disparou_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool fim_ = false;
    std::atomic<bool> disparou_{false};
    std::thread t_;
};

// What a station does when its server never takes the connection: the
// start-up test of the connection, or the sign-in; with the server's queue
// full, or with room for one connection, which the station's own check of
// the address takes, so that only the client library's connect after it is
// dropped. Or when the server takes it and answers, then falls silent with
// the connection open (its engine hung on a stalled disk, its machine or
// cable gone right after answering): the real server behind a relay that
// passes its first answer or two and then nothing.
struct CasoNuncaAceita {
    const char* nome;
    bool na_partida;
    OuvinteLoopback::Modo servidor;
    // Not negative: the relay in front of the real server instead, passing
    // this many of its answers.
    int respostas = -1;
};
void PrintTo(const CasoNuncaAceita& c, std::ostream* os) { *os << c.nome; }

// The port of a "host/port" HostDB.
int porta_do_host(const QString& host) { return host.section(u'/', 1).toInt(); }

}  // namespace

class ServidorQueNuncaAceita : public VariasEstacoes, public ::testing::WithParamInterface<CasoNuncaAceita> {};

TEST_P(ServidorQueNuncaAceita, TheStationGivesUpWithinTheBoundAndSaysWhatHappenedToTheServer) {
    const bool por_repasse = GetParam().respostas >= 0;
    std::optional<OuvinteLoopback> lotado;
    std::optional<RepassadorTcp> mudo;
    QString host;
    if (por_repasse) {
        mudo.emplace("127.0.0.1", porta_do_host(servidor_firebird().host));
        ASSERT_EQ(mudo->erro(), "");
        mudo->limita_respostas(GetParam().respostas);
        host = QStringLiteral("127.0.0.1/%1").arg(mudo->porta());
    } else {
        lotado.emplace(GetParam().servidor);
        ASSERT_GT(lotado->porta(), 0);
        host = QStringLiteral("127.0.0.1/%1").arg(lotado->porta());
    }
    // Should the station wait past the bound, the listener stops listening
    // (refused at the next try), or the relay ends its connections.
    const auto desfaz = [&] {
        if (mudo) mudo->corta();
        else lotado->para_de_ouvir();
    };
    const auto prazo_vigia = std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO);
    // Every kind of server out of reach is given up within the bound for
    // taking the connection. The relay takes it at once, so only the bound
    // for the server's answers runs.
    const qint64 limite_ms = (por_repasse ? SEGUNDOS_ESPERA_CONEXAO : SEGUNDOS_ESPERA_ACEITE) * 1000 + 1500;
    QElapsedTimer relogio;
    if (GetParam().na_partida) {
        // The settings name the server that does not answer.
        ini_local_ = escreve_ini("Caixa1", 3);
        define_caminho_ini(ini_local_);
        grava_ini("Database", "HostDB", host);
        mensagens::limpa_registros();
        estado_app = 0;
        dm = new Tdm();
        bool aberto = true;
        {
            Vigia vigia(desfaz, prazo_vigia);
            relogio.start();
            aberto = dm->DataModuleCreate();
            EXPECT_FALSE(vigia.para()) << "the start-up test waited past the bound";
        }
        EXPECT_LT(relogio.elapsed(), limite_ms);
        EXPECT_FALSE(aberto);
        EXPECT_EQ(mensagens::textos(), QStringList{QString::fromUtf8(MSG_SEM_BASE)});
        EXPECT_EQ(estado_app, 1);
        EXPECT_FALSE(dm->conectado());
        if (!por_repasse) return;
        EXPECT_GT(mudo->respostas_retidas(), 0);
        // The server answers again: the next start-up opens through it.
        mudo->limita_respostas(-1);
        delete dm;
        dm = new Tdm();
        mensagens::limpa_registros();
        EXPECT_TRUE(dm->DataModuleCreate()) << mensagens::textos().join(u'|').toStdString();
        return;
    }
    estacao_local("Caixa1", 3);
    semeia();
    digita_credenciais();
    // The server goes out of reach, or silent, before the clerk presses Enter.
    dm->configura_conexao(host, banco_, servidor_firebird().senha);
    mensagens::limpa_registros();
    {
        Vigia vigia(desfaz, prazo_vigia);
        relogio.start();
        tecla(janela->ed_DS_SENHA, Qt::Key_Return);
        EXPECT_FALSE(vigia.para()) << "the sign-in waited past the bound";
    }
    EXPECT_LT(relogio.elapsed(), limite_ms);
    if (por_repasse) {
        confere_entrada_recusada(MSG_SERVIDOR_NAO_RESPONDE);
        EXPECT_GT(mudo->respostas_retidas(), 0);
        // The server answers again: the same screen signs in through it.
        mudo->limita_respostas(-1);
    } else {
        confere_entrada_recusada(MSG_SERVIDOR_INACESSIVEL);
        // Back in reach: the same screen signs in.
        dm->configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
    }
    janela->ed_DS_SENHA->setFocus();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    EXPECT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    VariasEstacoes, ServidorQueNuncaAceita,
    ::testing::Values(CasoNuncaAceita{"QueueFullAtStartUp", true, OuvinteLoopback::Modo::lotado},
                      CasoNuncaAceita{"QueueFullAtSignIn", false, OuvinteLoopback::Modo::lotado},
                      CasoNuncaAceita{"RoomForOneAtStartUp", true, OuvinteLoopback::Modo::uma_vaga},
                      CasoNuncaAceita{"RoomForOneAtSignIn", false, OuvinteLoopback::Modo::uma_vaga},
                      CasoNuncaAceita{"SilentAfterItsFirstAnswerAtStartUp", true, OuvinteLoopback::Modo::cala, 1},
                      CasoNuncaAceita{"SilentAfterItsFirstAnswerAtSignIn", false, OuvinteLoopback::Modo::cala, 1},
                      CasoNuncaAceita{"SilentAfterItsSecondAnswerAtStartUp", true, OuvinteLoopback::Modo::cala, 2},
                      CasoNuncaAceita{"SilentAfterItsSecondAnswerAtSignIn", false, OuvinteLoopback::Modo::cala, 2},
                      CasoNuncaAceita{"SilentAfterItsThirdAnswerAtStartUp", true, OuvinteLoopback::Modo::cala, 3},
                      CasoNuncaAceita{"SilentAfterItsThirdAnswerAtSignIn", false, OuvinteLoopback::Modo::cala, 3}),
    [](const ::testing::TestParamInfo<CasoNuncaAceita>& i) { return std::string(i.param.nome); });

// The bound is the attach's alone: once attached, the connection is as the
// client library made it, and a statement whose answer comes later than the
// bound (a long statement, a server busy for a while) still gets it.
TEST_F(VariasEstacoes, AnAttachedConnectionWaitsForTheServersAnswerPastTheAttachsBound) {
    estacao_local("Caixa1", 3);
    RepassadorTcp lento("127.0.0.1", porta_do_host(servidor_firebird().host));
    ASSERT_EQ(lento.erro(), "");
    dm->configura_conexao(QStringLiteral("127.0.0.1/%1").arg(lento.porta()), banco_, servidor_firebird().senha);
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_NO_THROW(dm->conectaire());
    // The server holds its answers from now until well past the bound that
    // ran from the attach.
    lento.limita_respostas(0);
    const qint64 espera_ms = SEGUNDOS_ESPERA_CONEXAO * 1000 + 2000;
    Vigia solta([&lento] { lento.limita_respostas(-1); },
                std::chrono::milliseconds(espera_ms - relogio.elapsed()));
    {
        QSqlQuery q(dm->Conn());
        const auto le = [&q](int n) {
            if (!q.exec(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(n)) || !q.next()) return -1;
            return q.value(0).toInt();
        };
        EXPECT_EQ(le(4217), 4217) << q.lastError().text().toStdString();
        EXPECT_GE(relogio.elapsed(), espera_ms - 100);
        EXPECT_TRUE(solta.para()) << "the answer came without waiting";
        EXPECT_GT(lento.respostas_retidas(), 0);
        // And the connection goes on as before.
        EXPECT_TRUE(dm->conectado());
        EXPECT_EQ(le(4218), 4218) << q.lastError().text().toStdString();
    }
    dm->desconectaire();
}

// The server is named by a host name: the name server never answers (down,
// or its answers dropped on the way), or the name is one letter long, with
// no port, and the server never takes the connection. tests/rede_propria.sh
// runs this test in a network of its own, with /etc/resolv.conf naming
// ZIRMO_DNS_MUDO, a loopback address whose port 53 the test holds without
// ever answering, and /etc/hosts naming "z" as the next address, where the
// test holds the server's usual port without ever taking a connection.
TEST_F(VariasEstacoes, AServerNamedByAHostIsGivenUpWithinTheBound) {
    const QString dns = qEnvironmentVariable("ZIRMO_DNS_MUDO");
    if (dns.isEmpty()) GTEST_SKIP() << "needs a name server of its own: run through tests/rede_propria.sh, as root";
    const auto endereco = [](const QString& ip, int porta) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        ::inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
        return a;
    };
    const int mudo = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mudo, 0);
    sockaddr_in a = endereco(dns, 53);
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    // "z": a queue of one, filled by a connection of its own and never
    // accepted, so the system drops every further attempt.
    const QString ip_z = dns.section('.', 0, 2) + "." + QString::number(dns.section('.', 3).toInt() + 1);
    const int lotado = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int propria = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    a = endereco(ip_z, 3050);
    ASSERT_EQ(::bind(lotado, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(lotado, 0), 0);
    ASSERT_EQ(::connect(propria, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    estacao_local("Caixa1", 3);
    semeia();
    const struct {
        const char* nome;
        QString host;
    } casos[] = {
        {"a one-letter host that never takes the connection", QStringLiteral("z")},
        {"a name server that never answers", QStringLiteral("servidor-da-loja.zirmo.example/%1").arg(porta_fechada())},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Typed while the server is in reach (the e-mail completion reads
        // the database on each key); it goes out of reach before Enter.
        dm->configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
        digita_credenciais();
        dm->configura_conexao(c.host, banco_, servidor_firebird().senha);
        mensagens::limpa_registros();
        QElapsedTimer relogio;
        relogio.start();
        {
            // Past the bound the port refuses, so a wait the station does
            // not bound ends all the same.
            Vigia vigia([lotado] { ::shutdown(lotado, SHUT_RDWR); },
                        std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO));
            tecla(janela->ed_DS_SENHA, Qt::Key_Return);
            EXPECT_FALSE(vigia.para()) << "the sign-in waited past the bound";
        }
        // A look-up that no watchdog can end.
        EXPECT_LE(relogio.elapsed(), (SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO) * 1000)
            << "the sign-in waited past the bound";
        confere_entrada_recusada(MSG_SERVIDOR_INACESSIVEL);
    }
    ::close(propria);
    ::close(lotado);
    ::close(mudo);
}

// The server is named by a host name of two addresses, the first of which
// drops every attempt: "::1", where the server does not listen and a filter
// drops what comes (here a queue the test fills and never takes), then
// 127.0.0.1, where the server listens. tests/rede_propria.sh gives the name
// ZIRMO_HOST_DOIS_ENDERECOS in a network of the test's own.
TEST_F(VariasEstacoes, ANameWhoseFirstAddressDropsTheAttemptReachesTheServerAtTheNextAndStaysThere) {
    const QString nome = qEnvironmentVariable("ZIRMO_HOST_DOIS_ENDERECOS");
    if (nome.isEmpty()) GTEST_SKIP() << "needs a name of two addresses: run through tests/rede_propria.sh, as root";
    ASSERT_TRUE(servidor_firebird().proprio);
    const int porta = servidor_firebird().host.section('/', 1).toInt();
    ASSERT_GT(porta, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(porta));
    a.sin6_addr = in6addr_loopback;
    const int lotado = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int propria = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(lotado, 0);
    if (::bind(lotado, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        const int erro = errno;
        ::close(lotado);
        ::close(propria);
        GTEST_SKIP() << "no IPv6 loopback here: " << std::strerror(erro);
    }
    ASSERT_EQ(::listen(lotado, 0), 0);
    ASSERT_EQ(::connect(propria, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const long long descartadas = tentativas_descartadas();
    ASSERT_GE(descartadas, 0);

    // The start-up test of the connection, on the settings as installed.
    ini_local_ = escreve_ini("Caixa1", 3);
    define_caminho_ini(ini_local_);
    grava_ini("Database", "HostDB", QStringLiteral("%1/%2").arg(nome).arg(porta));
    estado_app = 0;
    mensagens::limpa_registros();
    dm = new Tdm();
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(dm->DataModuleCreate()) << mensagens::textos().join('|').toStdString();
    const qint64 ms_partida = relogio.elapsed();
    const long long descartadas_partida = tentativas_descartadas();
    // The name's first address was tried, and its attempt dropped.
    EXPECT_GT(descartadas_partida, descartadas);
    ASSERT_LT(ms_partida, SEGUNDOS_ESPERA_ACEITE * 1000 / 2) << "the start-up waited out the address that drops";

    // Every later attach (the seed, each key of the e-mail's completion,
    // the sign-in) goes straight to the address that answered.
    semeia();
    relogio.restart();
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    EXPECT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    EXPECT_LT(relogio.elapsed(), SEGUNDOS_ESPERA_ACEITE * 1000) << "the sign-in waited on the address that drops";
    EXPECT_EQ(tentativas_descartadas(), descartadas_partida) << "a later attach tried the address that drops again";
    ::close(propria);
    ::close(lotado);
}

// The shop moves its database to a new machine: the server's name, at
// 127.0.0.2 (the old machine), is pointed at 127.0.0.3 (the new one) while
// the old machine stays on; later the name is found no more, and the name
// server never answers for it. Both machines stand in front of the test's
// server, so each tells which attaches went through it.
// tests/rede_propria.sh gives the test a hosts file of its own to rewrite
// (ZIRMO_ARQUIVO_HOSTS) and a name server of its own (ZIRMO_DNS_MUDO).
TEST_F(VariasEstacoes, AServerWhoseNameMovesIsFollowedAtTheNextAttachAndANameNoLongerFoundIsNotReached) {
    const QString hosts = qEnvironmentVariable("ZIRMO_ARQUIVO_HOSTS");
    const QString dns = qEnvironmentVariable("ZIRMO_DNS_MUDO");
    if (hosts.isEmpty() || dns.isEmpty())
        GTEST_SKIP() << "needs a hosts file and a name server of its own: run through tests/rede_propria.sh, as root";
    ASSERT_TRUE(servidor_firebird().proprio);
    const int porta = servidor_firebird().host.section('/', 1).toInt();
    ASSERT_GT(porta, 0);
    QFile arquivo(hosts);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray original = arquivo.readAll();
    arquivo.close();
    // In place: the network's /etc/hosts is this very file.
    const auto aponta = [&](const char* ip) {
        QFile f(hosts);
        const bool aberto = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        EXPECT_TRUE(aberto) << f.errorString().toStdString();
        f.write(original);
        if (ip) f.write(QByteArray(ip) + " servidor-que-muda\n");
    };
    // However the test ends, the file is left as it was found.
    struct Volta {
        std::function<void()> f;
        ~Volta() { f(); }
    } volta{[&aponta] { aponta(nullptr); }};
    const int mudo = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mudo, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    ::inet_pton(AF_INET, dns.toLatin1().constData(), &a.sin_addr);
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    RepassadorTcp antiga("127.0.0.2", porta, "127.0.0.1");
    RepassadorTcp nova("127.0.0.3", porta, "127.0.0.1");
    ASSERT_EQ(antiga.erro(), "");
    ASSERT_EQ(nova.erro(), "");

    aponta("127.0.0.2");
    dm = new Tdm();
    dm->configura_conexao(QStringLiteral("servidor-que-muda/%1").arg(porta), banco_, servidor_firebird().senha);
    // The address an attach went through, as the connection names it.
    const auto anexa = [] {
        dm->conectaire();
        const QString h = dm->Conn().hostName();
        dm->desconectaire();
        return h.toStdString();
    };
    const std::string na_antiga = QStringLiteral("127.0.0.2/%1").arg(porta).toStdString();
    const std::string na_nova = QStringLiteral("127.0.0.3/%1").arg(porta).toStdString();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(anexa(), na_antiga);
    EXPECT_EQ(antiga.conexoes_com_dados(), 2);

    aponta("127.0.0.3");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(anexa(), na_nova) << "attach " << i + 1 << " after the move";
    EXPECT_EQ(antiga.conexoes_com_dados(), 2) << "an attach after the move went to the old machine";
    EXPECT_EQ(nova.conexoes_com_dados(), 3);

    // The name is gone from the hosts file and its name server is mute: the
    // old address is not used on its own, and the attach is given up within
    // the bound.
    aponta(nullptr);
    QElapsedTimer relogio;
    relogio.start();
    std::string erro;
    try {
        dm->conectaire();
    } catch (const ErroBanco& e) {
        erro = e.what();
    }
    EXPECT_LT(relogio.elapsed(), SEGUNDOS_ESPERA_ACEITE * 1000 + 1500);
    EXPECT_EQ(erro.rfind(MSG_SERVIDOR_INACESSIVEL, 0), 0u) << erro;
    EXPECT_FALSE(dm->conectado());
    EXPECT_EQ(antiga.conexoes_com_dados() + nova.conexoes_com_dados(), 5);
    ::close(mudo);
}

// The shop's server hangs: its process stops, its port stays open and the
// system queues the connections that come, unanswered, until its small queue
// is full. Attach after attach, the station's check of the address may be
// taken while the client library's own connect after it is dropped, or both
// be taken and never answered, or neither be taken: every attach is given up
// within the bound. The queue's length is a setting of the network, so the
// test runs in a network of its own (tests/rede_propria.sh).
TEST_F(VariasEstacoes, AServerWhoseProcessHangsIsGivenUpWithinTheBoundAtEveryAttach) {
    if (qEnvironmentVariable("ZIRMO_DNS_MUDO").isEmpty())
        GTEST_SKIP() << "sets the network's queue length: run through tests/rede_propria.sh, as root";
    ASSERT_TRUE(servidor_firebird().proprio) << SEM_SERVIDOR_PROPRIO;
    const auto define_fila = [](const QByteArray& tamanho) {
        QFile fila("/proc/sys/net/core/somaxconn");
        if (!fila.open(QIODevice::ReadWrite)) return QByteArray();
        const QByteArray anterior = fila.readAll().trimmed();
        fila.seek(0);
        fila.write(tamanho + "\n");
        return anterior;
    };
    const QByteArray fila_anterior = define_fila("2");
    ASSERT_FALSE(fila_anterior.isEmpty()) << "the network's queue length cannot be set";
    // However the test ends, the tests after it in this process find the
    // server going on, with the network's own queue length.
    struct Volta {
        std::function<void()> f;
        ~Volta() { f(); }
    } volta{[&define_fila, fila_anterior] {
        suspende_servidor_firebird(false);
        define_fila(fila_anterior);
        para_servidor_firebird();
        inicia_servidor_firebird();
    }};
    // The server listens again, with the short queue.
    ASSERT_TRUE(para_servidor_firebird());
    ASSERT_TRUE(inicia_servidor_firebird());
    dm = new Tdm();
    dm->configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
    dm->conectaire();
    dm->desconectaire();

    ASSERT_TRUE(suspende_servidor_firebird(true));
    const qint64 limite_ms = (SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO) * 1000;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("attach " + std::to_string(i) + " while the server hangs");
        QElapsedTimer relogio;
        relogio.start();
        std::string erro;
        {
            // Past the bound the server goes on, so a wait the station does
            // not bound ends all the same.
            Vigia vigia([] { suspende_servidor_firebird(false); },
                        std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO));
            try {
                dm->conectaire();
            } catch (const ErroBanco& e) {
                erro = e.what();
            }
            EXPECT_FALSE(vigia.para()) << "the attach waited past the bound";
        }
        EXPECT_LT(relogio.elapsed(), limite_ms);
        EXPECT_FALSE(erro.empty());
        EXPECT_FALSE(frase_falha_servidor(QString::fromStdString(erro)).isEmpty()) << erro;
        if (erro.empty()) dm->desconectaire();
        ASSERT_TRUE(suspende_servidor_firebird(true));
    }
    // The server goes on: the next attach works.
    ASSERT_TRUE(suspende_servidor_firebird(false));
    EXPECT_NO_THROW(dm->conectaire());
    dm->desconectaire();
}

TEST_F(VariasEstacoes, AServerLostOrOutOfReachIsNamedInPortugueseBeforeTheEnginesWords) {
    estacao_local("Caixa1", 3);
    semeia();
    const auto le_pedidos = [] {
        dm->MySQL1.Close();
        dm->MySQL1.SQL("SELECT COUNT(*) AS N FROM PEDVEN");
        dm->MySQL1.Open();
        dm->MySQL1.Close();
    };
    struct Caso {
        const char* nome;
        std::function<void()> provoca;  // leaves the data module facing the failure
        const char* frase;
        bool para_o_servidor = false;   // stops the server, which the case then starts again
    };
    const Caso casos[] = {
        {"nobody listening on the server's port",
         [this] {
             dm->configura_conexao(QStringLiteral("127.0.0.1/%1").arg(porta_fechada()), banco_,
                                   servidor_firebird().senha);
         },
         MSG_SERVIDOR_INACESSIVEL},
        {"the connection shut down at the server",
         [this] {
             dm->conectaire();
             dm->MySQL2.SQL("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
             dm->MySQL2.Open();
             const int minha = dm->MySQL2.campo_int("ID");
             dm->MySQL2.Close();
             Tdm outra;
             outra.configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
             outra.MySQL1.SQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
             outra.MySQL1.bind_int("ID", minha);
             outra.MySQL1.ExecSQL();
             outra.MySQL1.Close();
             outra.desconectaire();
         },
         MSG_CONEXAO_PERDIDA},
        {"the server gone while connected",
         [] {
             dm->conectaire();
             ASSERT_TRUE(para_servidor_firebird());
         },
         MSG_CONEXAO_PERDIDA, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.para_o_servidor && !servidor_firebird().proprio) GTEST_SKIP() << c.nome << ": " << SEM_SERVIDOR_PROPRIO;
        c.provoca();
        QString erro;
        try {
            le_pedidos();
            ADD_FAILURE() << "the statement ran";
        } catch (const ErroBanco& e) {
            erro = QString::fromUtf8(e.what());
        }
        const QString frase = QString::fromUtf8(c.frase);
        EXPECT_TRUE(erro.startsWith(frase + " ")) << erro.toStdString();
        EXPECT_GT(erro.size(), frase.size() + 1) << erro.toStdString();
        // Back to the server as it was.
        try { dm->desconectaire(); } catch (...) {}
        if (c.para_o_servidor) { ASSERT_TRUE(inicia_servidor_firebird()); }
        dm->configura_conexao(servidor_firebird().host, banco_, servidor_firebird().senha);
    }
    EXPECT_NO_THROW(le_pedidos());
    dm->desconectaire();
}

TEST_F(VariasEstacoes, F5OffLineShowsTheSalesAnotherStationStoredOnTheBoardAndInTheGrid) {
    // No web service: the synchronisation cannot start.
    VariavelAmbiente off_line("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
    estacao_local("Caixa2", 4);
    semeia();
    digita_credenciais();
    tecla(janela->ed_DS_SENHA, Qt::Key_Return);
    ASSERT_EQ(estado_app, 2) << janela->lbl_msg->text().toStdString();
    ASSERT_TRUE(ar_blocos_ent.empty());
    ASSERT_EQ(janela->sg1->rowCount(), 0);

    // The other station sells after this one signed in: one left pending,
    // one finished, one cancelled.
    ASSERT_EQ(a.inicia(escreve_ini("Caixa1", 3)), "PRONTA");
    const std::map<int, int> de_a = vendas(a.pede("vende 3 ciclo"));
    ASSERT_EQ(de_a.size(), 3u);
    int pendente = 0;
    std::set<int> fechadas;
    for (const auto& [id, estado] : de_a)
        if (estado == 1) pendente = id; else fechadas.insert(id);
    ASSERT_GT(pendente, 0);
    ASSERT_EQ(fechadas.size(), 2u);
    EXPECT_TRUE(ar_blocos_ent.empty());

    QWidget* foco = QApplication::focusWidget();
    tecla(foco ? foco : janela.get(), Qt::Key_F5);

    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8("HOUVE FALHA NA ATUALIZAÇÃO"));
    ASSERT_EQ(ar_blocos_ent.size(), 1u);
    EXPECT_EQ(ar_blocos_ent[0].id_pedven, pendente);
    auto* rotulo = janela->findChild<QLabel*>("lb_cli_ent_0");
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(rotulo->isVisibleTo(janela.get()));
    EXPECT_TRUE(ar_blocos_ret.empty());
    std::set<int> na_grade;
    for (int r = 0; r < janela->sg1->rowCount(); ++r)
        na_grade.insert(janela->linhas_sg1[static_cast<size_t>(r)].id_pedven);
    EXPECT_EQ(na_grade, fechadas);
}
