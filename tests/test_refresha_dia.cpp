// The day refresh against the loopback web service and a fresh database:
// the request, the checks of the answer, every section's rows with their
// value rules, child lists pruned to what the answer lists, and parameter
// files fetched from a loopback FTP server.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "sales/u_fpedvenitem.h"
#include "sales/u_imprime_comanda.h"
#include "shell/u_fconfig.h"
#include "shell/u_ini.h"
#include "shell/u_senha.h"
#include "support/servidor_ftp.h"
#include "support/servidor_web.h"
#include "sync/u_procomum.h"
#include "sync/u_refresha_dia.h"

namespace {

using J = nlohmann::ordered_json;
// The loopback web server keys both its canned answers and its request log by this script name, so
// roda, web->ultimo(SCRIPT) and web->conta(SCRIPT) all have to use the same text.
const char* const SCRIPT = "refreshaDia_W2L.php";
// The day is sent as DT_MOV and also appears inside every day error line through erro_linha. Some
// expected logs spell the date out literally, such as the AVISO lines in SectionsThatAreNoLists,
// so changing it means editing those too.
const QString DIA = "2021-03-04";

// Builds the answer shape the step accepts: a one-element array holding an object with ID_ERRO 0
// followed by the sections. For example {"UFS":[[1,"SP",1]]} becomes
// [{"ID_ERRO":0,"UFS":[[1,"SP",1]]}].
J resposta(const J& secoes) {
    J obj = J::object();
    obj["ID_ERRO"] = 0;
    // ordered_json keeps insertion order, so ID_ERRO stays first and the sections keep the order
    // the caller wrote. A section key named ID_ERRO would overwrite the 0.
    for (auto it = secoes.begin(); it != secoes.end(); ++it) obj[it.key()] = it.value();
    return J::array({obj});
}

// Builds one PRODSERVS row: 14 leading positions, eight filler positions 14 to 21, then status,
// DT_ADD and DT_UPDATE, for 25 elements in all, or 26 with a children object. Position 10 is
// VL_COMPRA, which the log names VLCOM.
J produto(int id, const std::string& nome_curto, const std::string& compra, const J& filhos = nullptr) {
    // Several values here test trimming rules: " Nome longo " comes back trimmed, "" at position 6
    // and "  " at position 12 become NULL, and "20,00" at position 13 is VL_VENDA_TPP, read back
    // as 2000 hundredths.
    J r = J::array({id, 1, 3, nome_curto, " Nome longo ", "", "", "CLF", "1234", 1, compra, "1,5", "  ", "20,00"});
    // Odd i gives "x" and even i gives null, so positions 14, 16, 18 and 20 are null and 15, 17,
    // 19 and 21 hold "x". No test checks a column for these positions.
    for (int i = 14; i <= 21; ++i) r.push_back(i % 2 ? J("x") : J(nullptr));
    r.push_back(1);
    r.push_back("2021-03-04 10:20:30");
    r.push_back("2021-03-04 11:00:00");
    if (!filhos.is_null()) r.push_back(filhos);
    return r;
}

// Builds one CLIFORS row of 17 positions, with the birth or foundation date at position 12. An
// empty nasc stores NULL, while an impossible date ends the step. The children object, when given,
// goes at position 17.
J cliente(int id, const std::string& nasc, const J& filhos = nullptr) {
    J r = J::array({id, "Maria Silva", "  ", 0, 2, 1, 0, "x", 1, "12345678909", "", 2, nasc, 1, "obs",
                    "2021-03-04 10:00:00", "2021-03-04 10:00:00"});
    if (!filhos.is_null()) r.push_back(filhos);
    return r;
}

// Builds one USERS row. Position 0 is always 99, but the tests look rows up by iduu at position 9
// (ID_USUARIO_UNIDADE). The name is at position 3, the plain password at position 4, and a PERMS
// object at position 10.
J usuario(int iduu, const std::string& nome, const std::string& senha, const J& perms = nullptr) {
    J r = J::array({99, "ana@x.com", "", nome, senha, "K1", 1, "2021-03-04 10:00:00", "2021-03-04 10:00:00", iduu});
    if (!perms.is_null()) r.push_back(J{{"PERMS", perms}});
    return r;
}

// Builds one COLABS row with iduu at position 8, which becomes the COLAB_USUARIO link. A 0 there
// removes the link. The blank at position 2 leaves DT_DEMISSAO NULL, and "1500,50" is the salary.
J colab(int id, int iduu, const J& filhos = nullptr) {
    J r = J::array({id, "2020-01-02", " ", "1500,50", "10", "#FF0000", 7, 3, iduu, 1, "", "2021-03-04 10:00:00",
                    "2021-03-04 10:00:00"});
    if (!filhos.is_null()) r.push_back(filhos);
    return r;
}

// Fixture for the day step. SetUp clears the shared error flag, the run log and the fourteen row
// counters. It does this once per test, so counters add up across several roda calls inside one
// test.
class RefreshaDiaTeste : public BaseWebTeste {
protected:
    void SetUp() override {
        BaseWebTeste::SetUp();
        erro_sync = false;
        ds_logproc.clear();
        // This list of fourteen counters is the same one
        // EverySectionStoresEachPositionInItsOwnColumn checks for exactly 1. A counter added to
        // the module would need to go in both places.
        for (int* c : {&qt_usuarios, &qt_estados, &qt_cidades, &qt_clientes, &qt_cfg_unidade, &qt_cfg_usuario,
                       &qt_divisoes, &qt_tabprecos, &qt_prodservs, &qt_classgrps, &qt_classis, &qt_cliforcltps,
                       &qt_especs, &qt_colabs})
            *c = 0;
    }

