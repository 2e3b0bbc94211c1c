// Stations on a Firebird server against the embedded engine, in one run:
// the sales board rebuild and last-sales grid pages on a database of 500
// pending and 100,000 finished orders, once opened by the embedded engine
// and once through a server on loopback; then the orders per second that
// one station stores alone and that two stations store at once on the same
// server database (each station a process of its own, storing through its
// order window as a clerk does).
//
// The server is the one ZIRMO_FB_HOST, ZIRMO_FB_SENHA and ZIRMO_FB_PASTA
// name, or else a private one started for the run (scripts/fbserver.sh).
// Run: build/bench/zirmo_bench_estacoes [orders per station, default 60]
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "banco_servidor.h"
#include "semeadura.h"
#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "support/sementes_vendas.h"
#include "support/servidor_firebird.h"

namespace {

constexpr int PENDENTES_ENTREGA = 300;
constexpr int PENDENTES_RETIRADA = 200;
constexpr int FINALIZADOS = 100000;

// The products, customer 1 and the user the stations sign in with, then
// 200 more customers and every order with its items, in one transaction.
void semeia() {
    sementes::venda_basica();
    sementes::usuario(10, "Ana", "ana@loja.com");
    sementes::executa("UPDATE USUARIO SET DS_SENHA = ? WHERE ID_USUARIO_UNIDADE = 10", {gera_hash_senha("Certa1")});
    dm->conectaire();
    dm->inicia_transacao();
    executa("EXECUTE BLOCK AS DECLARE I INTEGER = 101; BEGIN WHILE (I <= 300) DO BEGIN "
            "INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF, ID_CLIFOR_CLASS_TP) VALUES (:I, 'Cliente ' || :I || "
            "' Souza', IIF(MOD(:I, 3) = 0, 'Apelido ' || :I, NULL), 1); I = I + 1; END END");
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 101, IIF(:I < %2, 0, 1), DATEADD(:I MINUTE TO TIMESTAMP '2024-03-15 08:00:00'), 1, "
                "1, 1) RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 2, 5.25, 10.50, 0, 10.50); I = I + 1; END END")
                .arg(PENDENTES_ENTREGA + PENDENTES_RETIRADA)
                .arg(PENDENTES_ENTREGA));
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, DT_FINALIZACAO, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 101, MOD(:I, 2), DATEADD(:I MINUTE TO TIMESTAMP '2023-01-01 08:00:00'), "
                "IIF(MOD(:I, 17) = 0, 0, 1), 3, DATEADD(:I * 60 + 30 SECOND TO TIMESTAMP '2023-01-01 08:00:00'), 0) "
                "RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 1, 7.90, 7.90, 0, 7.90); I = I + 1; END END")
                .arg(FINALIZADOS));
    dm->confirma_transacao();
    dm->desconectaire();
}

