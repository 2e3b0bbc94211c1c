// Searches and pages at a shop's real size, each beside the bare SQL of the
// statement as first written (every customer's joined text built in a
// derived table; every finished order joined, summed and counted before the
// page is cut; the board statements):
//   - customer search with 20,000 and 100,000 customers, a text without and
//     one with a blank, and with 100,000 customers whose every name holds
//     the same word, two-word texts with that word (the rows compared with
//     the bare SQL's, customer by customer);
//   - last-sales grid page at the start and deep in the history, 100,000
//     and 1,000,000 finished orders;
//   - product word search over 10,000 products priced in two tables;
//   - board rebuild with 500 pending orders.
// The window's figure is the whole operation as the clerk starts it (the
// connection opened and closed as the window does), the median of several
// runs; the bare SQL runs with the same connection handling and reads every
// row, once for the slow statements. The window's processor time is shown
// too: on a machine busy with other work the elapsed times grow, the
// processor time much less. Databases are built first, each in one
// transaction of EXECUTE BLOCKs, and are not part of any figure.
//
// Run: build/bench/zirmo_bench_buscas [--rapido]  (--rapido leaves out the
// 1,000,000-order database)
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <functional>
#include <memory>
#include <vector>

#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "semeadura.h"
#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "support/janela_pedido.h"

namespace {

using relogio = std::chrono::steady_clock;

double ms_desde(relogio::time_point t0) {
    return std::chrono::duration<double, std::milli>(relogio::now() - t0).count();
}

// Customers as a delivery shop has them: one or two phones each, an e-mail
// for a third, notes for a fifth, a preferred name for a quarter; a few
// inactive ones and suppliers. Two classes with their price tables. Every
// name starts with `prefixo` (a shop that writes "Cliente" before each name
// has a word in nearly every customer).
void semeia_clientes(int n, const QString& prefixo = {}) {
    executa("INSERT INTO TABPRECO (ID_TABPRECO, NM_TABPRECO) VALUES (1, 'Balcao')");
    executa("INSERT INTO TABPRECO (ID_TABPRECO, NM_TABPRECO) VALUES (2, 'Atacado')");
    executa("INSERT INTO CLIFOR_CLASS_TP (ID_CLIFOR_CLASS_TP, ID_TABPRECO, NM_CLIFOR_CLASS_TP, OP_DEFAULT) VALUES (1, 1, 'Consumidor', 1)");
    executa("INSERT INTO CLIFOR_CLASS_TP (ID_CLIFOR_CLASS_TP, ID_TABPRECO, NM_CLIFOR_CLASS_TP, OP_DEFAULT) VALUES (2, 2, 'Revenda', 0)");
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE F INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF, ID_CLIFOR_CLASS_TP, OP_CLI, OP_STATUS, DS_OBSERVACOES) "
                "VALUES (:I, '%2' || DECODE(MOD(:I, 12), 0, 'Maria', 1, 'José', 2, 'Ana', 3, 'João', 4, 'Antônia', 5, 'Carlos', "
                "6, 'Francisca', 7, 'Paulo', 8, 'Luíza', 9, 'Pedro', 10, 'Márcia', 'Raimundo') || ' ' || "
                "DECODE(MOD(:I / 12, 9), 0, 'Silva', 1, 'Souza', 2, 'Oliveira', 3, 'Pereira', 4, 'Lima', 5, 'Gonçalves', "
                "6, 'Ferreira', 7, 'D''Ávila', 'Rodrigues') || ' ' || :I, "
                "IIF(MOD(:I, 4) = 0, 'Cliente ' || :I, NULL), 1 + MOD(:I, 2), IIF(MOD(:I, 50) = 0, 0, 1), "
                "IIF(MOD(:I, 40) = 0, 0, 1), IIF(MOD(:I, 5) = 0, 'Portão azul, tocar a campainha ' || MOD(:I, 97), NULL)); "
                "INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE) VALUES (:F, :I, "
                "'(11) 9' || LPAD(MOD(:I * 7919, 10000), 4, '0') || '-' || LPAD(MOD(:I, 10000), 4, '0')); F = F + 1; "
                "IF (MOD(:I, 2) = 0) THEN BEGIN INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE) VALUES (:F, :I, "
                "'(21) 3' || LPAD(MOD(:I * 31, 1000), 3, '0') || '-' || LPAD(MOD(:I * 13, 10000), 4, '0')); F = F + 1; END "
                "IF (MOD(:I, 3) = 0) THEN INSERT INTO CLIFOR_MAIL (ID_CLIFOR_MAIL, ID_CLIFOR, DS_EMAIL) VALUES (:I, :I, "
                "'cliente' || :I || '@exemplo.com.br'); I = I + 1; END END")
                .arg(n)
                .arg(prefixo));
}