    // Each call replaces the canned answer before running the step, so a test can call roda
    // repeatedly to play successive days against the same database. The fixed arguments are unit
    // 12, the key, the day, its window, and pass 2.
    bool roda(const J& raiz) {
        web->responde_json(SCRIPT, raiz);
        return refresha_dia_w2l(12, "CHAVE", DIA, "2021-03-04 00:00:01", "2021-03-04 23:59:59", 2);
    }
    bool roda_secoes(const J& secoes) { return roda(resposta(secoes)); }
    // A failed step logs this prefix. The leading carriage return separates log entries, and tests
    // count or split the log on it.
    QString erro_linha() const { return "\rERRO [" + DIA + "]: "; }
};

// ---- request and checks ------------------------------------------------------------

TEST_F(RefreshaDiaTeste, PedidoLevaJanelaDoDiaEmOrdemERespostaSemSecoesNaoGravaNada) {
    // An answer holding only ID_ERRO 0 is a successful step that writes nothing and logs nothing.
    EXPECT_TRUE(roda(J::array({J{{"ID_ERRO", 0}}})));
    const J p = web->ultimo(SCRIPT).json();
    // Both sides are compared as dumps of ordered JSON, so the request must carry exactly these
    // keys in exactly this order. Reordering fields in the request would fail here.
    const J esperado = {{"ID_UNIDADE", 12},         {"CD_KEY_UNIDADE", "CHAVE"},
                        {"DT_MOV", "2021-03-04"},   {"DT_MOV_FROM", "2021-03-04 00:00:01"},
                        {"DT_MOV_TO", "2021-03-04 23:59:59"}, {"NR_PASS", 2}};
    EXPECT_EQ(p.dump(), esperado.dump());
    EXPECT_FALSE(erro_sync);
    EXPECT_TRUE(ds_logproc.isEmpty());
    EXPECT_EQ(qt_tabprecos + qt_usuarios + qt_clientes + qt_prodservs + qt_colabs, 0);
}

TEST_F(RefreshaDiaTeste, PassoDepoisDeFalhaNaoPedeNada) {
    // Setting erro_sync beforehand plays an earlier failed step. The step must then return false
    // without calling the service at all (zero requests), without logging, and without writing the
    // UFS it was given.
    erro_sync = true;
    EXPECT_FALSE(roda(resposta({{"UFS", J::array({J::array({1, "SP", 1})})}})));
    EXPECT_EQ(web->conta(SCRIPT), 0u);
    EXPECT_TRUE(ds_logproc.isEmpty());
    EXPECT_EQ(conta("ESTADO"), 0);
}

TEST_F(RefreshaDiaTeste, RespostaRuimParaOPassoComSuaLinha) {
    // Each case gives a raw body served with status 200, plus the expected log: the whole log, or
    // just its start when prefixo is set.
    struct Caso {
        std::string corpo;
        QString log;
        bool prefixo;
    };
    // The first three bodies fail as API errors with fixed messages. The last one has no ID_ERRO
    // at all, and it fails with a day error line instead.
    const Caso casos[] = {
        {" \r\n\t ", "\rERRO API WEB (retorno nulo)", false},
        {"<html><body>500</body></html>", "\rERRO API WEB (parse json)", false},
        {R"([{"ID_ERRO":3,"DS_ERRO":"chave recusada"}])", "\rERRO API WEB", false},
        {R"([{"UFS":[[1,"SP",1]]}])", "\rERRO [2021-03-04]: ", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        // Both flags are reset for every case, since a leftover true erro_sync would make the next
        // call skip the request.
        erro_sync = false;
        ds_logproc.clear();
        web->responde(SCRIPT, 200, c.corpo);
        EXPECT_FALSE(refresha_dia_w2l(12, "CHAVE", DIA, "2021-03-04 00:00:01", "2021-03-04 23:59:59", 2));
        EXPECT_TRUE(erro_sync);
        if (c.prefixo) EXPECT_TRUE(ds_logproc.startsWith(c.log)) << ds_logproc.toStdString();
        else EXPECT_EQ(ds_logproc, c.log);
    }
    // The last case carried a UFS row, yet nothing is stored, because the answer is rejected
    // before any section is written.
    EXPECT_EQ(conta("ESTADO"), 0);
}

// ---- value rules ---------------------------------------------------------------------

TEST(RegrasValorRefresh, ConvertemOuRecusam) {
    // valor_inteiro takes a JSON integer or digit text with blanks around it (" 17 " gives 17). It
    // throws on text with other characters, a fractional number, a boolean, null, or empty text.
    EXPECT_EQ(valor_inteiro(J(5)), 5);
    EXPECT_EQ(valor_inteiro(J(" 17 ")), 17);
    for (const J& ruim : {J("1a"), J(1.5), J(true), J(nullptr), J("")}) {
        SCOPED_TRACE(ruim.dump());
        EXPECT_THROW(valor_inteiro(ruim), std::exception);
    }
    // valor_texto keeps empty text as empty rather than null, turns a number into its text (42
    // becomes "42"), and throws on null.
    EXPECT_EQ(valor_texto(J("")), QString(""));
    EXPECT_EQ(valor_texto(J(42)), "42");
    EXPECT_THROW(valor_texto(J(nullptr)), std::exception);
    // valor_data_hora takes "yyyy-MM-dd HH:mm:ss", or a bare date read as midnight. It throws on
    // empty text or any other layout, such as day/month/year.
    EXPECT_EQ(valor_data_hora(J("2021-03-04 10:20:30")), QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30)));
    EXPECT_EQ(valor_data_hora(J("2021-03-04")), QDateTime(QDate(2021, 3, 4), QTime(0, 0)));
    EXPECT_THROW(valor_data_hora(J("")), std::exception);
    EXPECT_THROW(valor_data_hora(J("04/03/2021 10:20:30")), std::exception);
    // valor_data checks the calendar, so 30 February throws even though the layout is valid.
    EXPECT_EQ(valor_data(J("2021-02-28")), QDate(2021, 2, 28));
    EXPECT_THROW(valor_data(J("2021-02-30")), std::exception);
    // valor_hora accepts times with or without seconds. "8h30" throws.
    EXPECT_EQ(valor_hora(J("08:30:15")), QTime(8, 30, 15));
    EXPECT_EQ(valor_hora(J("08:30")), QTime(8, 30));
    EXPECT_THROW(valor_hora(J("8h30")), std::exception);
    // valor_decimal takes only a comma as decimal separator: "12,5" gives 12.5 and "10" gives
    // 10.0. A dot throws, whether as decimal point or as thousands separator.
    EXPECT_DOUBLE_EQ(valor_decimal(J("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(valor_decimal(J("10")), 10.0);
    EXPECT_THROW(valor_decimal(J("12.5")), std::exception);
    EXPECT_THROW(valor_decimal(J("1.234,50")), std::exception);
}

TEST(RegrasValorRefresh, NomeDeArquivoSoSimples) {
    // nome_arquivo_seguro returns a bare file name unchanged, inner spaces included. For anything
    // else it returns empty text, and empty is what callers test for.
    EXPECT_EQ(nome_arquivo_seguro("logo.png"), "logo.png");
    EXPECT_EQ(nome_arquivo_seguro("logo da loja.bmp"), "logo da loja.bmp");
    // The rejected forms are empty text, dot names, either kind of slash, a drive prefix, a line
    // break inside, and a leading blank.
    for (const char* ruim : {"", ".", "..", "../x.png", "..\\x.png", "a/b.png", "/etc/passwd", "C:x.png",
                             "C:\\x.png", "x\n.png", " x.png"}) {
        SCOPED_TRACE(ruim);
        EXPECT_TRUE(nome_arquivo_seguro(QString::fromUtf8(ruim)).isEmpty());
    }
}

// ---- catalogue and reference data ------------------------------------------------------

TEST_F(RefreshaDiaTeste, SecoesSimplesGravamComAsRegras) {
    // One row for each of nine simple sections. Some values test a rule: empty NM_TABPRECO, a
    // date-only DT_ADD in ESPECS, text "1" and "2" for integer columns, and an empty user option
    // value.
    const J secoes = {
        {"TABSPRECOS", J::array({J::array({1, "", 1, 1, "2021-03-04 10:20:30", "2021-03-04 10:20:31"})})},
        {"ESPECS", J::array({J::array({2, 900, "Corte", "#00FF00", 1, "2021-03-04", "2021-03-04 08:00:00"})})},
        {"CLIFORCLTPS", J::array({J::array({3, "1", "Varejo", 1, 0, "2021-03-04 10:00:00", "2021-03-04 10:00:00"})})},
        {"CLASSGRPS", J::array({J::array({4, "Grupo", 2, 1})})},
        {"CLASSIS", J::array({J::array({5, 4, "Classe", 1})})},
        {"UFS", J::array({J::array({35, "SP", 1}), J::array({33, "RJ", 2})})},
        {"CIDADES", J::array({J::array({3550308, 35, "São Paulo"})})},
        {"PRODSERV_DIVISAO", J::array({J::array({6, "Serviços", "2"})})},
        {"PARAMS_USR", J::array({J::array({7, 40, "pOPCAO", ""})})},
    };
    EXPECT_TRUE(roda_secoes(secoes)) << ds_logproc.toStdString();
    // Empty NM_TABPRECO is stored as empty text, not NULL. PRODSERV and CLIFOR columns turn blanks
    // into NULL, so that rule is decided column by column.
    EXPECT_EQ(valor("SELECT NM_TABPRECO FROM TABPRECO WHERE ID_TABPRECO = 1"), QVariant(QString("")));
    EXPECT_FALSE(valor("SELECT NM_TABPRECO FROM TABPRECO WHERE ID_TABPRECO = 1").isNull());
    EXPECT_EQ(valor("SELECT DT_ADD FROM TABPRECO WHERE ID_TABPRECO = 1").toDateTime(),
              QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30)));
    // ESPECS position 5 held only "2021-03-04", so DT_ADD is stored as midnight of that day.
    EXPECT_EQ(valor("SELECT DT_ADD FROM ESPECIALIDADE WHERE ID_PRODSERV = 900").toDateTime(),
              QDateTime(QDate(2021, 3, 4), QTime(0, 0)));
    EXPECT_EQ(valor("SELECT ID_TABPRECO FROM CLIFOR_CLASS_TP WHERE ID_CLIFOR_CLASS_TP = 3").toInt(), 1);
    EXPECT_EQ(conta("CLASSIFICACAO", "ID_CLASSIFICACAO_GRP = 4 AND DS_CLASSIFICACAO = 'Classe'"), 1);
    EXPECT_EQ(conta("CLASSIFICACAO_GRP", "TP_CADASTRO = 2"), 1);
    EXPECT_EQ(valor("SELECT DS_CIDADE FROM CIDADE WHERE ID_CIDADE = 3550308").toString(), QString("São Paulo"));
    EXPECT_EQ(conta("PRODSERV_DIVISAO", "TP_PRODSERV = 2"), 1);
    EXPECT_EQ(valor("SELECT DS_PARAMETRO_USR FROM PARAMETRO_USR WHERE ID_PARAMETRO_USR = 7"), QVariant(QString("")));
    // Each counter counts the rows written for its section in this run. UFS had two rows, so
    // qt_estados is 2.
    EXPECT_EQ(qt_tabprecos, 1);
    EXPECT_EQ(qt_especs, 1);
    EXPECT_EQ(qt_cliforcltps, 1);
    EXPECT_EQ(qt_classgrps, 1);
    EXPECT_EQ(qt_classis, 1);
    EXPECT_EQ(qt_estados, 2);
    EXPECT_EQ(qt_cidades, 1);
    EXPECT_EQ(qt_divisoes, 1);
    EXPECT_EQ(qt_cfg_usuario, 1);

    // A later day's answer changes the same rows by their web ids.
    EXPECT_TRUE(roda_secoes({{"UFS", J::array({J::array({35, "SP", 9})})}}));
    // Rows are matched by their web id. ESTADO 35 is updated in place, from NR_SEQ 1 to 9, and the
    // table still holds two rows.
    EXPECT_EQ(conta("ESTADO"), 2);
    EXPECT_EQ(valor("SELECT NR_SEQ FROM ESTADO WHERE ID_ESTADO = 35").toInt(), 9);
}

TEST_F(RefreshaDiaTeste, ErroNaTerceiraLinhaGuardaAsDuasPrimeirasEParaOPasso) {
    // The third UFS row has text in NR_SEQ, which valor_inteiro rejects. The fourth row and the
    // CIDADES section come after it.
    const J secoes = {
        {"UFS", J::array({J::array({1, "SP", 1}), J::array({2, "RJ", 2}), J::array({3, "MG", "três"}),
                          J::array({4, "ES", 4})})},
        {"CIDADES", J::array({J::array({10, 1, "Campinas"})})},
    };
    // The two rows written before the bad one stay stored, and neither the fourth row nor CIDADES
    // is written. The log holds exactly one entry, the day error line.
    EXPECT_FALSE(roda_secoes(secoes));
    EXPECT_EQ(conta("ESTADO"), 2);
    EXPECT_EQ(qt_estados, 2);
    EXPECT_EQ(conta("CIDADE"), 0);
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha())) << ds_logproc.toStdString();
    EXPECT_EQ(ds_logproc.count('\r'), 1);
}

TEST_F(RefreshaDiaTeste, SecaoVaziaOuDataHoraVazia) {
    // Empty section lists are a successful step.
    EXPECT_TRUE(roda_secoes({{"UFS", J::array()}, {"CIDADES", J::array()}}));
    // An empty DT_ADD at position 4 throws in valor_data_hora, so the step fails and the table
    // stays empty.
    EXPECT_FALSE(roda_secoes({{"TABSPRECOS", J::array({J::array({1, "T", 1, 1, "", "2021-03-04 10:00:00"})})}}));
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha())) << ds_logproc.toStdString();
    EXPECT_EQ(conta("TABPRECO"), 0);
}