// Median of `vezes` runs in milliseconds, after one run to warm the cache.
double mede(int vezes, const std::function<void()>& f) {
    f();
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer c;
        c.start();
        f();
        QApplication::processEvents();
        t.push_back(static_cast<double>(c.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

struct Tempos {
    double quadros = 0, grade_1 = 0, grade_funda = 0;
};

Tempos mede_janela(TfMMenu& janela) {
    Tempos r;
    r.quadros = mede(15, [&] {
        janela.refresha_pend_ent();
        janela.refresha_pend_ret();
    });
    if (ar_blocos_ent.size() != PENDENTES_ENTREGA || ar_blocos_ret.size() != PENDENTES_RETIRADA) {
        std::fprintf(stderr, "the boards do not hold every pending order\n");
        std::exit(1);
    }
    r.grade_1 = mede(30, [&] { janela.load_sg1(0, 0, 1, false); });
    r.grade_funda = mede(30, [&] { janela.load_sg1(0, 0, FINALIZADOS / 20, false); });
    return r;
}

// A station process (tests/estacao_teste.cpp) signed in on its settings file.
class Estacao {
public:
    explicit Estacao(const QString& ini) {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QStringLiteral(ZIRMO_ESTACAO), {ini, "ana@loja.com", "Certa1"});
        if (linha() != "PRONTA") {
            std::fprintf(stderr, "station did not start\n");
            std::exit(1);
        }
    }
    ~Estacao() {
        p_.write("sai\n");
        if (!p_.waitForFinished(10000)) p_.kill();
        p_.waitForFinished(5000);
    }
    void envia(const QString& c) {
        p_.write((c + "\n").toUtf8());
        p_.waitForBytesWritten(5000);
    }
    QString linha() {
        while (!p_.canReadLine())
            if (!p_.waitForReadyRead(600000)) return QString();
        return QString::fromUtf8(p_.readLine()).trimmed();
    }

private:
    QProcess p_;
};

QString ini_estacao(const QString& pasta, const QString& nome, int id, const ServidorFirebird& s, const QString& banco) {
    const QString ini = pasta + "/" + nome + ".ini";
    define_caminho_ini(ini);
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", QString::number(id));
    grava_ini("InfoDispositivo", "NM_ESTACAO", nome);
    grava_ini("Database", "HostDB", s.host);
    grava_ini("Database", "PathDB", banco);
    grava_ini("Database", "PassDB", s.senha);
    return ini;
}

// Seconds until every station answered its "vende" of `n` orders.
double vendas_simultaneas(std::vector<std::unique_ptr<Estacao>>& estacoes, int n) {
    QElapsedTimer c;
    c.start();
    for (auto& e : estacoes) e->envia(QStringLiteral("vende %1").arg(n));
    for (auto& e : estacoes) {
        const QString r = e->linha();
        if (!r.startsWith("OK ")) {
            std::fprintf(stderr, "station failed: %s\n", r.toLocal8Bit().constData());
            std::exit(1);
        }
    }
    return static_cast<double>(c.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int por_estacao = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    const ServidorFirebird& servidor = servidor_do_bench();
    QTemporaryDir pasta;
    define_caminho_ini(pasta.filePath("bench.ini"));
    mensagens::modo_teste(true);

    const QString embutido = pasta.filePath("bench.fdb");
    copia_banco_modelo(embutido);
    const QString remoto = cria_banco_no_servidor(servidor);

    dm = new Tdm();
    estado_app = 1;
    dm->configura_conexao("", embutido, "");
    semeia();
    dm->configura_conexao(servidor.host, remoto, servidor.senha);
    semeia();

    Tempos t_embutido, t_servidor;
    {
        TfMMenu janela;
        janela.resize(1280, 800);
        janela.sb1->resize(480, 600);
        janela.sb2->resize(480, 600);
        estado_app = 2;
        dm->configura_conexao("", embutido, "");
        t_embutido = mede_janela(janela);
        dm->configura_conexao(servidor.host, remoto, servidor.senha);
        t_servidor = mede_janela(janela);
    }
    std::printf("%d pending and %d finished orders; median ms          embedded   server (%s)\n",
                PENDENTES_ENTREGA + PENDENTES_RETIRADA, FINALIZADOS, servidor.host.toLocal8Bit().constData());
    std::printf("  board rebuild (both boards)                          %8.1f %8.1f\n", t_embutido.quadros,
                t_servidor.quadros);
    std::printf("  grid page 1                                          %8.1f %8.1f\n", t_embutido.grade_1,
                t_servidor.grade_1);
    std::printf("  grid page %-6d                                     %8.1f %8.1f\n", FINALIZADOS / 20,
                t_embutido.grade_funda, t_servidor.grade_funda);
    std::fflush(stdout);

    // Throughput: the same server database, stations storing new deliveries.
    std::vector<std::unique_ptr<Estacao>> uma, duas;
    uma.push_back(std::make_unique<Estacao>(ini_estacao(pasta.path(), "Caixa1", 3, servidor, remoto)));
    const double s1 = vendas_simultaneas(uma, por_estacao);
    uma.clear();
    duas.push_back(std::make_unique<Estacao>(ini_estacao(pasta.path(), "Caixa1", 3, servidor, remoto)));
    duas.push_back(std::make_unique<Estacao>(ini_estacao(pasta.path(), "Caixa2", 4, servidor, remoto)));
    const double s2 = vendas_simultaneas(duas, por_estacao);
    std::printf("orders stored through the order window on the server\n");
    std::printf("  one station alone:  %4d orders in %6.2f s = %6.1f orders/s\n", por_estacao, s1, por_estacao / s1);
    std::printf("  two stations at once: %4d orders in %6.2f s = %6.1f orders/s (%.1f per station)\n",
                2 * por_estacao, s2, 2 * por_estacao / s2, por_estacao / s2);
    delete dm;
    dm = nullptr;
    return 0;
}