// Products and services with a short and (for half) a long name and a
// reference, each priced in both price tables.
void semeia_produtos(int n) {
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO PRODSERV (ID_PRODSERV, TP_CADASTRO, NM_PRODSERV_S, NM_PRODSERV_L, DS_REFERENCIA, CD_CODIGOBARRAS, OP_STATUS) "
                "VALUES (:I, 1, DECODE(MOD(:I, 10), 0, 'Pizza', 1, 'Bolo', 2, 'Café', 3, 'Suco', 4, 'Pão', 5, 'Torta', "
                "6, 'Salgado', 7, 'Refrigerante', 8, 'Sanduíche', 'Doce') || ' ' || DECODE(MOD(:I / 10, 8), 0, 'calabresa', "
                "1, 'chocolate', 2, 'laranja', 3, 'queijo', 4, 'frango', 5, 'morango', 6, 'integral', 'especial') || ' ' || :I, "
                "IIF(MOD(:I, 2) = 0, 'Produto da casa número ' || :I || ' tamanho ' || DECODE(MOD(:I, 3), 0, 'pequeno', 1, 'médio', 'grande'), NULL), "
                "'REF-' || :I, '789' || LPAD(:I, 10, '0'), IIF(MOD(:I, 25) = 0, 0, 1)); "
                "INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, ID_TABPRECO, VL_VENDA) VALUES (:I * 2 - 1, :I, 1, 5 + MOD(:I, 40)); "
                "INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, ID_TABPRECO, VL_VENDA) VALUES (:I * 2, :I, 2, 4 + MOD(:I, 35)); "
                "I = I + 1; END END")
                .arg(n));
}

// Pending orders for both boards, then finished ones (every 17th
// cancelled) with one or two items, among the first 200 customers.
void semeia_pedidos(int pendentes_entrega, int pendentes_retirada, int finalizados) {
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 1, IIF(:I < %2, 0, 1), DATEADD(:I MINUTE TO TIMESTAMP '2024-03-15 08:00:00'), 1, "
                "MOD(:I, 2), 1) RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 2, 5.25, 10.50, 0, 10.50); I = I + 1; END END")
                .arg(pendentes_entrega + pendentes_retirada)
                .arg(pendentes_entrega));
    executa(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO PEDVEN (ID_CLIFOR, TP_FRETE, DTHR_PEDVEN, OP_STATUS, OP_STATUS_ATEND, DT_FINALIZACAO, OP_CHANGED_L) "
                "VALUES (MOD(:I, 200) + 1, MOD(:I, 2), DATEADD(:I MINUTE TO TIMESTAMP '2020-01-01 08:00:00'), "
                "IIF(MOD(:I, 17) = 0, 0, 1), 3, DATEADD(:I * 60 + 30 SECOND TO TIMESTAMP '2020-01-01 08:00:00'), "
                "IIF(:I > %1 - 50, 1, 0)) RETURNING ID_PEDVEN_L INTO :ID; "
                "INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, VL_DESCONTO, VL_TOTAL_FINAL) "
                "VALUES (:ID, 1, 1, 7.90, 7.90, 0, 7.90); "
                "IF (MOD(:I, 3) = 0) THEN INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, "
                "VL_DESCONTO, VL_TOTAL_FINAL) VALUES (:ID, 2, 3, 2.00, 6.00, 0.50, 5.50); I = I + 1; END END")
                .arg(finalizados));
}