TEST_F(RefreshaDiaTeste, ProdutosGravamFilhosEPodamNoDiaSeguinte) {
    // CLASS rows pair a child id with a classification id, one given as the text "6". TABSPRECO
    // rows give child id, price table and price.
    const J filhos1 = {{"CLASS", J::array({J::array({501, 5}), J::array({502, "6"})})},
                       {"TABSPRECO", J::array({J::array({601, 1, "19,90"}), J::array({602, 2, "18,00"}),
                                               J::array({603, 3, "17,00"})})}};
    EXPECT_TRUE(roda_secoes({{"PRODSERVS", J::array({produto(100, "   ", "10,25", filhos1)})}}))
        << ds_logproc.toStdString();
    // A short name of blanks only becomes NULL, and the long name loses its surrounding blanks.
    EXPECT_TRUE(valor("SELECT NM_PRODSERV_S FROM PRODSERV WHERE ID_PRODSERV = 100").isNull());
    EXPECT_EQ(valor("SELECT NM_PRODSERV_L FROM PRODSERV WHERE ID_PRODSERV = 100").toString(), QString("Nome longo"));
    EXPECT_TRUE(valor("SELECT CD_CODIGOBARRAS FROM PRODSERV WHERE ID_PRODSERV = 100").isNull());
    EXPECT_TRUE(valor("SELECT DS_OBSERVACOES FROM PRODSERV WHERE ID_PRODSERV = 100").isNull());
    // Money columns are read as hundredths through an integer cast so the comparison is exact:
    // "10,25" gives 1025.
    EXPECT_EQ(valor("SELECT CAST(VL_COMPRA * 100 AS INTEGER) FROM PRODSERV WHERE ID_PRODSERV = 100").toInt(), 1025);
    EXPECT_EQ(valor("SELECT CAST(VL_VENDA_TPP * 100 AS INTEGER) FROM PRODSERV WHERE ID_PRODSERV = 100").toInt(), 2000);
    // DT_UPDATE comes from position 24, the last date in produto, so 11:00 rather than DT_ADD's
    // 10:20:30.
    EXPECT_EQ(valor("SELECT DT_UPDATE FROM PRODSERV WHERE ID_PRODSERV = 100").toDateTime(),
              QDateTime(QDate(2021, 3, 4), QTime(11, 0)));
    EXPECT_EQ(conta("PRODSERV_CLASSIFICACAO", "ID_PRODSERV = 100"), 2);
    EXPECT_EQ(conta("PRODSERV_TABPRECO", "ID_PRODSERV = 100"), 3);
    EXPECT_EQ(qt_prodservs, 1);

    // Next day: only TABSPRECO with two prices (one changed) and a short
    // name with blanks around it.
    const J filhos2 = {{"TABSPRECO", J::array({J::array({601, 1, "21,00"}), J::array({602, 2, "18,00"})})}};
    // The children object now lacks CLASS and lists only prices 601 and 602.
    EXPECT_TRUE(roda_secoes({{"PRODSERVS", J::array({produto(100, "  Café  ", "10,25", filhos2)})}}));
    EXPECT_EQ(valor("SELECT NM_PRODSERV_S FROM PRODSERV WHERE ID_PRODSERV = 100").toString(), QString("Café"));
    // A child list missing from the object removes all of that product's rows of that kind. Price
    // 603, which is not listed, is deleted, and 601 is updated from 19,90 to 21,00.
    EXPECT_EQ(conta("PRODSERV_CLASSIFICACAO", "ID_PRODSERV = 100"), 0);
    EXPECT_EQ(conta("PRODSERV_TABPRECO", "ID_PRODSERV = 100"), 2);
    EXPECT_EQ(valor("SELECT CAST(VL_VENDA * 100 AS INTEGER) FROM PRODSERV_TABPRECO WHERE ID_PRODSERV_TABPRECO = 601")
                  .toInt(),
              2100);
    // The counter is not reset between the two roda calls, so 1 becomes 2.
    EXPECT_EQ(qt_prodservs, 2);

    // 25 elements, and 27: stored, every child removed.
    sql("INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, ID_TABPRECO, VL_VENDA) VALUES (700, 101, 1, 1)");
    // produto with children gives 26 elements, and the extra 0 makes 27. The children object then
    // sits at position 25, not at the end.
    J longa = produto(101, "B", "1", filhos1);
    longa.push_back(0);
    // Product 100 has no children object (25 elements). Both products are stored and every price
    // and classification row in the table is removed, so the object inside the 27-element row is
    // not read as children.
    EXPECT_TRUE(roda_secoes({{"PRODSERVS", J::array({produto(100, "A", "1"), longa})}}));
    EXPECT_EQ(conta("PRODSERV", "ID_PRODSERV IN (100, 101)"), 2);
    EXPECT_EQ(conta("PRODSERV_TABPRECO"), 0);
    EXPECT_EQ(conta("PRODSERV_CLASSIFICACAO"), 0);
}

TEST_F(RefreshaDiaTeste, DecimalComPontoParaOPasso) {
    // "10.25" with a dot in VL_COMPRA fails valor_decimal, so the step fails before the product is
    // written.
    EXPECT_FALSE(roda_secoes({{"PRODSERVS", J::array({produto(100, "A", "10.25")})}}));
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha())) << ds_logproc.toStdString();
    EXPECT_EQ(conta("PRODSERV"), 0);
}


// ---- every section, column by column -----------------------------------------------------

