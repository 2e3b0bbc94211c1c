// The sales board rebuild and one page of the last-sales grid on a database
// holding 500 pending and 100,000 finished orders. Each row reports the
// window's whole operation as its time and, as the counter sql_ms, the time
// of the bare SQL statements it runs (connection opened and closed the same
// way), measured in the same iteration on the same database.
//
// Run: build/bench/zirmo_bench_quadros [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "semeadura.h"
#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"

namespace {

// The rebuild check expects the delivery board to hold exactly this many blocks and the pickup
// board PENDENTES_RETIRADA, 500 in all.
constexpr int PENDENTES_ENTREGA = 300;
constexpr int PENDENTES_RETIRADA = 200;
// Also sets the grid's page arguments: 100000 / 20 = 5000 and 100000 / 10 = 10000; at ten rows a
// page, page 10000 makes the bare statement skip 99990 rows.
constexpr int FINALIZADOS = 100000;

// Global so the temporary folder, and the database file in it, last until the process ends.
std::unique_ptr<QTemporaryDir> pasta;
TfMMenu* janela = nullptr;

// Customers, then every order with one or two items, each group in one
// EXECUTE BLOCK inside one transaction.
void semeia() {
    // All three blocks run in one transaction, committed before the connection closes, so each
    // benchmark starts with the connection closed.
    dm->conectaire();
    dm->inicia_transacao();
    executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 200) DO BEGIN "
            "INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF) VALUES (:I, 'Cliente ' || :I || ' da Silva', "
            "IIF(MOD(:I, 3) = 0, 'Apelido ' || :I, NULL)); I = I + 1; END END");
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 1, IIF(:I < %2, 0, 1), DATEADD(:I MINUTE TO TIMESTAMP '2024-03-15 08:00:00'), 1, "
                "MOD(:I, 2), 1) RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 2, 5.25, 10.50, 0, 10.50); I = I + 1; END END")
                .arg(PENDENTES_ENTREGA + PENDENTES_RETIRADA)
                .arg(PENDENTES_ENTREGA));
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, DT_FINALIZACAO, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 1, MOD(:I, 2), DATEADD(:I MINUTE TO TIMESTAMP '2023-01-01 08:00:00'), "
                "IIF(MOD(:I, 17) = 0, 0, 1), 3, DATEADD(:I * 60 + 30 SECOND TO TIMESTAMP '2023-01-01 08:00:00'), "
                "IIF(:I > %1 - 50, 1, 0)) RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 1, 7.90, 7.90, 0, 7.90); "
                "IF (MOD(:I, 3) = 0) THEN INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, "
                "VL_DESCONTO, VL_TOTAL_FINAL) VALUES (:ID, 2, 3, 2.00, 6.00, 0.50, 5.50); I = I + 1; END END")
                .arg(FINALIZADOS));
    dm->confirma_transacao();
    dm->desconectaire();
}

// The statement run as the window runs it: connection opened, every row
// read, connection closed.
double sql_ms(const QString& texto, const QVariantMap& parametros) {
    // The clock starts before the connection opens so that opening and closing are part of the
    // measured time.
    const auto t0 = std::chrono::steady_clock::now();
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        q.setForwardOnly(true);
        q.prepare(texto);
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) q.bindValue(":" + it.key(), it.value());
        // A statement that fails ends the run, since its time would mean nothing.
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", q.lastError().text().toLocal8Bit().constData());
            std::exit(1);
        }
        const int n = q.record().count();
        // Every column of every row is fetched so that the statement's whole result is read.
        while (q.next())
            for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(q.value(c));
    }
    dm->desconectaire();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void relata(benchmark::State& st, double soma_sql_ms) {
    // soma holds the SQL time of all iterations; dividing by their count gives the mean per
    // iteration.
    st.counters["sql_ms"] = benchmark::Counter(soma_sql_ms / static_cast<double>(st.iterations()));
}

void BM_Quadros_Reconstrucao(benchmark::State& st) {
    double soma = 0;
    for (auto _ : st) {
        // The bare SQL runs with the timer paused, so only the window's work counts in the row's
        // time, while both figures come from the same iteration.
        st.PauseTiming();
        soma += sql_ms(sql_quadro(0), {}) + sql_ms(sql_quadro(1), {});
        st.ResumeTiming();
        janela->refresha_pend_ent();
        janela->refresha_pend_ret();
        // What the rebuild leaves for the event loop belongs to its cost.
        QApplication::processEvents();
    }
    // Checked once after the loop, on what the last rebuild left.
    if (ar_blocos_ent.size() != PENDENTES_ENTREGA || ar_blocos_ret.size() != PENDENTES_RETIRADA)
        st.SkipWithError("the boards do not hold every pending order");
    relata(st, soma);
    // 500 when both boards are complete.
    st.counters["quadros"] = static_cast<double>(ar_blocos_ent.size() + ar_blocos_ret.size());
}

void BM_Grade_Pagina(benchmark::State& st) {
    // Pages count from 1: page 1 binds SKIPAR 0, page 5000 binds 49990.
    const int pagina = static_cast<int>(st.range(0));
    double soma = 0;
    for (auto _ : st) {
        st.PauseTiming();
        soma += sql_ms(sql_grid(), {{"REGS", 10}, {"SKIPAR", (pagina - 1) * 10}});
        st.ResumeTiming();
        janela->load_sg1(0, 0, pagina, false);
        QApplication::processEvents();
    }
    // The page number the window keeps must match the requested page after the last load.
    if (janela->pagina_atual != pagina) st.SkipWithError("page not loaded");
    relata(st, soma);
}

}  // namespace

BENCHMARK(BM_Quadros_Reconstrucao)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Grade_Pagina)->Arg(1)->Arg(FINALIZADOS / 20)->Arg(FINALIZADOS / 10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // An offscreen platform lets the window be built without a display; a platform set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    pasta = std::make_unique<QTemporaryDir>();
    const QString banco = pasta->filePath("bench.fdb");
    // Each run works on its own copy of the template database inside the temporary folder, beside
    // its own settings file.
    copia_banco_modelo(banco);
    define_caminho_ini(pasta->filePath("bench.ini"));
    mensagens::modo_teste(true);
    dm = new Tdm();
    dm->configura_conexao("", banco, "");
    estado_app = 1;

    // Seeding is timed and reported apart, outside any benchmark.
    const auto t0 = std::chrono::steady_clock::now();
    semeia();
    std::printf("seeded %d pending and %d finished orders in %.1f s\n", PENDENTES_ENTREGA + PENDENTES_RETIRADA,
                FINALIZADOS, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    janela = new TfMMenu();
    janela->resize(1280, 800);
    janela->sb1->resize(480, 600);
    janela->sb2->resize(480, 600);
    estado_app = 2;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window is destroyed before the data module, the reverse of their creation.
    delete janela;
    delete dm;
    return 0;
}