struct Banco {
    QString caminho;
    int clientes = 0;
    int produtos = 0;
    int finalizados = 0;
};

Banco cria_banco(const QString& pasta, const QString& nome, int clientes, int produtos, int pend_ent, int pend_ret,
                 int finalizados, const QString& prefixo_nomes = {}) {
    Banco b{pasta + "/" + nome + ".fdb", clientes, produtos, finalizados};
    copia_banco_modelo(b.caminho);
    const auto t0 = relogio::now();
    dm->configura_conexao("", b.caminho, "");
    dm->conectaire();
    dm->inicia_transacao();
    semeia_clientes(clientes, prefixo_nomes);
    if (produtos > 0) semeia_produtos(produtos);
    if (pend_ent + pend_ret + finalizados > 0) semeia_pedidos(pend_ent, pend_ret, finalizados);
    dm->confirma_transacao();
    dm->desconectaire();
    std::printf("built %s: %d customers, %d products, %d pending and %d finished orders in %.1f s\n",
                qPrintable(nome), clientes, produtos, pend_ent + pend_ret, finalizados, ms_desde(t0) / 1000.0);
    std::fflush(stdout);
    return b;
}

void usa(const Banco& b) { dm->configura_conexao("", b.caminho, ""); }

// A statement run as the windows run theirs: connection opened, every row
// read, connection closed. Returns the rows read; their first column goes to
// `primeira_coluna` when given.
int roda_sql(const QString& texto, const QVariantMap& parametros = {}, QStringList* primeira_coluna = nullptr) {
    int linhas = 0;
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        q.setForwardOnly(true);
        if (!q.prepare(texto)) {
            std::fprintf(stderr, "%s\n", q.lastError().text().toLocal8Bit().constData());
            std::exit(1);
        }
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) q.bindValue(":" + it.key(), it.value());
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", q.lastError().text().toLocal8Bit().constData());
            std::exit(1);
        }
        const int n = q.record().count();
        volatile int soma = 0;
        while (q.next()) {
            ++linhas;
            for (int c = 0; c < n; ++c) soma = soma + q.value(c).toString().size();
            if (primeira_coluna) *primeira_coluna << q.value(0).toString();
        }
    }
    dm->desconectaire();
    return linhas;
}

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The processor time of the last mediana: the embedded engine works in
// this process, so it shows the work itself when the machine is busy with
// other programs and the elapsed time grows.
double ultimo_cpu_ms = 0;

// Median of `vezes` runs, in milliseconds (elapsed; the processor time of
// the same run in ultimo_cpu_ms).
double mediana(int vezes, const std::function<void()>& f) {
    std::vector<std::pair<double, double>> t;
    for (int i = 0; i < vezes; ++i) {
        const double c0 = cpu_ms();
        const auto t0 = relogio::now();
        f();
        t.emplace_back(ms_desde(t0), cpu_ms() - c0);
    }
    std::sort(t.begin(), t.end());
    ultimo_cpu_ms = t[t.size() / 2].second;
    return t[t.size() / 2].first;
}

struct Linha {
    QString figura;
    double janela_ms;
    double janela_cpu_ms;
    double sql_ms;
    QString meta;
    bool cumpre;
};
std::vector<Linha> linhas;

void registra(const QString& figura, double janela_ms, double sql_ms, const QString& meta, bool cumpre) {
    linhas.push_back({figura, janela_ms, ultimo_cpu_ms, sql_ms, meta, cumpre});
    std::printf("%-62s %10.1f ms %9.1f ms %12.1f ms   %-22s %s\n", qPrintable(figura), janela_ms, ultimo_cpu_ms, sql_ms,
                qPrintable(meta), cumpre ? "ok" : "MISSED");
    std::fflush(stdout);
}