// One row per section, every column with a value no other column of the row
// has, so a value bound to the wrong column shows. The answer lists the
// sections in the reverse of the order the module writes them.
TEST_F(RefreshaDiaTeste, EverySectionStoresEachPositionInItsOwnColumn) {
    // Two different timestamps, so a swap of DT_ADD and DT_UPDATE would show.
    const std::string d1 = "2021-03-01 10:00:01", d2 = "2021-03-02 10:00:02";
    // ordered_json keeps this insertion order, so the answer lists the sections from COLABS down
    // to TABSPRECOS.
    J secoes = J::object();
    secoes["COLABS"] = J::array({J::array(
        {141, "2020-01-02", "2020-12-31", "1500,50", "10,25", "#112233", 142, 143, 144, 145, "obs colab", d1, d2,
         J{{"ESPECIALIDADES", J::array({J::array({146, 147})})},
           {"HORARIOS", J::array({J::array({148, 149, "08:30:00", 150})})},
           {"HORARIOS_BLK", J::array({J::array({151, "2021-03-05", "2021-03-06", "09:00", "12:00", "motivo"})})}}})});
    secoes["PARAMS_USR"] = J::array({J::array({131, 132, "opcao", "valor usr"})});
    secoes["PARAMS_UNI"] = J::array({J::array({121, "pCHAVE", "valor uni", 0})});
    // The positions run TP_CADASTRO, division, short and long names, reference, barcode, fiscal
    // class, NCM, unit of measure, purchase price, taxes, notes and list price, matching the
    // PRODSERV entries checked below.
    J ps = J::array({111, 112, 113, "curto", "longo", "ref", "789", "clf", "ncm", 114, "1,11", "2,22", "obs ps", "3,33"});
    // Filler positions 14 to 21. None of them is checked against a column.
    for (int i = 14; i <= 21; ++i) ps.push_back("ignorado");
    ps.push_back(115);
    ps.push_back(d1);
    ps.push_back(d2);
    ps.push_back(J{{"CLASS", J::array({J::array({116, 117})})},
                   {"TABSPRECO", J::array({J::array({118, 119, "4,44"})})}});
    secoes["PRODSERVS"] = J::array({ps});
    secoes["PRODSERV_DIVISAO"] = J::array({J::array({101, "Divisao", 102})});
    // Position 7, "ignorado", is not checked. Positions 9 and 10 are CPF/CNPJ and RG/IE, both kept
    // as the text given.
    secoes["CLIFORS"] = J::array({J::array(
        {81, "Nome", "Pref", 82, 83, 84, 85, "ignorado", 86, "111.222.333-44", "55.666", 87, "1990-05-17", 88,
         "obs cli", d1, d2,
         J{{"FONES", J::array({J::array({91, "(41) 1111-2222", "casa"})})},
           {"EMAILS", J::array({J::array({92, "a@b.c", "trab"})})},
           {"ENDERECOS", J::array({J::array({93, "Rua", "10", "ap 1", "Centro", "80000-000", 94, "entrega"})})}}})});
    secoes["CIDADES"] = J::array({J::array({71, 72, "Curitiba"})});
    secoes["UFS"] = J::array({J::array({61, "PR", 62})});
    // A PERMS entry is one text "id;permission", here permission row 58 with permission 59. Its
    // owner comes from the row's position 9 (57), not from position 0.
    secoes["USERS"] = J::array({J::array({99, "u@x.com", "123.456.789-00", "Usuario", "senha9", "K1", 56, d1, d2, 57,
                                          J{{"PERMS", J::array({J::array({"58;59"})})}}})});
    secoes["CLASSIS"] = J::array({J::array({51, 52, "Classe", 53})});
    secoes["CLASSGRPS"] = J::array({J::array({41, "Grupo", 42, 43})});
    secoes["CLIFORCLTPS"] = J::array({J::array({31, 32, "Varejo", 33, 34, d1, d2})});
    secoes["ESPECS"] = J::array({J::array({21, 22, "Corte", "#0A0B0C", 23, d1, d2})});
    secoes["TABSPRECOS"] = J::array({J::array({11, "Tabela A", 2, 3, d1, d2})});
    // ASSERT rather than EXPECT, since every column check below needs the rows written.
    ASSERT_TRUE(roda_secoes(secoes)) << ds_logproc.toStdString();

    // One expected cell: a table, a WHERE clause that must select exactly one row, the column, and
    // its text form.
    struct Coluna {
        const char* tabela;
        const char* onde;
        const char* coluna;
        const char* esperado;  // the column as the database writes it as text
    };
    // Cast to VARCHAR, the database writes timestamps and times with four fraction digits and
    // decimals with a dot. That is why "10,25" is expected back as "10.25".
    const char* t1 = "2021-03-01 10:00:01.0000";
    const char* t2 = "2021-03-02 10:00:02.0000";
    const Coluna colunas[] = {
        {"TABPRECO", "ID_TABPRECO = 11", "NM_TABPRECO", "Tabela A"},
        {"TABPRECO", "ID_TABPRECO = 11", "OP_STATUS", "2"},
        {"TABPRECO", "ID_TABPRECO = 11", "OP_DEFAULT", "3"},
        {"TABPRECO", "ID_TABPRECO = 11", "DT_ADD", t1},
        {"TABPRECO", "ID_TABPRECO = 11", "DT_UPDATE", t2},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "ID_PRODSERV", "22"},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "DS_ESPECIALIDADE", "Corte"},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "CD_COR_HEX", "#0A0B0C"},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "OP_STATUS", "23"},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "DT_ADD", t1},
        {"ESPECIALIDADE", "ID_ESPECIALIDADE = 21", "DT_UPDATE", t2},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "ID_TABPRECO", "32"},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "NM_CLIFOR_CLASS_TP", "Varejo"},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "OP_STATUS", "33"},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "OP_DEFAULT", "34"},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "DT_ADD", t1},
        {"CLIFOR_CLASS_TP", "ID_CLIFOR_CLASS_TP = 31", "DT_UPDATE", t2},
        {"CLASSIFICACAO_GRP", "ID_CLASSIFICACAO_GRP = 41", "DS_CLASSIFICACAO_GRP", "Grupo"},
        {"CLASSIFICACAO_GRP", "ID_CLASSIFICACAO_GRP = 41", "TP_CADASTRO", "42"},
        {"CLASSIFICACAO_GRP", "ID_CLASSIFICACAO_GRP = 41", "OP_STATUS", "43"},
        {"CLASSIFICACAO", "ID_CLASSIFICACAO = 51", "ID_CLASSIFICACAO_GRP", "52"},
        {"CLASSIFICACAO", "ID_CLASSIFICACAO = 51", "DS_CLASSIFICACAO", "Classe"},
        {"CLASSIFICACAO", "ID_CLASSIFICACAO = 51", "OP_STATUS", "53"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "DS_EMAIL", "u@x.com"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "NR_CPF", "123.456.789-00"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "NM_USUARIO", "Usuario"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "CD_KEY", "K1"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "OP_STATUS", "56"},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "DT_ADD", t1},
        {"USUARIO", "ID_USUARIO_UNIDADE = 57", "DT_UPDATE", t2},
        {"USUARIO_PERMISSAO", "ID_USUARIO_PERMISSAO = 58", "ID_USUARIO_UNIDADE", "57"},
        {"USUARIO_PERMISSAO", "ID_USUARIO_PERMISSAO = 58", "ID_PERMISSAO", "59"},
        {"ESTADO", "ID_ESTADO = 61", "DS_ESTADO", "PR"},
        {"ESTADO", "ID_ESTADO = 61", "NR_SEQ", "62"},
        {"CIDADE", "ID_CIDADE = 71", "ID_ESTADO", "72"},
        {"CIDADE", "ID_CIDADE = 71", "DS_CIDADE", "Curitiba"},
        {"CLIFOR", "ID_CLIFOR = 81", "NM_CLIFOR", "Nome"},
        {"CLIFOR", "ID_CLIFOR = 81", "NM_CLIFOR_PREF", "Pref"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_DEFAULT", "82"},
        {"CLIFOR", "ID_CLIFOR = 81", "ID_CLIFOR_CLASS_TP", "83"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_CLI", "84"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_FOR", "85"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_TIPOCAD", "86"},
        {"CLIFOR", "ID_CLIFOR = 81", "NR_CPF_CNPJ", "111.222.333-44"},
        {"CLIFOR", "ID_CLIFOR = 81", "NR_RG_IE", "55.666"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_SEXO", "87"},
        {"CLIFOR", "ID_CLIFOR = 81", "DT_NASC_FUND", "1990-05-17"},
        {"CLIFOR", "ID_CLIFOR = 81", "OP_STATUS", "88"},
        {"CLIFOR", "ID_CLIFOR = 81", "DS_OBSERVACOES", "obs cli"},
        {"CLIFOR", "ID_CLIFOR = 81", "DT_ADD", t1},
        {"CLIFOR", "ID_CLIFOR = 81", "DT_UPDATE", t2},
        {"CLIFOR_FONE", "ID_CLIFOR_FONE = 91", "ID_CLIFOR", "81"},
        {"CLIFOR_FONE", "ID_CLIFOR_FONE = 91", "NR_TELEFONE", "(41) 1111-2222"},
        {"CLIFOR_FONE", "ID_CLIFOR_FONE = 91", "DS_MARCADOR", "casa"},
        {"CLIFOR_MAIL", "ID_CLIFOR_MAIL = 92", "ID_CLIFOR", "81"},
        {"CLIFOR_MAIL", "ID_CLIFOR_MAIL = 92", "DS_EMAIL", "a@b.c"},
        {"CLIFOR_MAIL", "ID_CLIFOR_MAIL = 92", "DS_MARCADOR", "trab"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "ID_CLIFOR", "81"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_LOGRADOURO", "Rua"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_NRO", "10"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_COMPL", "ap 1"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_BAIRRO", "Centro"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_CEP", "80000-000"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "ID_CIDADE", "94"},
        {"CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO = 93", "DS_MARCADOR", "entrega"},
        {"PRODSERV_DIVISAO", "ID_PRODSERV_DIVISAO = 101", "DS_PRODSERV_DIVISAO", "Divisao"},
        {"PRODSERV_DIVISAO", "ID_PRODSERV_DIVISAO = 101", "TP_PRODSERV", "102"},
        {"PRODSERV", "ID_PRODSERV = 111", "TP_CADASTRO", "112"},
        {"PRODSERV", "ID_PRODSERV = 111", "ID_PRODSERV_DIVISAO", "113"},
        {"PRODSERV", "ID_PRODSERV = 111", "NM_PRODSERV_S", "curto"},
        {"PRODSERV", "ID_PRODSERV = 111", "NM_PRODSERV_L", "longo"},
        {"PRODSERV", "ID_PRODSERV = 111", "DS_REFERENCIA", "ref"},
        {"PRODSERV", "ID_PRODSERV = 111", "CD_CODIGOBARRAS", "789"},
        {"PRODSERV", "ID_PRODSERV = 111", "CD_CLASSFISCAL", "clf"},
        {"PRODSERV", "ID_PRODSERV = 111", "NR_NCM", "ncm"},
        {"PRODSERV", "ID_PRODSERV = 111", "ID_UNIDADE_MEDIDA", "114"},
        {"PRODSERV", "ID_PRODSERV = 111", "VL_COMPRA", "1.11"},
        {"PRODSERV", "ID_PRODSERV = 111", "PC_IMPOSTOS", "2.22"},
        {"PRODSERV", "ID_PRODSERV = 111", "DS_OBSERVACOES", "obs ps"},
        {"PRODSERV", "ID_PRODSERV = 111", "VL_VENDA_TPP", "3.33"},
        {"PRODSERV", "ID_PRODSERV = 111", "OP_STATUS", "115"},
        {"PRODSERV", "ID_PRODSERV = 111", "DT_ADD", t1},
        {"PRODSERV", "ID_PRODSERV = 111", "DT_UPDATE", t2},
        {"PRODSERV_CLASSIFICACAO", "ID_PRODSERV_CLASSIFICACAO = 116", "ID_PRODSERV", "111"},
        {"PRODSERV_CLASSIFICACAO", "ID_PRODSERV_CLASSIFICACAO = 116", "ID_CLASSIFICACAO", "117"},
        {"PRODSERV_TABPRECO", "ID_PRODSERV_TABPRECO = 118", "ID_PRODSERV", "111"},
        {"PRODSERV_TABPRECO", "ID_PRODSERV_TABPRECO = 118", "ID_TABPRECO", "119"},
        {"PRODSERV_TABPRECO", "ID_PRODSERV_TABPRECO = 118", "VL_VENDA", "4.44"},
        {"PARAMETRO_UNI", "ID_PARAMETRO_UNI = 121", "OP_PARAMETRO_UNI", "pCHAVE"},
        {"PARAMETRO_UNI", "ID_PARAMETRO_UNI = 121", "DS_PARAMETRO_UNI", "valor uni"},
        {"PARAMETRO_UNI", "ID_PARAMETRO_UNI = 121", "OP_HAS_FILE", "0"},
        {"PARAMETRO_USR", "ID_PARAMETRO_USR = 131", "ID_USUARIO_UNIDADE", "132"},
        {"PARAMETRO_USR", "ID_PARAMETRO_USR = 131", "OP_PARAMETRO_USR", "opcao"},
        {"PARAMETRO_USR", "ID_PARAMETRO_USR = 131", "DS_PARAMETRO_USR", "valor usr"},
        {"COLAB", "ID_COLAB = 141", "DT_ADMISSAO", "2020-01-02"},
        {"COLAB", "ID_COLAB = 141", "DT_DEMISSAO", "2020-12-31"},
        {"COLAB", "ID_COLAB = 141", "VL_SALARIO", "1500.50"},
        {"COLAB", "ID_COLAB = 141", "PC_COMISSAO", "10.25"},
        {"COLAB", "ID_COLAB = 141", "CD_COR_HEX", "#112233"},
        {"COLAB", "ID_COLAB = 141", "ID_CLIFOR", "142"},
        {"COLAB", "ID_COLAB = 141", "ID_CARGO", "143"},
        {"COLAB", "ID_COLAB = 141", "OP_STATUS", "145"},
        {"COLAB", "ID_COLAB = 141", "DS_OBSERVACOES", "obs colab"},
        {"COLAB", "ID_COLAB = 141", "DT_ADD", t1},
        {"COLAB", "ID_COLAB = 141", "DT_UPDATE", t2},
        {"COLAB_USUARIO", "ID_COLAB = 141", "ID_USUARIO_UNIDADE", "144"},
        {"COLAB_ESPEC", "ID_COLAB_ESPEC = 146", "ID_COLAB", "141"},
        {"COLAB_ESPEC", "ID_COLAB_ESPEC = 146", "ID_ESPECIALIDADE", "147"},
        {"COLAB_HORARIO", "ID_COLAB_HORARIO = 148", "ID_COLAB", "141"},
        {"COLAB_HORARIO", "ID_COLAB_HORARIO = 148", "NR_DIA_SEMANA", "149"},
        {"COLAB_HORARIO", "ID_COLAB_HORARIO = 148", "DT_HORARIO", "08:30:00.0000"},
        {"COLAB_HORARIO", "ID_COLAB_HORARIO = 148", "QT_DURACAO_MIN", "150"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "ID_COLAB", "141"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "DT_INI", "2021-03-05"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "DT_FIM", "2021-03-06"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "HR_INI", "09:00:00.0000"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "HR_FIM", "12:00:00.0000"},
        {"COLAB_HORBLK", "ID_COLAB_HORBLK = 151", "DS_MOTIVO", "motivo"},
    };
    // Each check first confirms that exactly one row matches, then compares the column cast to
    // text. SCOPED_TRACE names table.column in any failure.
    for (const Coluna& c : colunas) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
        EXPECT_EQ(conta(c.tabela, c.onde), 1);
        EXPECT_EQ(valor(QString("SELECT CAST(%1 AS VARCHAR(60)) FROM %2 WHERE %3").arg(c.coluna, c.tabela, c.onde))
                      .toString()
                      .toStdString(),
                  c.esperado);
    }
    // The password is not stored as given. It only has to pass confere_senha against the plain
    // text sent.
    EXPECT_TRUE(confere_senha("senha9", valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = 57").toString()));
    // OP_HAS_FILE 0 means no file is fetched, so the blob column stays NULL.
    EXPECT_TRUE(valor("SELECT FL_PARAMETRO_FILE FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 121").isNull());
    // Every counter is exactly 1: each section had one row, and child rows, permissions and the
    // colab user link add nothing to them.
    for (int* c : {&qt_usuarios, &qt_estados, &qt_cidades, &qt_clientes, &qt_cfg_unidade, &qt_cfg_usuario,
                   &qt_divisoes, &qt_tabprecos, &qt_prodservs, &qt_classgrps, &qt_classis, &qt_cliforcltps,
                   &qt_especs, &qt_colabs})
        EXPECT_EQ(*c, 1);
}

// Whatever the answer's order, the sections are written in the module's
// own: a failure in an early section leaves the later ones unread even when
// they come first in the answer.
TEST_F(RefreshaDiaTeste, SectionsAreWrittenInTheModulesOrderNotTheAnswers) {
    // The answer lists COLABS, UFS and TABSPRECOS in that order. The second UFS id is one above
    // the 32-bit unsigned range.
    const J secoes = {{"COLABS", J::array({colab(70, 40)})},
                      {"UFS", J::array({J::array({1, "SP", 1}), J::array({4294967297, "XX", 2})})},
                      {"TABSPRECOS", J::array({J::array({1, "T", 1, 0, "2021-03-04 10:00:00", "2021-03-04 10:00:01"})})}};
    EXPECT_FALSE(roda_secoes(secoes));
    // TABSPRECOS and the valid first UFS row are stored even though they come after COLABS in the
    // answer. COLABS is written later by the module, so it is never reached.
    EXPECT_EQ(conta("TABPRECO"), 1);
    EXPECT_EQ(valor("SELECT DS_ESTADO FROM ESTADO WHERE ID_ESTADO = 1").toString(), "SP");
    EXPECT_EQ(conta("ESTADO"), 1);
    EXPECT_EQ(conta("COLAB"), 0);
    // The whole log is one day line shaped as section, row id, position with its field label, then
    // the reason and the value.
    EXPECT_EQ(ds_logproc,
              erro_linha() + "UFS: linha id 4294967297: posição 0 (IDUF): inteiro fora da faixa: 4294967297");
}

// ---- hostile values -------------------------------------------------------------------------

std::string aninhado(int niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); }

// One parameterized case: a full answer body, whether the step succeeds, its expected log, and a
// query whose single value is compared as text.
struct CasoHostil {
    const char* nome;
    std::string corpo;     // the whole answer
    bool ok;               // the step's result
    std::string log;       // the run log after "ERRO [day]: " (or the whole log when it has no such line)
    const char* consulta;  // what the database then holds
    const char* esperado;
};

// GoogleTest uses this to print a failing parameter by its name instead of dumping the struct's
// bytes.
void PrintTo(const CasoHostil& c, std::ostream* os) { *os << c.nome; }

class RefreshaDiaHostil : public RefreshaDiaTeste, public ::testing::WithParamInterface<CasoHostil> {};

// Every case starts from state 1 and city 1. An id of 4294967297 cut to 32 bits would be 1 and
// overwrite them, so the last two checks prove that it was not.
TEST_P(RefreshaDiaHostil, NothingWrapsCorruptsOrCrashes) {
    const CasoHostil& c = GetParam();
    // These rows also make the count queries' base 1 for ESTADO and CIDADE, which is why most
    // failing cases expect "1".
    sql("INSERT INTO ESTADO (ID_ESTADO, DS_ESTADO, NR_SEQ) VALUES (1, 'SP', 1)");
    sql("INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (1, 1, 'Santos')");
    web->responde(SCRIPT, 200, c.corpo);
    // The result and erro_sync must agree: a false result always sets the flag.
    EXPECT_EQ(refresha_dia_w2l(12, "CHAVE", DIA, "2021-03-04 00:00:01", "2021-03-04 23:59:59", 2), c.ok);
    EXPECT_EQ(erro_sync, !c.ok);
    // Three log forms are checked. A success must match exactly, being empty or the AVISO lines.
    // An "ERRO API WEB" failure is the whole log after one carriage return. Any other failure only
    // has to begin with the day line and the given text.
    if (c.ok) EXPECT_EQ(ds_logproc.toStdString(), c.log);
    else if (c.log.rfind("ERRO API WEB", 0) == 0) EXPECT_EQ(ds_logproc.toStdString(), "\r" + c.log);
    else EXPECT_TRUE(ds_logproc.startsWith(erro_linha() + QString::fromStdString(c.log))) << ds_logproc.toStdString();
    EXPECT_EQ(valor(c.consulta).toString().toStdString(), c.esperado);
    // The row the wrapped id would have hit is untouched.
    EXPECT_EQ(valor("SELECT DS_ESTADO FROM ESTADO WHERE ID_ESTADO = 1").toString(), "SP");
    EXPECT_EQ(valor("SELECT DS_CIDADE FROM CIDADE WHERE ID_CIDADE = 1").toString(), "Santos");
}

// Turns sections into the raw body string that responde serves.
std::string com(const J& secoes) { return resposta(secoes).dump(); }

// The test names come from each case's nome through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Valores, RefreshaDiaHostil,
    ::testing::Values(
        CasoHostil{"IdAbove32Bits", com({{"UFS", J::array({J::array({4294967297, "XX", 9})})}}), false,
                   "UFS: linha id 4294967297: posição 0 (IDUF): inteiro fora da faixa: 4294967297",
                   "SELECT COUNT(*) FROM ESTADO", "1"},
        CasoHostil{"IdBelow32Bits", com({{"CIDADES", J::array({J::array({-2147483649LL, 1, "X"})})}}), false,
                   "CIDADES: linha id -2147483649: posição 0 (IDCID): inteiro fora da faixa: -2147483649",
                   "SELECT COUNT(*) FROM CIDADE", "1"},
        CasoHostil{"IdAbove32BitsAsText", com({{"UFS", J::array({J::array({"4294967297", "XX", 9})})}}), false,
                   "UFS: linha id \"4294967297\": posição 0 (IDUF): inteiro fora da faixa",
                   "SELECT COUNT(*) FROM ESTADO", "1"},
        CasoHostil{"ReferenceAbove32Bits", com({{"CIDADES", J::array({J::array({5, 4294967297, "X"})})}}), false,
                   "CIDADES: linha id 5: posição 1 (IDUF): inteiro fora da faixa: 4294967297",
                   "SELECT COUNT(*) FROM CIDADE", "1"},
        CasoHostil{"ChildIdAbove32Bits",
                   com({{"CLIFORS", J::array({cliente(500, "", {{"FONES", J::array({J::array({4294967297, "1", ""})})}})})}}),
                   false, "CLIFORS: linha id 500: FONES: posição 0: inteiro fora da faixa: 4294967297",
                   "SELECT COUNT(*) FROM CLIFOR_FONE", "0"},
        CasoHostil{"PermissionAbove32Bits",
                   com({{"USERS", J::array({usuario(40, "Ana", "s", J::array({J::array({"4294967297;1"})}))})}}),
                   false, "USERS: linha id 40: permissão com id não inteiro de 32 bits",
                   "SELECT COUNT(*) FROM USUARIO_PERMISSAO", "0"},
        CasoHostil{"DecimalBeyondItsColumn",
                   com({{"PRODSERVS", J::array({produto(100, "A", "99999999999999999999,99")})}}), false,
                   "PRODSERVS: linha id 100: posição 10 (VLCOM): decimal maior que a coluna: \"99999999999999999999,99\"",
                   "SELECT COUNT(*) FROM PRODSERV", "0"},
        CasoHostil{"LargestDecimalTheColumnHolds",
                   com({{"PRODSERVS", J::array({produto(100, "A", "-9999999999999,99")})}}), true, "",
                   "SELECT CAST(VL_COMPRA AS VARCHAR(30)) FROM PRODSERV WHERE ID_PRODSERV = 100", "-9999999999999.99"},
        CasoHostil{"IntegersAsIntegralNumbersAndTexts",
                   com({{"UFS", J::array({J::array({3.0, "PR", "7"}), J::array({" 4 ", "SC", 8.0})})}}), true, "",
                   "SELECT LIST(ID_ESTADO || '=' || DS_ESTADO || NR_SEQ, ',') FROM (SELECT * FROM ESTADO ORDER BY 1)",
                   "1=SP1,3=PR7,4=SC8"},
        CasoHostil{"IntegerWithAFraction", com({{"UFS", J::array({J::array({3.5, "PR", 7})})}}), false,
                   "UFS: linha id 3.5: posição 0 (IDUF): valor não é um inteiro: 3.5", "SELECT COUNT(*) FROM ESTADO",
                   "1"},
        // Nothing is written, and each is noted in the log.
        CasoHostil{"SectionsThatAreNoLists",
                   com({{"TABSPRECOS", true}, {"UFS", 5}, {"CIDADES", "x\r\ny"}, {"COLABS", 0.5}}), true,
                   "\rAVISO [2021-03-04]: TABSPRECOS: não é uma lista: true"
                   "\rAVISO [2021-03-04]: UFS: não é uma lista: 5"
                   "\rAVISO [2021-03-04]: CIDADES: não é uma lista: \"x\\r\\ny\""
                   "\rAVISO [2021-03-04]: COLABS: não é uma lista: 0.5",
                   "SELECT COUNT(*) FROM ESTADO", "1"},
        CasoHostil{"ErrorCodeAsText", R"([{"ID_ERRO":"0","UFS":[[2,"RJ",2]]}])", true, "",
                   "SELECT COUNT(*) FROM ESTADO", "2"},
        CasoHostil{"ErrorCodeAsDecimal", R"([{"ID_ERRO":0.0,"UFS":[[2,"RJ",2]]}])", true, "",
                   "SELECT COUNT(*) FROM ESTADO", "2"},
        CasoHostil{"TextOutsideWin1252", com({{"CIDADES", J::array({J::array({10, 1, "Łódź 😀 Kraków"})})}}), true,
                   "", "SELECT DS_CIDADE FROM CIDADE WHERE ID_CIDADE = 10", "Lódz ? Kraków"},
        CasoHostil{"TextLongerThanItsColumn",
                   com({{"UFS", J::array({J::array({2, "RJ", 2}), J::array({3, "XYZ", 3})})}}), false,
                   "UFS: linha id 3: ", "SELECT COUNT(*) FROM ESTADO", "2"},
        CasoHostil{"NestedFiftyThousandLevels",
                   R"([{"ID_ERRO":0,"UFS":[[2,"RJ",2]],"EXTRA":)" + aninhado(50000) + "}]", false,
                   "ERRO API WEB (parse json)", "SELECT COUNT(*) FROM ESTADO", "1"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- users, customers, staff ---------------------------------------------------------

TEST_F(RefreshaDiaTeste, UsuariosComSenhaEmHashEPermissoesPodadas) {
    // Permission rows 7 and 8 exist for users 40 and 41 but are not in the answer, so they should
    // be pruned.
    sql("INSERT INTO USUARIO_PERMISSAO (ID_USUARIO_PERMISSAO, ID_USUARIO_UNIDADE, ID_PERMISSAO) VALUES (7, 40, 1)");
    sql("INSERT INTO USUARIO_PERMISSAO (ID_USUARIO_PERMISSAO, ID_USUARIO_UNIDADE, ID_PERMISSAO) VALUES (8, 41, 1)");
    // User 40 has an empty name and two permission pairs. User 41 has no PERMS object at all.
    const J users = J::array({usuario(40, "", "segredo1", J::array({J::array({"5;2"}), J::array({"9;3"})})),
                              usuario(41, "Bia", "segredo2")});
    EXPECT_TRUE(roda_secoes({{"USERS", users}})) << ds_logproc.toStdString();
    const QString senha = valor("SELECT DS_SENHA FROM USUARIO WHERE ID_USUARIO_UNIDADE = 40").toString();
    // The stored password is in hash form, it checks against the plain text, and it does not
    // contain it.
    EXPECT_TRUE(eh_hash_senha(senha));
    EXPECT_TRUE(confere_senha("segredo1", senha));
    EXPECT_FALSE(senha.contains("segredo1"));
    // An empty name and the empty CPF at position 2 are both stored as NULL.
    EXPECT_TRUE(valor("SELECT NM_USUARIO FROM USUARIO WHERE ID_USUARIO_UNIDADE = 40").isNull());
    EXPECT_TRUE(valor("SELECT NR_CPF FROM USUARIO WHERE ID_USUARIO_UNIDADE = 40").isNull());
    // User 40 keeps permissions 5 and 9, with 7 pruned. User 41 had no PERMS object, so row 8 is
    // removed.
    EXPECT_EQ(conta("USUARIO_PERMISSAO", "ID_USUARIO_UNIDADE = 40"), 2);
    EXPECT_EQ(conta("USUARIO_PERMISSAO", "ID_USUARIO_PERMISSAO = 9 AND ID_PERMISSAO = 3"), 1);
    EXPECT_EQ(conta("USUARIO_PERMISSAO", "ID_USUARIO_UNIDADE = 41"), 0);
    EXPECT_EQ(qt_usuarios, 2);

    // An empty PERMS removes all; a text without ";" ends the step.
    EXPECT_TRUE(roda_secoes({{"USERS", J::array({usuario(40, "Ana", "segredo1", J::array())})}}));
    // An empty PERMS list removes every permission of the user.
    EXPECT_EQ(conta("USUARIO_PERMISSAO"), 0);
    // A PERMS text with no ";" cannot be split into id and permission, so the step fails.
    EXPECT_FALSE(roda_secoes({{"USERS", J::array({usuario(40, "Ana", "s", J::array({J::array({"5) OR (1=1"})}))})}}));
    EXPECT_TRUE(ds_logproc.contains(erro_linha()));
}

TEST_F(RefreshaDiaTeste, ClientesComFilhosPodadosEDatas) {
    // Child values that are empty or blank-only test which child columns store NULL.
    const J filhos = {{"FONES", J::array({J::array({11, "(11) 5555-0000", ""})})},
                      {"EMAILS", J::array({J::array({21, "m@x.com", "casa"}), J::array({22, "m2@x.com", " "})})},
                      {"ENDERECOS", J::array({J::array({31, "Rua A", "10", "", " ", "  ", 3550308, "Casa"})})}};
    EXPECT_TRUE(roda_secoes({{"CLIFORS", J::array({cliente(500, "", filhos)})}})) << ds_logproc.toStdString();
    // Blank or empty values in CLIFOR and its children are stored as NULL, including the empty
    // birth date.
    EXPECT_TRUE(valor("SELECT NM_CLIFOR_PREF FROM CLIFOR WHERE ID_CLIFOR = 500").isNull());
    EXPECT_TRUE(valor("SELECT DT_NASC_FUND FROM CLIFOR WHERE ID_CLIFOR = 500").isNull());
    EXPECT_TRUE(valor("SELECT NR_RG_IE FROM CLIFOR WHERE ID_CLIFOR = 500").isNull());
    EXPECT_TRUE(valor("SELECT DS_MARCADOR FROM CLIFOR_FONE WHERE ID_CLIFOR_FONE = 11").isNull());
    EXPECT_TRUE(valor("SELECT DS_CEP FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = 31").isNull());
    EXPECT_TRUE(valor("SELECT DS_BAIRRO FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = 31").isNull());
    // E-mail 22 is stored even though its marker is a single blank.
    EXPECT_EQ(conta("CLIFOR_MAIL", "ID_CLIFOR = 500"), 2);
    EXPECT_EQ(qt_clientes, 1);

    // Next day: only one e-mail listed.
    const J so_mail = {{"EMAILS", J::array({J::array({22, "m2@x.com", ""})})}};
    // Next day, only EMAILS lists e-mail 22: e-mail 21 is pruned, and the missing FONES and
    // ENDERECOS lists remove those rows.
    EXPECT_TRUE(roda_secoes({{"CLIFORS", J::array({cliente(500, "1990-05-17", so_mail)})}}));
    // A valid date at position 12 now fills the field that was NULL.
    EXPECT_EQ(valor("SELECT DT_NASC_FUND FROM CLIFOR WHERE ID_CLIFOR = 500").toDate(), QDate(1990, 5, 17));
    EXPECT_EQ(conta("CLIFOR_MAIL", "ID_CLIFOR = 500"), 1);
    EXPECT_EQ(conta("CLIFOR_FONE"), 0);
    EXPECT_EQ(conta("CLIFOR_ENDERECO"), 0);

    // An impossible date ends the step, and customer 501 is not stored.
    EXPECT_FALSE(roda_secoes({{"CLIFORS", J::array({cliente(501, "2021-02-30")})}}));
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha()));
    EXPECT_EQ(conta("CLIFOR", "ID_CLIFOR = 501"), 0);
}

// Empty lists and child objects as the service's encoder writes them: [] or
// {} mean nothing there, never a failed step.
TEST_F(RefreshaDiaTeste, ListasEObjetosVaziosNaoParamOPasso) {
    // The first run stores customer 500 with one phone and one e-mail, so the second run has
    // something to prune.
    const J filhos = {{"FONES", J::array({J::array({11, "(11) 5555-0000", ""})})},
                      {"EMAILS", J::array({J::array({21, "m@x.com", "casa"})})}};
    ASSERT_TRUE(roda_secoes({{"CLIFORS", J::array({cliente(500, "", filhos)})}})) << ds_logproc.toStdString();

    // An empty section written as {}, the child object written as [] and a
    // child list written as {}: stored, children pruned, step done.
    const J fones_vazio = {{"FONES", J::object()}, {"EMAILS", J::array({J::array({21, "m@x.com", "casa"})})}};
    // UFS as {} is treated as an empty list. Customer 501's children given as [] means no
    // children. FONES as {} empties the phones, while EMAILS keeps row 21.
    EXPECT_TRUE(roda_secoes({{"UFS", J::object()},
                             {"CLIFORS", J::array({cliente(500, "", fones_vazio), cliente(501, "", J::array())})}}))
        << ds_logproc.toStdString();
    EXPECT_FALSE(erro_sync);
    EXPECT_TRUE(ds_logproc.isEmpty()) << ds_logproc.toStdString();
    EXPECT_EQ(conta("ESTADO"), 0);
    EXPECT_EQ(conta("CLIFOR", "ID_CLIFOR IN (500, 501)"), 2);
    EXPECT_EQ(conta("CLIFOR_FONE"), 0);
    EXPECT_EQ(conta("CLIFOR_MAIL", "ID_CLIFOR = 500"), 1);
    // qt_clientes counts one row from the first run and two from the second.
    EXPECT_EQ(qt_clientes, 3);

    // A section that holds something other than rows still ends the step.
    EXPECT_FALSE(roda_secoes({{"UFS", J{{"a", J::array({1, "SP", 1})}}}}));
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha())) << ds_logproc.toStdString();
}