// ---------------------------------------------------------------- customers

QString sql_busca_original(const QString& texto) {
    const QString literal = "'%" + QString(texto).replace("'", "''") + "%'";
    return "SELECT FIRST 30 SKIP 0 T1.* FROM ( SELECT     CF.ID_CLIFOR, COALESCE(CF.NM_CLIFOR, CF.NM_CLIFOR_PREF, '') AS NMAPCLIFOR, "
           "CCT.ID_TABPRECO, COALESCE((SELECT FIRST 1 SKIP 0 CFF.NR_TELEFONE FROM CLIFOR_FONE CFF WHERE (CFF.ID_CLIFOR = CF.ID_CLIFOR) "
           "ORDER BY CFF.ID_CLIFOR_FONE ASC),'') AS FONECLIFOR,     LOWER(COALESCE(CF.NM_CLIFOR, '') || ' ' || "
           "COALESCE(CF.NM_CLIFOR_PREF, '') || ' ' || COALESCE(CF.DS_OBSERVACOES, '') || ' ' ||     "
           "COALESCE((SELECT LIST(CFFF.NR_TELEFONE, ' ') FROM CLIFOR_FONE CFFF WHERE CFFF.ID_CLIFOR = CF.ID_CLIFOR),'') || ' ' ||     "
           "COALESCE((SELECT LIST(CFM.DS_EMAIL, ' ') FROM CLIFOR_MAIL CFM WHERE CFM.ID_CLIFOR = CF.ID_CLIFOR),''))     AS DSSEARCH "
           "FROM CLIFOR CF JOIN CLIFOR_CLASS_TP CCT ON CF.ID_CLIFOR_CLASS_TP = CCT.ID_CLIFOR_CLASS_TP "
           "WHERE ((CF.OP_STATUS = 1) AND (CF.OP_CLI = 1))) AS T1 WHERE DSSEARCH LIKE " + literal + " ORDER BY 2 ASC;";
}

void mede_busca_clientes(const Banco& b, const QString& texto, bool com_espaco) {
    usa(b);
    TfSelCliFor j;
    j.layout_recolhido();
    int achados = 0;
    QStringList ids;
    const double janela = mediana(5, [&]() {
        j.ed_pesq->setText(texto);
        j.ed_pesqButtonClick();
        achados = j.lst1->topLevelItemCount();
        ids.clear();
        for (const auto& c : sc_clifors) ids << QString::number(c.id_clifor);
    });
    const auto t0 = relogio::now();
    QStringList ids_originais;
    roda_sql(sql_busca_original(texto), {}, &ids_originais);
    const double sql = ms_desde(t0);
    if (ids != ids_originais) {
        std::fprintf(stderr, "customer search \"%s\": customers %s, the original statement %s\n", qPrintable(texto),
                     qPrintable(ids.join(u',')), qPrintable(ids_originais.join(u',')));
        std::exit(1);
    }
    const double limite = b.clientes <= 20000 ? (com_espaco ? 500 : 300) : 1000;
    registra(QString("customer search, %1 customers, \"%2\" (%3 rows)")
                 .arg(b.clientes)
                 .arg(texto)
                 .arg(achados),
             janela, sql, QString("<= %1 ms").arg(limite), janela <= limite);
}

// ---------------------------------------------------------------- grid

const QString SQL_GRADE_ORIGINAL = QStringLiteral(
    "SELECT T1.*, IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS NMABREV, "
    "CASE OP_CHANGED_L WHEN 1 THEN 135 WHEN 0 THEN 136 END AS ICOATCHANG    FROM ( SELECT FIRST :REGS SKIP :SKIPAR "
    "PV.ID_PEDVEN_L, COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) AS DTHRSHOW, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, "
    "PV.OP_STATUS, PV.TP_FRETE, PV.ID_CLIFOR, PV.OP_STATUS_ATEND, PV.OP_CHANGED_L, COALESCE(SUM(PP.VL_TOTAL_FINAL),0) AS VLTOTALFINAL, "
    "COUNT(1) OVER () AS QTREGS FROM PEDVEN PV JOIN CLIFOR CF ON PV.ID_CLIFOR = CF.ID_CLIFOR                "
    "LEFT JOIN PEDVEN_PRODSERV PP ON PV.ID_PEDVEN_L = PP.ID_PEDVEN_L WHERE ((PV.OP_STATUS_ATEND=3) OR (PV.OP_STATUS=0)) "
    "GROUP BY 1,2,3,4,5,6,7,8 ORDER BY 2 DESC) AS T1;");

void mede_grade(TfMMenu& janela, const Banco& b, int pagina, bool com_meta) {
    usa(b);
    const double t_janela = mediana(5, [&]() {
        janela.load_sg1(0, 0, pagina, false);
        QApplication::processEvents();
    });
    if (janela.pagina_atual != pagina || janela.sg1->rowCount() != 10) {
        std::fprintf(stderr, "grid page %d not loaded\n", pagina);
        std::exit(1);
    }
    const auto t0 = relogio::now();
    roda_sql(SQL_GRADE_ORIGINAL, {{"REGS", 10}, {"SKIPAR", (pagina - 1) * 10}});
    const double sql = ms_desde(t0);
    registra(QString("grid page %1 (skip %2), %3 finished orders").arg(pagina).arg((pagina - 1) * 10).arg(b.finalizados),
             t_janela, sql, com_meta ? QString("<= 120 ms") : QString("reported"), !com_meta || t_janela <= 120);
}

// What every window operation pays before its first statement: the
// connection opened and closed.
void mede_conexao(const Banco& b) {
    usa(b);
    const double t = mediana(5, []() {
        dm->conectaire();
        dm->desconectaire();
    });
    registra("connection opened and closed, no statement", t, 0, "reported", true);
}

// ---------------------------------------------------------------- products

QString sql_produtos_original(const QStringList& palavras) {
    QStringList condicoes;
    for (const QString& w : palavras)
        condicoes << "(PS.NM_PRODSERV_S || COALESCE(PS.NM_PRODSERV_L, '') || COALESCE(PS.DS_REFERENCIA, '') CONTAINING '" +
                         QString(w).replace("'", "''") + "')";
    return "SELECT PS.ID_PRODSERV, PS.NM_PRODSERV_S, COALESCE((SELECT PT.VL_VENDA FROM PRODSERV_TABPRECO PT WHERE "
           "((PT.ID_PRODSERV = PS.ID_PRODSERV) AND (PT.ID_TABPRECO = :IDTP))),0) AS VL_VENDA, PS.TP_CADASTRO FROM PRODSERV PS "
           "WHERE (" + condicoes.join(" AND ") + " AND (PS.OP_STATUS = 1)) ORDER BY 2 ASC;";
}

void mede_produtos(const Banco& b, const QString& texto) {
    usa(b);
    TfPedVen j;
    carrega_pedido(j, {.id_clifor = 2});  // class 2: the second price table
    int escolhas = 0;
    const double janela = mediana(5, [&]() {
        // The chooser opens with every match; the clerk cancels it.
        mensagens::fila_modal([&](QDialog*) {
            ++escolhas;
            return static_cast<int>(QDialog::Rejected);
        });
        j.ed_inc->setText(texto);
        j.ed_incButtonClick();
    });
    const auto t0 = relogio::now();
    // The bar code is looked up first, then the words.
    roda_sql("SELECT PS.ID_PRODSERV, PS.NM_PRODSERV_S, COALESCE((SELECT PT.VL_VENDA FROM PRODSERV_TABPRECO PT WHERE "
             "((PT.ID_PRODSERV = PS.ID_PRODSERV) AND (PT.ID_TABPRECO = :IDTP))),0) AS VL_VENDA FROM PRODSERV PS WHERE "
             "((PS.CD_CODIGOBARRAS = '" + QString(texto).replace("'", "''") + "') AND (PS.OP_STATUS = 1));",
             {{"IDTP", 2}});
    const int achados = roda_sql(sql_produtos_original(texto.split(u' ')), {{"IDTP", 2}});
    const double sql = ms_desde(t0);
    if (escolhas != 5) {
        std::fprintf(stderr, "product search \"%s\" did not open the chooser\n", qPrintable(texto));
        std::exit(1);
    }
    registra(QString("product word search, %1 products, \"%2\" (%3 rows)").arg(b.produtos).arg(texto).arg(achados), janela,
             sql, "<= 300 ms", janela <= 300);
}