TEST_F(RefreshaDiaTeste, ColaboradoresComUsuarioEHorarios) {
    // ESPECIALIDADES pairs a child id with a specialty id, one given as text. HORARIOS holds id,
    // weekday, time and minutes. HORARIOS_BLK holds id, dates, times and a reason.
    const J filhos = {{"ESPECIALIDADES", J::array({J::array({1, 2}), J::array({2, "3"})})},
                      {"HORARIOS", J::array({J::array({10, 1, "08:30:00", 60})})},
                      {"HORARIOS_BLK", J::array({J::array({20, "2021-03-05", "2021-03-06", "09:00", "12:00", ""})})}};
    EXPECT_TRUE(roda_secoes({{"COLABS", J::array({colab(70, 40, filhos)})}})) << ds_logproc.toStdString();
    // The blank dismissal date is stored as NULL, and "1500,50" is checked as 150050 hundredths.
    EXPECT_EQ(valor("SELECT DT_ADMISSAO FROM COLAB WHERE ID_COLAB = 70").toDate(), QDate(2020, 1, 2));
    EXPECT_TRUE(valor("SELECT DT_DEMISSAO FROM COLAB WHERE ID_COLAB = 70").isNull());
    EXPECT_EQ(valor("SELECT CAST(VL_SALARIO * 100 AS INTEGER) FROM COLAB WHERE ID_COLAB = 70").toInt(), 150050);
    EXPECT_EQ(valor("SELECT ID_CARGO FROM COLAB WHERE ID_COLAB = 70").toInt(), 3);
    EXPECT_EQ(valor("SELECT ID_USUARIO_UNIDADE FROM COLAB_USUARIO WHERE ID_COLAB = 70").toInt(), 40);
    EXPECT_EQ(conta("COLAB_ESPEC", "ID_COLAB = 70 AND ID_ESPECIALIDADE IN (2, 3)"), 2);
    // "08:30:00" and "12:00" are both stored as times. The second was given without seconds.
    EXPECT_EQ(valor("SELECT DT_HORARIO FROM COLAB_HORARIO WHERE ID_COLAB_HORARIO = 10").toTime(), QTime(8, 30));
    EXPECT_EQ(valor("SELECT HR_FIM FROM COLAB_HORBLK WHERE ID_COLAB_HORBLK = 20").toTime(), QTime(12, 0));
    EXPECT_EQ(qt_colabs, 1);

    // A user id of 0 removes the colab's user link, and with no children object every specialty,
    // schedule and block row is removed.
    EXPECT_TRUE(roda_secoes({{"COLABS", J::array({colab(70, 0)})}}));
    EXPECT_EQ(conta("COLAB_USUARIO"), 0);
    EXPECT_EQ(conta("COLAB_ESPEC") + conta("COLAB_HORARIO") + conta("COLAB_HORBLK"), 0);
}

// ---- user options --------------------------------------------------------------------------

// The web is the master of user options, also of which user a row belongs
// to; a user still ends with one row per option, which every reader of it
// takes as the user's value.
TEST_F(RefreshaDiaTeste, AUserKeepsOneRowPerOptionAndEveryReaderOfItWorks) {
    // Each case gives the answer's user option rows and the table afterwards as
    // "id|user|option|value" in id order. It also gives qt_cfg_usuario and user 41's value read
    // back afterwards.
    struct Caso {
        const char* nome;
        J linhas;
        const char* depois;
        int contadas;
        const char* valor_41;  // user 41's option afterwards, "x" when it has none
    } casos[] = {
        {"the option under a new id", J::array({J::array({700, 40, "op_ValAuto", "1"})}),
         "612|40|COR|azul; 613|41|op_ValAuto|0; 700|40|op_ValAuto|1", 1, "0"},
        {"another user's row given to this user", J::array({J::array({613, 40, "op_ValAuto", "1"})}),
         "612|40|COR|azul; 613|40|op_ValAuto|1", 1, "x"},
        {"the option twice under new ids",
         J::array({J::array({700, 40, "op_ValAuto", "2"}), J::array({701, 40, "op_ValAuto", "1"})}),
         "612|40|COR|azul; 613|41|op_ValAuto|0; 701|40|op_ValAuto|1", 2, "0"},
        {"the option under its own id", J::array({J::array({611, 40, "op_ValAuto", "1"})}),
         "611|40|op_ValAuto|1; 612|40|COR|azul; 613|41|op_ValAuto|0", 1, "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case starts from the same three rows: user 40 with op_ValAuto 2 and COR, and user
        // 41 with op_ValAuto 0.
        sql("DELETE FROM PARAMETRO_USR");
        for (const char* linha : {"611, 40, 'op_ValAuto', '2'", "612, 40, 'COR', 'azul'", "613, 41, 'op_ValAuto', '0'"})
            sql(QStringLiteral("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, "
                               "DS_PARAMETRO_USR) VALUES (%1)").arg(QLatin1String(linha)));
        // Reset per case, since the fixture zeroes counters only once per test.
        qt_cfg_usuario = 0;
        EXPECT_TRUE(roda_secoes({{"PARAMS_USR", c.linhas}})) << ds_logproc.toStdString();
        EXPECT_TRUE(ds_logproc.isEmpty()) << ds_logproc.toStdString();
        // The expected rows show the rule. A new id replaces the same user's row of that option.
        // Row 613 moved to user 40 replaces 611 and leaves user 41 without the option. Of two new
        // ids, the later one survives, yet both are counted.
        EXPECT_EQ(linhas("SELECT ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR "
                         "FROM PARAMETRO_USR ORDER BY ID_PARAMETRO_USR")
                      .join("; ")
                      .toStdString(),
                  c.depois);
        EXPECT_EQ(qt_cfg_usuario, c.contadas);

        // veire_parametro_usr returns the user's value, or the default "x" when the user has no
        // row for that option.
        EXPECT_EQ(dm->veire_parametro_usr(40, "op_ValAuto", "x").toStdString(), "1");
        EXPECT_EQ(dm->veire_parametro_usr(41, "op_ValAuto", "x").toStdString(), c.valor_41);
        // The config window and the order item read the logged-in user's options, so user 40 is
        // set here and reset to 0 at the end of each case.
        id_usuario_logado = 40;
        TfConfig janela(nullptr);
        EXPECT_NO_THROW(janela.carrega_dados());
        EXPECT_TRUE(janela.cb_opValAutoCD->isChecked());
        // The global is set to -1 first so that a value left by an earlier case cannot pass the
        // check.
        pvi_op_vl_auto = -1;
        EXPECT_NO_THROW(TfPedVenItem item(nullptr));
        EXPECT_EQ(pvi_op_vl_auto, 1);
        id_usuario_logado = 0;
    }
}

// The unit too holds one row per option: an option under a new id replaces
// the unit's other rows of it, and the comanda's header reads the new row.
TEST_F(RefreshaDiaTeste, AUnitKeepsOneRowPerOptionAndTheComandaReadsTheNewRow) {
    // Each case gives the answer's unit option rows, the table afterwards as "id|option|value",
    // and the name the comanda header should show.
    struct Caso {
        const char* nome;
        J linhas;
        const char* depois;
        const char* nome_impresso;
    } casos[] = {
        {"the name under a new id", J::array({J::array({620, "nmLic", "Loja Nova", 0})}),
         "602|foneLic|(11) 4000-0602; 620|nmLic|Loja Nova", "Loja Nova"},
        {"the name under its own id", J::array({J::array({600, "nmLic", "Loja Nova", 0})}),
         "600|nmLic|Loja Nova; 602|foneLic|(11) 4000-0602", "Loja Nova"},
        {"the name twice under new ids",
         J::array({J::array({620, "nmLic", "Loja A", 0}), J::array({621, "nmLic", "Loja B", 0})}),
         "602|foneLic|(11) 4000-0602; 621|nmLic|Loja B", "Loja B"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows 600 and 601 both hold nmLic, and row 602 holds the phone that no case touches.
        sql("DELETE FROM PARAMETRO_UNI");
        // An older station's two rows of the name.
        for (const char* linha : {"600, 'nmLic', 'Loja Velha'", "601, 'nmLic', 'Loja Velha Duplicada'",
                                  "602, 'foneLic', '(11) 4000-0602'"})
            sql(QStringLiteral("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI) "
                               "VALUES (%1)").arg(QLatin1String(linha)));
        // With two name rows, the comanda header shows row 601's value. After the refresh only one
        // nmLic row remains, so the header reads that one.
        EXPECT_EQ(le_dados_comanda(0, QString()).nm_lic.toStdString(), "Loja Velha Duplicada");
        EXPECT_TRUE(roda_secoes({{"PARAMS_UNI", c.linhas}})) << ds_logproc.toStdString();
        const std::string depois = linhas("SELECT ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI "
                                          "FROM PARAMETRO_UNI ORDER BY ID_PARAMETRO_UNI")
                                       .join("; ")
                                       .toStdString();
        // A new id removes both old name rows. Updating 600 by its own id removes 601. Of two new
        // ids, 621 survives.
        EXPECT_EQ(depois, c.depois);
        const dados_comanda d = le_dados_comanda(0, QString());
        EXPECT_EQ(d.nm_lic.toStdString(), c.nome_impresso);
        // The phone option, not in the answer, stays readable unchanged.
        EXPECT_EQ(d.fone_lic.toStdString(), "(11) 4000-0602");
    }
}

// A row the step cannot read ends it with the row's line, as in every
// section; the rows before it stay stored, each user with one row per option.
TEST_F(RefreshaDiaTeste, AnUnreadableUserOptionRowEndsTheStepAfterTheRowsBeforeIt) {
    // Row 611 is user 40's old op_ValAuto, which the first answer row should replace.
    sql("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) "
        "VALUES (611, 40, 'op_ValAuto', '2')");
    // The second row has "x" as its user id, so the third row is never read.
    const J linhas_usr = J::array({J::array({700, 40, "op_ValAuto", "1"}), J::array({701, "x", "COR", "azul"}),
                                   J::array({702, 41, "TEMA", "escuro"})});
    // The log names the row id and the IDUU position. Row 700 has replaced 611, row 702 is absent,
    // and the counter counts only row 700.
    EXPECT_FALSE(roda_secoes({{"PARAMS_USR", linhas_usr}}));
    EXPECT_TRUE(ds_logproc.startsWith(erro_linha() + "PARAMS_USR: linha id 701: posição 1 (IDUU): "))
        << ds_logproc.toStdString();
    EXPECT_EQ(ds_logproc.count('\r'), 1);
    EXPECT_EQ(linhas("SELECT ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR "
                     "FROM PARAMETRO_USR ORDER BY ID_PARAMETRO_USR")
                  .join("; ")
                  .toStdString(),
              "700|40|op_ValAuto|1");
    EXPECT_EQ(qt_cfg_usuario, 1);
}

// ---- parameters and files ---------------------------------------------------------------

class RefreshaDiaFtpTeste : public RefreshaDiaTeste {
protected:
    // Adds a loopback FTP server and writes its host, user and password into the ini's FTP section
    // for the step to log in with. tmp is the TMP folder next to the executable, checked for
    // leftover downloads.
    void SetUp() override {
        RefreshaDiaTeste::SetUp();
        // Starting the server is skipped when the base SetUp already failed fatally.
        if (HasFatalFailure()) return;
        ASSERT_NO_THROW(ftp = std::make_unique<ServidorFtp>("ftpu01", "Senh@12345"));
        grava_ini("FTP", "Host", ftp->host());
        grava_ini("FTP", "Usuario", "ftpu01");
        grava_ini("FTP", "Senha", "Senh@12345");
        tmp = QCoreApplication::applicationDirPath() + "/TMP";
    }
    // The server is stopped before the base teardown runs.
    void TearDown() override {
        ftp.reset();
        RefreshaDiaTeste::TearDown();
    }
    std::unique_ptr<ServidorFtp> ftp;
    QString tmp;
};

TEST_F(RefreshaDiaFtpTeste, ArquivosBaixadosVaoParaOBlob) {
    // The content starts with a PNG signature and then 3000 zero bytes, so the blob comparison
    // shows that embedded NUL bytes survive byte for byte.
    QByteArray logo("\x89PNG\r\n\x1a\n", 8);
    logo += QByteArray(3000, '\0') + "fim";
    // Files go under "/00012/", the unit 12 that roda sends, written with five digits.
    ftp->poe_arquivo("/00012/logo.png", logo);
    ftp->poe_arquivo("/00012/rodape.txt", "Obrigado!");
    // Row 1 has no file. Rows 2 and 3 have OP_HAS_FILE 1, and row 3 gives it as the text "1",
    // which is also accepted.
    const J params = J::array({J::array({1, "pNOME", "Loja", 0}), J::array({2, "pLOGO", "logo.png", 1}),
                               J::array({3, "pRODAPE", "rodape.txt", "1"})});
    EXPECT_TRUE(roda_secoes({{"PARAMS_UNI", params}})) << ds_logproc.toStdString();
    EXPECT_TRUE(valor("SELECT FL_PARAMETRO_FILE FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 1").isNull());
    EXPECT_EQ(valor("SELECT OP_HAS_FILE FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 1").toInt(), 0);
    // The blob equals the downloaded bytes, while DS_PARAMETRO_UNI keeps the file name.
    EXPECT_EQ(valor("SELECT FL_PARAMETRO_FILE FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 2").toByteArray(), logo);
    EXPECT_EQ(valor("SELECT DS_PARAMETRO_UNI FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 2").toString(),
              QString("logo.png"));
    EXPECT_EQ(valor("SELECT FL_PARAMETRO_FILE FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 3").toByteArray(),
              QByteArray("Obrigado!"));
    // One login for each of the two files fetched, and none for the row without a file.
    EXPECT_EQ(ftp->logins(), 2);
    // Downloaded copies are removed from tmp once stored.
    EXPECT_FALSE(QFile::exists(tmp + "/logo.png"));
    EXPECT_FALSE(QFile::exists(tmp + "/rodape.txt"));
    EXPECT_EQ(qt_cfg_unidade, 3);
    // The FTP password must not appear in the run log.
    EXPECT_FALSE(ds_logproc.contains("Senh@12345"));
}

TEST_F(RefreshaDiaFtpTeste, ArquivoVazioVaiComoBlobVazio) {
    ftp->poe_arquivo("/00012/vazio.txt", QByteArray());
    EXPECT_TRUE(roda_secoes({{"PARAMS_UNI", J::array({J::array({4, "pVAZIO", "vazio.txt", 1})})}}))
        << ds_logproc.toStdString();
    // COALESCE turns a NULL blob into -1, so 0 proves an empty file is stored as an empty blob
    // rather than NULL.
    EXPECT_EQ(valor("SELECT COALESCE(OCTET_LENGTH(FL_PARAMETRO_FILE), -1) FROM PARAMETRO_UNI WHERE ID_PARAMETRO_UNI = 4")
                  .toInt(),
              0);
    EXPECT_FALSE(QFile::exists(tmp + "/vazio.txt"));
}

TEST_F(RefreshaDiaFtpTeste, LoginRecusadoNaoGuardaArquivoVelho) {
    // A wrong password makes the FTP login fail.
    grava_ini("FTP", "Senha", "errada");
    // An old file named like the requested one is placed in tmp beforehand, to show it is not
    // stored when the download fails.
    QDir().mkpath(tmp);
    {
        QFile velho(tmp + "/velho.png");
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("antigo");
    }
    const J params = J::array({J::array({1, "pNOME", "Loja", 0}), J::array({2, "pLOGO", "velho.png", 1}),
                               J::array({3, "pOUTRO", "x", 0})});
    // Row 1 is stored before row 2's download fails. Row 3 and the PARAMS_USR section are never
    // written.
    EXPECT_FALSE(roda_secoes({{"PARAMS_UNI", params}, {"PARAMS_USR", J::array({J::array({7, 40, "k", "v"})})}}));
    const QStringList linhas = ds_logproc.split('\r', Qt::SkipEmptyParts);
    // Two log entries: the download error and then the day error line, in that order.
    ASSERT_EQ(linhas.size(), 2) << ds_logproc.toStdString();
    EXPECT_EQ(linhas[0], "ERRO DOWNLOAD ARQUIVO Dados de login inválidos. Contate o administrador do sistema");
    EXPECT_TRUE(linhas[1].startsWith("ERRO [" + DIA + "]: "));
    // The wrong password is not written to the log either.
    EXPECT_FALSE(ds_logproc.contains("errada"));
    EXPECT_EQ(conta("PARAMETRO_UNI"), 1);
    EXPECT_EQ(conta("PARAMETRO_USR"), 0);
}

TEST_F(RefreshaDiaFtpTeste, NomeHostilNaoSaiDaPasta) {
    // A file sits both at the FTP root and in the unit's folder, so any name that escaped the
    // folder would find something to fetch.
    ftp->poe_arquivo("/escape.txt", "fora");
    ftp->poe_arquivo("/00012/escape.txt", "dentro");
    // The local path just outside tmp is cleared first, so its absence at the end means nothing
    // was written there.
    const QString fora = QCoreApplication::applicationDirPath() + "/escape.txt";
    QFile::remove(fora);
    // Each name is rejected before any login. The step fails with the day line and stores nothing,
    // and no file is created outside the folder.
    for (const char* nome : {"../escape.txt", "..\\escape.txt", "/escape.txt", ".."}) {
        SCOPED_TRACE(nome);
        // Both flags are reset per name, since a true erro_sync would skip the next request.
        erro_sync = false;
        ds_logproc.clear();
        EXPECT_FALSE(roda_secoes({{"PARAMS_UNI", J::array({J::array({2, "pLOGO", nome, 1})})}}));
        EXPECT_TRUE(ds_logproc.startsWith(erro_linha())) << ds_logproc.toStdString();
    }
    EXPECT_FALSE(QFile::exists(fora));
    EXPECT_EQ(ftp->logins(), 0);
    EXPECT_EQ(conta("PARAMETRO_UNI"), 0);
}

} // namespace