// ---------------------------------------------------------------- board

void mede_quadros(TfMMenu& janela, const Banco& b) {
    usa(b);
    const double t_janela = mediana(5, [&]() {
        janela.refresha_pend_ent();
        janela.refresha_pend_ret();
        // What the rebuild leaves for the event loop belongs to its cost.
        QApplication::processEvents();
    });
    if (ar_blocos_ent.size() + ar_blocos_ret.size() != 500) {
        std::fprintf(stderr, "the boards do not hold every pending order\n");
        std::exit(1);
    }
    const double cpu_janela = ultimo_cpu_ms;
    const double sql = mediana(5, [&]() {
        roda_sql(sql_quadro(0));
        roda_sql(sql_quadro(1));
    });
    ultimo_cpu_ms = cpu_janela;
    registra("board rebuild, 500 pending orders", t_janela, sql, QString("<= %1 ms (2 x SQL)").arg(2 * sql, 0, 'f', 0),
             t_janela <= 2 * sql);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool rapido = app.arguments().contains("--rapido");

    QTemporaryDir pasta;
    define_caminho_ini(pasta.filePath("bench.ini"));
    mensagens::modo_teste(true);
    dm = new Tdm();

    const Banco b20 = cria_banco(pasta.path(), "clientes20k", 20000, 0, 0, 0, 0);
    const Banco b100 = cria_banco(pasta.path(), "loja100k", 100000, 10000, 300, 200, 100000);
    const Banco b100c = cria_banco(pasta.path(), "clientes100k", 100000, 0, 0, 0, 0, "Cliente ");
    Banco b1m;
    if (!rapido) b1m = cria_banco(pasta.path(), "pedidos1m", 200, 0, 0, 0, 1000000);

    std::printf("\n%-62s %13s %12s %15s   %-22s\n", "figure", "window", "window cpu", "original SQL", "target");
    estado_app = 2;
    mede_conexao(b100);
    mede_busca_clientes(b20, "souza", false);
    mede_busca_clientes(b20, "maria souza", true);
    mede_busca_clientes(b100, "souza", false);
    mede_busca_clientes(b100, "9826", false);
    mede_busca_clientes(b100, "maria souza", true);
    mede_busca_clientes(b100, "silva 1285", true);
    // "cliente" is in every customer's name: only the other word narrows.
    mede_busca_clientes(b100c, "cliente 4250", true);
    mede_busca_clientes(b100c, "cliente maria", true);

    {
        usa(b100);
        TfMMenu janela;
        janela.resize(1280, 800);
        janela.sb1->resize(480, 600);
        janela.sb2->resize(480, 600);
        mede_grade(janela, b100, 1, true);
        mede_grade(janela, b100, 501, true);
        // Half the history back: beyond where clerks page, reported.
        mede_grade(janela, b100, 5001, false);
        if (!rapido) {
            mede_grade(janela, b1m, 1, false);
            mede_grade(janela, b1m, 50001, false);
        }
        mede_quadros(janela, b100);
    }
    mede_produtos(b100, "calabresa");
    mede_produtos(b100, "pizza grande");

    bool tudo = true;
    for (const auto& l : linhas) tudo = tudo && l.cumpre;
    std::printf("\n%s\n", tudo ? "every target met" : "some target missed");
    delete dm;
    return tudo ? 0 : 1;
}
