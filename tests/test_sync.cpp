// Synchronisation engine: planning of day steps, upload of one day, end of a
// run with its log, against the loopback web service and a fresh database.
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QRegularExpression>
#include <memory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "shell/u_fmmenu.h"
#include "shell/u_fshowlog.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "support/base_teste.h"
#include "support/servidor_web.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"
#include "sync/u_procomum.h"

namespace {

using ojson = nlohmann::ordered_json;

constexpr int ESTACAO = 3;
// PLANO, UPLOAD and REFRESH are the script names the loopback server answers by; every count,
// queued answer and captured request in these tests is keyed by one of them, so a changed name on
// the engine's side shows up as a zero count rather than a wrong value.
constexpr const char* PLANO = "lstDiasRefreshar2.php";
constexpr const char* UPLOAD = "refreshaDia_L2W.php";
constexpr const char* REFRESH = "refreshaDia_W2L.php";

// Base fixture for every suite below: on top of the web and database base it writes the station's
// identity and the first-access flags, so each case starts as a first run of station ESTACAO of
// unit 10.
class Sync : public BaseWebTeste {
protected:
    // The base SetUp runs first and a fatal failure there stops here, so no ini or SQL write is
    // attempted against a database or server that failed to come up.
    void SetUp() override {
        BaseWebTeste::SetUp();
        if (HasFatalFailure()) return;
        // The engine's state is global: no run's outcome carries into the next case.
        erro_sync = false;
        atualiza_versao = false;
        ds_logproc.clear();
        ar_sync_paths.clear();
        // Unit 10 with key KEYU and station ESTACAO with key KEYE: these exact values are what the
        // planning test reads back from the request body, and the upload tests pass 10 and "KEYU"
        // to refresha_dia_l2w to match.
        define_identidade(10, "KEYU", ESTACAO, "KEYE");
        // The station name the log's head line must end with, as " - CAIXA 1".
        grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 1");
        // Both flags start at "1" so a case can see an accepted planning answer clear them to "0";
        // FirstAccess is what the planning request sends as OP_FA.
        grava_ini("Preferences", "FirstAccess", "1");
        grava_ini("Controls", "FirstSync", "1");
        // UPDATE OR INSERT ... MATCHING writes the row whether or not the fresh database already
        // has it; the planning request is expected to carry this value as ID_UDB 7.
        sql("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pID_UNIDADE_DATABASE', '7') "
            "MATCHING (ID_PARAMETRO)");
    }

    // A finished (or cancelled) order awaiting upload, last changed on `dia`.
    int pedido_mudado(const QString& dia, int op_status = 1) {
        // pedido_mudado builds an order on `dia` that is eligible for that day's upload; the cases
        // pass op_status 0 for a cancelled order (the upload test then expects a CANCEL member and
        // an empty DT_FINALIZACAO) and take 1 for a finished one.
        sementes::pedido p;
        p.op_status = op_status;
        p.op_status_atend = 3;
        // The mark that puts the order in the upload; the upload tests read it back through
        // marcado(), expecting 0 once a web id is written and 1 while the order still has to go
        // up.
        p.op_changed_l = 1;
        // The order's own time, 10:00 on the day; the upload test expects it back as DTHR_PEDVEN
        // "2026-03-02 10:00:00".
        p.dthr = QDateTime::fromString(dia + " 10:00:00", "yyyy-MM-dd HH:mm:ss");
        const int id = sementes::pedven(p);
        // %1 appears twice and both take the day, so for "2026-03-02" DT_UPDATE becomes 2026-03-02
        // 11:30:00 and DT_ADD 2026-03-02 09:00:00; %2 takes the new local id. DT_UPDATE on the day
        // is what files the order under that day's upload step, and DT_ADD is what the payload's
        // DT_ADD shows.
        sql(QString("UPDATE PEDVEN SET DT_UPDATE = '%1 11:30:00', DT_ADD = '%1 09:00:00' WHERE ID_PEDVEN_L = %2")
                .arg(dia)
                .arg(id));
        // The local id (ID_PEDVEN_L) the answers and the log lines refer to.
        return id;
    }

    // A row of the station's steps, as a text "id:sentido:passada:dia:de:ate:ativo:efetivado".
    QStringList passos(int estacao = ESTACAO) {
        // passos returns the station's SYNC_PATH rows as colon-joined texts so a whole plan can be
        // compared in one EXPECT; ORDER BY 1 sorts by ID_SYNC_PATH, so the list is in row-id
        // order, which is how the tests see which old rows were reused.
        QStringList r;
        dm->conectaire();
        dm->MySQL1.Close();
        dm->MySQL1.SQL("SELECT ID_SYNC_PATH, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, HR_TO, OP_ATIVO, OP_EFETIVADO "
                       "FROM SYNC_PATH WHERE ID_UNIDADE_ESTACAO = :IDUU ORDER BY 1");
        // Only the given station's rows; passos(ESTACAO + 1) is how the tests check another
        // station's row was left alone.
        dm->MySQL1.bind_int("IDUU", estacao);
        dm->MySQL1.Open();
        // The query object's cursor is walked to eof with Next; an empty result gives an empty
        // list, which the tests read as "nothing planned".
        while (!dm->MySQL1.eof()) {
            // Dates at day precision and times at second precision, so
            // "1:0:0:2026-03-02:2026-03-02 00:00:01:2026-03-02 23:59:59:1:0" reads row 1,
            // direction 0 (upload), pass 0, the day, from 00:00:01 to 23:59:59, active 1, not yet
            // done.
            r << QString("%1:%2:%3:%4:%5:%6:%7:%8")
                     .arg(dm->MySQL1.campo_int("ID_SYNC_PATH"))
                     .arg(dm->MySQL1.campo_int("OP_SENTIDO"))
                     .arg(dm->MySQL1.campo_int("NR_PASSADA"))
                     .arg(dm->MySQL1.campo_data("DT_MOVIMENTO").toString("yyyy-MM-dd"))
                     .arg(dm->MySQL1.campo_datahora("HR_FROM").toString("yyyy-MM-dd HH:mm:ss"))
                     .arg(dm->MySQL1.campo_datahora("HR_TO").toString("yyyy-MM-dd HH:mm:ss"))
                     .arg(dm->MySQL1.campo_int("OP_ATIVO"))
                     .arg(dm->MySQL1.campo_int("OP_EFETIVADO"));
            dm->MySQL1.Next();
        }
        // The query is closed and the connection released before returning, so the engine's next
        // call starts with the query object as the helper found it.
        dm->MySQL1.Close();
        dm->desconectaire();
        return r;
    }

    // linha_sync inserts a refresh-direction row (direction 1, pass 2) on 2020-01-01 covering the
    // whole day, with the given active and done flags; the tests use it to stand for rows left by
    // earlier plans, either pending (1, 0) or finished.
    void linha_sync(int estacao, int ativo, int efetivado) {
        sql(QString("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, HR_TO, "
                    "OP_ATIVO, OP_EFETIVADO) VALUES (%1, 1, 2, '2020-01-01', '2020-01-01 00:00:01', "
                    "'2020-01-01 23:59:59', %2, %3)")
                .arg(estacao)
                .arg(ativo)
                .arg(efetivado));
    }

    // The run log separates its lines with '\r'; element 0 is the head line, so a case that sets
    // ds_logproc = "inicio" first reads only its own lines with mid(1).
    QStringList linhas_log() const { return ds_logproc.split('\r'); }
};

// A JSON text nested `niveis` deep inside a member the module ignores.
std::string aninhado(int niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); }

// One answer object with code 0 and zero days: the answer the engine is expected to log as "Sem
// atualizações." and plan nothing from.
ojson plano_vazio() { return ojson::array({{{"ID_ERRO", 0}, {"DS_ERRO", ""}, {"QT_DIAS_REFRESHAR", 0}}}); }

// ---- planning -----------------------------------------------------------------

TEST_F(Sync, PlanningRequestCarriesTheIdentityInOrder) {
    // Queues the answer the next PLANO request gets.
    web->responde_json(PLANO, plano_vazio());
    prepara_sync(nullptr);
    // Exactly one planning request per run.
    ASSERT_EQ(web->conta(PLANO), 1u);
    const ojson p = web->ultimo(PLANO).json();
    // The keys are collected by iterating p, an ordered_json, whose iteration follows the order in
    // which members were added, so the check below is on the order the members arrive in.
    std::vector<std::string> membros;
    for (auto it = p.begin(); it != p.end(); ++it) membros.push_back(it.key());
    // The identity fields come first, then the watermark, then the unit database id, the
    // first-access flag and the version key.
    EXPECT_EQ(membros, (std::vector<std::string>{"ID_UNIDADE", "CD_KEY_UNIDADE", "ID_UNIDADE_ESTACAO",
                                                 "CD_KEY_UNIDADE_ESTACAO", "ID_ESTACAO", "DT_LAST_UPDT", "ID_UE",
                                                 "ID_UDB", "OP_FA", "NR_V_DSK"}));
    EXPECT_EQ(p["ID_UNIDADE"], 10);
    EXPECT_EQ(p["CD_KEY_UNIDADE"], "KEYU");
    EXPECT_EQ(p["ID_UNIDADE_ESTACAO"], ESTACAO);
    EXPECT_EQ(p["CD_KEY_UNIDADE_ESTACAO"], "KEYE");
    // No watermark was written in this case, so this is the value the request is expected to fall
    // back to.
    EXPECT_EQ(p["DT_LAST_UPDT"], "2005-01-01 00:00:01");
    EXPECT_EQ(p["ID_UE"], ESTACAO);
    EXPECT_EQ(p["ID_UDB"], 7);
    EXPECT_EQ(p["OP_FA"], 1);
    // The version member must equal the key derived from the installed version, so a version
    // mismatch is judged by the web service from this text.
    EXPECT_EQ(p["NR_V_DSK"], chave_versao(versao_instalada()).toStdString());
    // The value of ID_ESTACAO is not fixed by this test; only its JSON kind is.
    EXPECT_TRUE(p["ID_ESTACAO"].is_string());
    // The head line of the run log is written before the request and ends with the station name
    // from SetUp.
    EXPECT_TRUE(linhas_log().first().endsWith(" - CAIXA 1"));
}

// One planning answer and what it must lead to; each case is a row of the table passed to
// INSTANTIATE_TEST_SUITE_P below.
struct CasoPlano {
    const char* nome;
    // HTTP status the loopback server answers with; the EmptyAnswer case uses 500.
    int status;
    std::string corpo;        // the planning answer as sent
    bool sim_versao;          // the clerk's answer to the version question
    // Expected erro_sync after prepara_sync.
    bool erro;
    const char* ultima_linha; // the log's last line (prefix)
    // Expected FirstAccess after the run: "0" once an answer with code 0 was accepted, "1" when
    // the answer was refused or could not be read.
    const char* first_access; // after the run
    bool atualiza;
};

// Gives gtest a readable label for a failing parameter instead of a byte dump of the struct.
void PrintTo(const CasoPlano& c, std::ostream* os) { *os << c.nome; }

// Sync's SetUp runs for every parameter, so each case starts from the same identity, flags and
// empty globals.
class SyncPlano : public Sync, public ::testing::WithParamInterface<CasoPlano> {};

TEST_P(SyncPlano, AnswerDecidesErrorLogAndFlags) {
    const CasoPlano& c = GetParam();
    // A changed order on 2026-03-02 so an upload step exists whatever the planning answer; the
    // checks below show that step survives every kind of failed answer.
    pedido_mudado("2026-03-02");
    // A parked watermark whose value must be the same after any of these answers, none of which
    // brings days that can all be read.
    grava_ini("Controls", "pDT_LAST_UPDT", "2026-01-01 00:00:00");
    web->responde(PLANO, c.status, c.corpo);
    // Queues the clerk's yes or no for the next question; only the OutdatedVersion cases ask one,
    // and only the Yes case is expected to set atualiza_versao.
    mensagens::fila_sim_nao(c.sim_versao);
    prepara_sync(nullptr);

    EXPECT_EQ(erro_sync, c.erro);
    EXPECT_EQ(atualiza_versao, c.atualiza);
    // startsWith, because several expected lines end in text the table leaves out (the rest of a
    // parse error, or " na resposta do servidor").
    EXPECT_TRUE(linhas_log().last().startsWith(QString::fromUtf8(c.ultima_linha))) << ds_logproc.toStdString();
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), c.first_access);
    // The parked watermark changes only with days to refresh.
    EXPECT_EQ(le_ini("Controls", "pDT_LAST_UPDT"), "2026-01-01 00:00:00");
    // The upload day stays planned whatever the web service said.
    EXPECT_EQ(passos(), QStringList{"1:0:0:2026-03-02:2026-03-02 00:00:01:2026-03-02 23:59:59:1:0"});
    // Steps are loaded into ar_sync_paths only when the planning did not fail: then the one upload
    // step, otherwise none, even though its row is written.
    EXPECT_EQ(ar_sync_paths.size(), c.erro ? 0u : 1u);
    // Only an outdated version asks the clerk, with its own caption and text.
    std::vector<mensagens::Registro> perguntas;
    // Only the records of kind Pergunta are kept; other message records do not count as a
    // question.
    for (const auto& r : mensagens::registros())
        if (r.tipo == mensagens::Tipo::Pergunta) perguntas.push_back(r);
    // ultima_linha is a const char*, so it is wrapped in std::string to compare text; comparing
    // the pointers would compare addresses.
    if (std::string(c.ultima_linha) == "Versao desatualizada") {
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_EQ(perguntas[0].titulo, "ERRO AO ATUALIZAR");
        EXPECT_EQ(perguntas[0].texto,
                  QString::fromUtf8("Versão desatualizada\r\rExiste uma nova versão deste sistema disponível.\rNão "
                                    "será possível sincronizar os dados até que a nova versão seja instalada.\r\rDeseja "
                                    "processar a atualização de versão agora?"));
    } else {
        EXPECT_TRUE(perguntas.empty());
    }
}

// Worked readings of the table: "ErrorCodeAsText" and "ErrorCodeAsDecimal" expect "0" and 0.0 both
// to count as code zero; a 32-bit overflow (4294967296, 4294967297) is refused by name rather than
// wrapped; "NestedFiftyThousandLevels" expects a parse error ("Erro: ") with FirstAccess still
// "1", so fifty thousand levels fail as unreadable before any member is read;
// "RefusedWithALineBreakInItsText" expects CR and LF each turned into a space. The last lambda
// names each case by its nome.
INSTANTIATE_TEST_SUITE_P(
    Respostas, SyncPlano,
    ::testing::Values(
        CasoPlano{"NothingToRefresh", 200, R"([{"ID_ERRO":0,"DS_ERRO":"","QT_DIAS_REFRESHAR":0}])", false, false,
                  "Sem atualizações.", "0", false},
        CasoPlano{"Refused", 200, R"([{"ID_ERRO":3,"DS_ERRO":"Chave inválida"}])", false, true,
                  "ERRO API WEB: Chave inválida", "1", false},
        CasoPlano{"EmptyAnswer", 500, "  \r\n", false, true, "ERRO API WEB", "1", false},
        CasoPlano{"NotJson", 200, "<html>erro</html>", false, true, "Erro: ", "1", false},
        // An accepted answer ends the first access even when its days
        // cannot be read; no step and no watermark comes of it.
        CasoPlano{"DaysWithoutEndOfPeriod", 200, R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":2}])", false, true,
                  "Erro: Campo DT_PER_MAX ausente", "0", false},
        CasoPlano{"EndOfPeriodNotADateTime", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"2026-03-08 01:00:00","DT_PER_MAX":"lixo",)"
                  R"("DIAS_REFRESHAR":[["2026-03-08",1]]}])",
                  false, true, "Erro: DT_PER_MAX: 'lixo'", "0", false},
        CasoPlano{"EndOfPeriodNotADateTimeWithoutDays", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MAX":"2026-02-30 10:00:00"}])", false, true,
                  "Erro: DT_PER_MAX: ", "0", false},
        CasoPlano{"StartOfPeriodNotADateTime", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"ontem","DT_PER_MAX":"2026-03-08 10:00:00",)"
                  R"("DIAS_REFRESHAR":[["2026-03-08",1]]}])",
                  false, true, "Erro: DT_PER_MIN: 'ontem'", "0", false},
        // A planning error names the member the web service got wrong.
        CasoPlano{"PassOutside32Bits", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":2,"DT_PER_MIN":"2026-03-08 01:00:00",)"
                  R"("DT_PER_MAX":"2026-03-09 10:00:00","DIAS_REFRESHAR":[["2026-03-08",1],["2026-03-09",4294967297]]}])",
                  false, true, "Erro: DIAS_REFRESHAR: elemento 1: posição 1: inteiro fora da faixa: 4294967297", "0",
                  false},
        CasoPlano{"DayNotAText", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"2026-03-08 01:00:00",)"
                  R"("DT_PER_MAX":"2026-03-08 10:00:00","DIAS_REFRESHAR":[[20260308,1]]}])",
                  false, true, "Erro: DIAS_REFRESHAR: elemento 0: posição 0: valor não é um texto: 20260308", "0", false},
        // The web's words stay on one line; a member of the wrong kind is
        // named in Portuguese, never in the JSON library's English.
        CasoPlano{"RefusedWithALineBreakInItsText", 200, "[{\"ID_ERRO\":3,\"DS_ERRO\":\"Chave\\r\\ninválida\"}]",
                  false, true, "ERRO API WEB: Chave  inválida", "1", false},
        CasoPlano{"ErrorTextNotAText", 200, R"([{"ID_ERRO":3,"DS_ERRO":404}])", false, true,
                  "Erro: DS_ERRO: valor não é um texto: 404", "1", false},
        CasoPlano{"EndOfPeriodNotAText", 200, R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MAX":20260310}])", false,
                  true, "Erro: DT_PER_MAX: valor não é um texto: 20260310", "0", false},
        CasoPlano{"DayNotAList", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"2026-03-08 01:00:00",)"
                  R"("DT_PER_MAX":"2026-03-08 10:00:00","DIAS_REFRESHAR":["2026-03-08"]}])",
                  false, true, "Erro: DIAS_REFRESHAR: elemento 0: não é uma lista", "0", false},
        CasoPlano{"DayWithoutItsPass", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":1,"DT_PER_MIN":"2026-03-08 01:00:00",)"
                  R"("DT_PER_MAX":"2026-03-08 10:00:00","DIAS_REFRESHAR":[["2026-03-08"]]}])",
                  false, true, "Erro: DIAS_REFRESHAR: elemento 0: posição 1: ausente", "0", false},
        CasoPlano{"DayCountOutside32Bits", 200, R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":4294967296}])", false, true,
                  "Erro: QT_DIAS_REFRESHAR: inteiro fora da faixa: 4294967296", "0", false},
        CasoPlano{"ErrorCodeAsText", 200, R"([{"ID_ERRO":"0","QT_DIAS_REFRESHAR":0}])", false, false,
                  "Sem atualizações.", "0", false},
        CasoPlano{"ErrorCodeAsDecimal", 200, R"([{"ID_ERRO":0.0,"QT_DIAS_REFRESHAR":0.0}])", false, false,
                  "Sem atualizações.", "0", false},
        CasoPlano{"NestedFiftyThousandLevels", 200,
                  R"([{"ID_ERRO":0,"QT_DIAS_REFRESHAR":0,"EXTRA":)" + aninhado(50000) + "}]", false, true,
                  "Erro: ", "1", false},
        CasoPlano{"OutdatedVersionNo", 200, R"([{"ID_ERRO":5}])", false, true, "Versao desatualizada", "1", false},
        CasoPlano{"OutdatedVersionYes", 200, R"([{"ID_ERRO":5}])", true, true, "Versao desatualizada", "1", true}),
    [](const auto& info) { return std::string(info.param.nome); });

// With nothing to refresh the log holds exactly the head and "Sem atualizações.", FirstSync is
// cleared, and no step row is written.
TEST_F(Sync, NothingToRefreshWritesTheFlagsAndPlansNothing) {
    web->responde_json(PLANO, plano_vazio());
    prepara_sync(nullptr);
    EXPECT_FALSE(erro_sync);
    EXPECT_TRUE(ar_sync_paths.empty());
    EXPECT_EQ(linhas_log().size(), 2);
    EXPECT_EQ(le_ini("Controls", "FirstSync"), "0");
    // No watermark was parked and none comes from an answer with no days, so the key reads empty.
    EXPECT_EQ(le_ini("Controls", "pDT_LAST_UPDT"), "");
    EXPECT_TRUE(passos().isEmpty());
}

// The first-access flag is expected to clear as soon as the answer's code is accepted, before its
// days are read; the second run below proves the cleared flag is what the next request sends.
TEST_F(Sync, AcceptedPlanningWithDaysButNoEndOfPeriodEndsTheFirstAccess) {
    grava_ini("Controls", "pDT_LAST_UPDT", "2026-02-20 18:45:00");
    web->responde_json(PLANO, ojson::array({{{"ID_ERRO", 0}, {"QT_DIAS_REFRESHAR", 2}}}));
    prepara_sync(nullptr);
    ASSERT_EQ(web->conta(PLANO), 1u);
    // This run's request still says first access, since the flag was "1" when it was built.
    EXPECT_EQ(web->ultimo(PLANO).json()["OP_FA"], 1);
    EXPECT_TRUE(erro_sync);
    // The table checks only a prefix; this case checks the whole message.
    EXPECT_EQ(linhas_log().last(), "Erro: Campo DT_PER_MAX ausente na resposta do servidor");
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), "0");
    // Neither a step nor the watermark comes of days that cannot be read,
    // and the answer's last flag is not reached.
    EXPECT_TRUE(passos().isEmpty());
    EXPECT_EQ(le_ini("Controls", "pDT_LAST_UPDT"), "2026-02-20 18:45:00");
    EXPECT_EQ(le_ini("Controls", "FirstSync"), "1");
    // Ends the failed run so the second prepara_sync starts a new one rather than continuing this
    // one.
    finaliza_sync();

    web->responde_json(PLANO, plano_vazio());
    prepara_sync(nullptr);
    ASSERT_EQ(web->conta(PLANO), 2u);
    // OP_FA now 0: the request reads FirstAccess as it was left by the first run.
    EXPECT_EQ(web->ultimo(PLANO).json()["OP_FA"], 0);
    EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
}

// Traces the step numbering: this station's finished rows 1 and 2 take the two upload days in day
// order, then its inactive rows 4 and 5 take the first two refresh days, and the third refresh day
// gets a new row 6; row 3 belongs to ESTACAO + 1 and is skipped.
TEST_F(Sync, UploadsTakeTheLowestRowsThenRefreshDaysInTheWebsOrder) {
    // Four rows of this station from earlier plans, one of another station.
    for (int i = 0; i < 2; ++i) linha_sync(ESTACAO, 1, 1);
    linha_sync(ESTACAO + 1, 1, 0);
    // Inactive but done rows; they come after rows 1 and 2 by id, so they are reused for the
    // refresh days.
    for (int i = 0; i < 2; ++i) linha_sync(ESTACAO, 0, 1);
    // A cancelled order and a finished one on 2026-03-05 give that day a single upload step, not
    // two.
    pedido_mudado("2026-03-05", 0);
    pedido_mudado("2026-03-02");
    pedido_mudado("2026-03-05");
    // Still open, or not changed: no upload.
    sementes::pedido aberto;
    aberto.op_changed_l = 1;
    sementes::pedven(aberto);

    // The days come out of date order on purpose (03-08, 03-10, 03-09); the plan is expected to
    // follow the answer's order, not sort them.
    web->responde_json(PLANO, ojson::array({{{"ID_ERRO", 0},
                                             {"QT_DIAS_REFRESHAR", 3},
                                             {"DT_PER_MIN", "2026-03-08 14:20:05"},
                                             {"DT_PER_MAX", "2026-03-10 08:15:00"},
                                             {"DIAS_REFRESHAR", ojson::array({ojson::array({"2026-03-08", 1}),
                                                                              ojson::array({"2026-03-10", 2}),
                                                                              ojson::array({"2026-03-09", 1})})}}}));
    prepara_sync(nullptr);
    ASSERT_FALSE(erro_sync) << ds_logproc.toStdString();
    // 2026-03-08 is DT_PER_MIN's day, so its step starts at 14:20:05; 2026-03-10 is DT_PER_MAX's
    // day, so its step ends at 08:15:00; 2026-03-09 covers the whole day. Each refresh step's pass
    // is the second member of its day's entry.
    EXPECT_EQ(passos(), (QStringList{"1:0:0:2026-03-02:2026-03-02 00:00:01:2026-03-02 23:59:59:1:0",
                                     "2:0:0:2026-03-05:2026-03-05 00:00:01:2026-03-05 23:59:59:1:0",
                                     "4:1:1:2026-03-08:2026-03-08 14:20:05:2026-03-08 23:59:59:1:0",
                                     "5:1:2:2026-03-10:2026-03-10 00:00:01:2026-03-10 08:15:00:1:0",
                                     "6:1:1:2026-03-09:2026-03-09 00:00:01:2026-03-09 23:59:59:1:0"}));
    // The other station's row is left alone.
    EXPECT_EQ(passos(ESTACAO + 1), QStringList{"3:1:2:2020-01-01:2020-01-01 00:00:01:2020-01-01 23:59:59:1:0"});
    // All five steps are loaded, in row-id order: uploads first, then refresh days.
    ASSERT_EQ(ar_sync_paths.size(), 5u);
    std::vector<int> ordem;
    for (const auto& p : ar_sync_paths) ordem.push_back(p.id_sync_path);
    EXPECT_EQ(ordem, (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(ar_sync_paths[2].hr_from, "2026-03-08 14:20:05");
    EXPECT_EQ(ar_sync_paths[3].nr_passada, 2);
    // The parked watermark takes DT_PER_MAX once every day of the answer was planned.
    EXPECT_EQ(le_ini("Controls", "pDT_LAST_UPDT"), "2026-03-10 08:15:00");
    EXPECT_EQ(le_ini("Controls", "FirstSync"), "0");
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), "0");
}

// A single day that is both DT_PER_MIN's and DT_PER_MAX's day takes its start from the first and
// its end from the second, not one of the two.
TEST_F(Sync, OneDayAtBothEndsOfThePeriodGetsBothTimes) {
    web->responde_json(PLANO, ojson::array({{{"ID_ERRO", 0},
                                             {"QT_DIAS_REFRESHAR", 1},
                                             {"DT_PER_MIN", "2026-03-08 01:02:03"},
                                             {"DT_PER_MAX", "2026-03-08 20:00:00"},
                                             {"DIAS_REFRESHAR", ojson::array({ojson::array({"2026-03-08", 1})})}}}));
    prepara_sync(nullptr);
    EXPECT_EQ(passos(), QStringList{"1:1:1:2026-03-08:2026-03-08 01:02:03:2026-03-08 20:00:00:1:0"});
}

// A still-pending refresh row (row 2) means this run is expected to make no planning request at
// all, yet the changed orders still get their upload steps first.
TEST_F(Sync, PendingStepsAreResumedWithoutAPlanningRequestAfterTheChangedOrdersUploads) {
    // Active and done: expected to stay as it is in this run, unlike the first planning case above
    // where such rows were reused.
    linha_sync(ESTACAO, 1, 1);
    linha_sync(ESTACAO, 1, 0);
    linha_sync(ESTACAO, 0, 1);  // free for reuse
    // A pending upload day keeps its step; the later days get one each.
    sql(QString("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, HR_TO) "
                "VALUES (%1, 0, 0, '2026-03-04', '2026-03-04 00:00:01', '2026-03-04 23:59:59')").arg(ESTACAO));
    // An order on 2026-03-04, whose upload step already exists: the plan keeps row 4 for it
    // instead of adding a second row for that day.
    pedido_mudado("2026-03-04");
    pedido_mudado("2026-03-05");
    pedido_mudado("2026-03-02");
    web->responde_json(PLANO, plano_vazio());
    prepara_sync(nullptr);
    EXPECT_EQ(web->conta(PLANO), 0u);
    EXPECT_FALSE(erro_sync);
    // Row 3 (inactive, done) takes the first new upload day 2026-03-02, the pending 2026-03-04 row
    // stays as row 4, and 2026-03-05 gets a new row 5.
    EXPECT_EQ(passos(), (QStringList{"1:1:2:2020-01-01:2020-01-01 00:00:01:2020-01-01 23:59:59:1:1",
                                     "2:1:2:2020-01-01:2020-01-01 00:00:01:2020-01-01 23:59:59:1:0",
                                     "3:0:0:2026-03-02:2026-03-02 00:00:01:2026-03-02 23:59:59:1:0",
                                     "4:0:0:2026-03-04:2026-03-04 00:00:01:2026-03-04 23:59:59:1:0",
                                     "5:0:0:2026-03-05:2026-03-05 00:00:01:2026-03-05 23:59:59:1:0"}));
    // Uploads first, by day, then the refresh step left pending.
    std::vector<std::string> ordem;
    for (const auto& p : ar_sync_paths)
        ordem.push_back(QString("%1:%2:%3").arg(p.id_sync_path).arg(p.op_sentido).arg(p.dt_movimento).toStdString());
    EXPECT_EQ(ordem, (std::vector<std::string>{"3:0:2026-03-02", "4:0:2026-03-04", "5:0:2026-03-05",
                                               "2:1:2020-01-01"}));
    // The resumed refresh step keeps the times stored in its row.
    EXPECT_EQ(ar_sync_paths[3].hr_to, "2020-01-01 23:59:59");
    // With no planning answer this run, the first-access flag is not touched.
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), "1");
}

// web.reset() drops the loopback server, so the planning request cannot connect; the upload step
// row is still written but no step is loaded.
TEST_F(Sync, WithoutConnectionTheUploadDaysStayPending) {
    pedido_mudado("2026-03-02");
    web.reset();
    prepara_sync(nullptr);
    EXPECT_TRUE(erro_sync);
    EXPECT_EQ(linhas_log().last(), QString::fromUtf8("Falha ao atualizar (sem conexão web)"));
    EXPECT_TRUE(ar_sync_paths.empty());
    EXPECT_EQ(passos(), QStringList{"1:0:0:2026-03-02:2026-03-02 00:00:01:2026-03-02 23:59:59:1:0"});
}

// ---- upload of one day ------------------------------------------------------------

std::vector<std::string> chaves(const ojson& o) {
    // Keys of an ordered_json in the order they were added, for checking the order the engine
    // builds members in.
    std::vector<std::string> r;
    for (auto it = o.begin(); it != o.end(); ++it) r.push_back(it.key());
    return r;
}

// Fixture for refresha_dia_l2w, with readers for the local state an answer may change.
class SyncUpload : public Sync {
protected:
    // 1 means the order still has to go up, 0 that an answer wrote it.
    int marcado(int id) { return valor(QString("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(); }
    // arg(tabela, coluna) fills %1 and %2 in one call and the second arg fills %3: wpk("PEDVEN",
    // "ID_PEDVEN", 5) runs SELECT COALESCE(ID_PEDVEN_WPK, 0) FROM PEDVEN WHERE ID_PEDVEN_L = 5.
    // COALESCE makes a web id that was never written read as 0.
    int wpk(const char* tabela, const char* coluna, int id) {
        return valor(QString("SELECT COALESCE(%2_WPK, 0) FROM %1 WHERE %2_L = %3").arg(tabela, coluna).arg(id)).toInt();
    }
};

TEST_F(SyncUpload, DaysOrdersGoWithTheirChildrenAndGetTheWebIds) {
    sementes::venda_basica();
    const int vendido = pedido_mudado("2026-03-02");
    // The change fields and the finishing time the payload must show: VL_TROCO_PARA 12.5 as the
    // text "12.50", DT_FINALIZACAO as written.
    sql(QString("UPDATE PEDVEN SET OP_TROCO = 1, VL_TROCO_PARA = 12.5, DS_FORMA_PAGTO_PREV = 'Dinheiro', "
                "DT_FINALIZACAO = '2026-03-02 11:29:58' WHERE ID_PEDVEN_L = %1").arg(vendido));
    // Item values are given in hundredths: {1, 2, 550, 100} is product 1, quantity 2, unit 5.50,
    // discount 1.00, which the payload is expected to show as "2.000", "5.50", total "11.00",
    // "1.00" and final "10.00".
    const int item1 = sementes::pedven_item(vendido, {1, 2, 550, 100});
    const int item2 = sementes::pedven_item(vendido, {2, 1, 400, 0});
    const int pago = sementes::pedven_recebto(vendido, 0, 1, 2000);
    // The change receipt: transaction type 1 and -500 hundredths, expected in the payload as
    // VL_PAGTO "-5.00".
    const int troco = sementes::pedven_recebto(vendido, 1, 1, -500);
    // Cancelled order (op_status 0) with a cancel record; its element must carry CANCEL with the
    // date, user 4 and reason.
    const int cancelado = pedido_mudado("2026-03-02", 0);
    sementes::pedven_cancel(cancelado, 4, QString::fromUtf8("Cliente desistiu"), QDateTime::fromString(
        "2026-03-02 11:00:00", "yyyy-MM-dd HH:mm:ss"));
    // Changed on another day, so it is not part of this upload; the answer below names it anyway.
    const int outro_dia = pedido_mudado("2026-03-03");
    sementes::pedido aberto;
    aberto.op_changed_l = 1;
    const int em_aberto = sementes::pedven(aberto);
    // Changed on the day but left open, so it is expected not to go up.
    sql(QString("UPDATE PEDVEN SET DT_UPDATE = '2026-03-02 12:00:00' WHERE ID_PEDVEN_L = %1").arg(em_aberto));

    // Worked answer: the sold order gets 501; of its entries, "PS" item1 gets 901, the "XX" entry
    // is expected to be skipped without an error line (item2 does not get 999), "RC" troco gets
    // 902 and the second "PS" gives item2 903; pago is not named and keeps no web id.
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0},
                                              {"PEDVEN", ojson::array({ojson::array({vendido, 501, ojson::array({
                                                                           ojson::array({"PS", item1, 0, 901}),
                                                                           ojson::array({"XX", item2, 0, 999}),
                                                                           ojson::array({"RC", troco, 0, 902}),
                                                                           ojson::array({"PS", item2, 0, 903})})}),
                                                                       ojson::array({cancelado, 502}),
                                                                       // Not sent: must change nothing.
                                                                       ojson::array({outro_dia, 503})})}}}));
    // Resetting the log to one known line makes mid(1) below exactly the lines this call added.
    ds_logproc = "inicio";
    // Arguments: unit, unit key, day, start and end of the period, pass; the result is true when
    // the day was written without error.
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "2026-03-02 00:00:01", "2026-03-02 23:59:59", 0));
    EXPECT_FALSE(erro_sync) << ds_logproc.toStdString();
    // The order the upload did not carry is named, not written.
    EXPECT_EQ(linhas_log().mid(1),
              QStringList{QString::fromUtf8("AVISO [2026-03-02]: PEDVEN: pedido %1: pedido não enviado neste dia").arg(outro_dia)});

    const ojson p = web->ultimo(UPLOAD).json();
    // The head of the upload, in this order, with PEDVEN last.
    EXPECT_EQ(chaves(p), (std::vector<std::string>{"ID_UNIDADE", "CD_KEY_UNIDADE", "DT_MOV", "NR_PASS", "PEDVEN"}));
    EXPECT_EQ(p["ID_UNIDADE"], 10);
    EXPECT_EQ(p["CD_KEY_UNIDADE"], "KEYU");
    EXPECT_EQ(p["DT_MOV"], "2026-03-02");
    EXPECT_EQ(p["NR_PASS"], 0);
    // Two orders went up: the sold one and the cancelled one; the open order and the other day's
    // order did not.
    ASSERT_EQ(p["PEDVEN"].size(), 2u);
    const ojson& v = p["PEDVEN"][0];
    EXPECT_EQ(chaves(v), (std::vector<std::string>{"ID_PEDVEN_L", "ID_PEDVEN_WPK", "ID_UNIDADE_DATABASE", "ID_PEDVEN_LPK",
                                                   "TP_FRETE", "DTHR_PEDVEN", "DT_FINALIZACAO", "ID_CLIFOR",
                                                   "DS_FORMA_PAGTO_PREV", "OP_TROCO", "VL_TROCO_PARA", "OP_STATUS",
                                                   "OP_STATUS_ATEND", "DS_OBSERVACOES", "DT_ADD", "PRODSERVS", "RECEBTOS"}));
    // Both local-id members carry the local id, and the web id member is 0 for an order never
    // uploaded.
    EXPECT_EQ(v["ID_PEDVEN_L"], vendido);
    EXPECT_EQ(v["ID_PEDVEN_WPK"], 0);
    EXPECT_EQ(v["ID_PEDVEN_LPK"], vendido);
    EXPECT_EQ(v["DTHR_PEDVEN"], "2026-03-02 10:00:00");
    EXPECT_EQ(v["DT_FINALIZACAO"], "2026-03-02 11:29:58");
    EXPECT_EQ(v["DS_FORMA_PAGTO_PREV"], "Dinheiro");
    EXPECT_EQ(v["VL_TROCO_PARA"], "12.50");
    // An order with no notes sends an empty text, not a null.
    EXPECT_EQ(v["DS_OBSERVACOES"], "");
    EXPECT_EQ(v["DT_ADD"], "2026-03-02 09:00:00");
    ASSERT_EQ(v["PRODSERVS"].size(), 2u);
    // Each child carries its local id twice and its web id, then the product and values formatted
    // as fixed-point texts.
    EXPECT_EQ(v["PRODSERVS"][0], (ojson{{"ID_PEDVEN_PRODSERV_L", item1}, {"ID_PEDVEN_PRODSERV_LPK", item1},
                                        {"ID_PEDVEN_PRODSERV_WPK", 0}, {"ID_PRODSERV", 1}, {"QT_VENDA", "2.000"},
                                        {"VL_UNITARIO", "5.50"}, {"VL_TOTAL", "11.00"}, {"VL_DESCONTO", "1.00"},
                                        {"VL_TOTAL_FINAL", "10.00"}}));
    ASSERT_EQ(v["RECEBTOS"].size(), 2u);
    EXPECT_EQ(v["RECEBTOS"][1], (ojson{{"ID_PEDVEN_RECEBTO_L", troco}, {"ID_PEDVEN_RECEBTO_LPK", troco},
                                       {"ID_PEDVEN_RECEBTO_WPK", 0}, {"TP_TRANSACAO", 1}, {"ID_FORMAPAGTO", 1},
                                       {"VL_PAGTO", "-5.00"}}));
    const ojson& c = p["PEDVEN"][1];
    // The cancelled element has one member fewer than the sold one and carries CANCEL.
    EXPECT_EQ(chaves(c).size(), 16u);
    EXPECT_EQ(c["OP_STATUS"], 0);
    // The cancelled order was never finished, so its finishing time is sent as an empty text.
    EXPECT_EQ(c["DT_FINALIZACAO"], "");
    EXPECT_EQ(c["CANCEL"], ojson::array({ojson{{"DT_CANCELAMENTO", "2026-03-02 11:00:00"}, {"ID_USUARIO_UNIDADE", 4},
                                               {"DS_MOTIVO", "Cliente desistiu"}}}));

    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", vendido), 501);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", cancelado), 502);
    // Both written orders lose their mark.
    EXPECT_EQ(marcado(vendido), 0);
    EXPECT_EQ(marcado(cancelado), 0);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item1), 901);
    // The second PS entry, not the XX one, gave item2 its web id.
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item2), 903);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", troco), 902);
    // A receipt the answer does not name keeps no web id.
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", pago), 0);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", outro_dia), 0);
    // The other day's order is named only in a warning: its mark and web id stay untouched.
    EXPECT_EQ(marcado(outro_dia), 1);
    EXPECT_EQ(marcado(em_aberto), 1);
}

// Two answers are queued and taken in order, one for each call below.
TEST_F(SyncUpload, DayWithoutOrdersOrAnotherPassSendsOnlyTheHead) {
    pedido_mudado("2026-03-02");
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}}}));
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}}}));
    // 2026-03-04 has no changed orders, so the request carries no PEDVEN member at all, not an
    // empty one.
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-04", "", "", 0));
    EXPECT_EQ(chaves(web->ultimo(UPLOAD).json()), (std::vector<std::string>{"ID_UNIDADE", "CD_KEY_UNIDADE", "DT_MOV", "NR_PASS"}));
    // With pass 2 the marked order of 2026-03-02 is not sent either: the head alone goes up, with
    // NR_PASS 2.
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 2));
    EXPECT_EQ(chaves(web->ultimo(UPLOAD).json()).size(), 4u);
    EXPECT_EQ(web->ultimo(UPLOAD).json()["NR_PASS"], 2);
}

// One failed upload answer: HTTP status, body as sent, and the prefix of the single log line it
// must give.
struct CasoUpload {
    const char* nome;
    int status;
    std::string corpo;
    const char* linha;
};

void PrintTo(const CasoUpload& c, std::ostream* os) { *os << c.nome; }

class SyncUploadFalha : public SyncUpload, public ::testing::WithParamInterface<CasoUpload> {};

// Whatever the failure, the order keeps its mark and gets no web id, and the day returns false.
TEST_P(SyncUploadFalha, FailedAnswerLeavesTheOrdersMarked) {
    const CasoUpload& c = GetParam();
    const int id = pedido_mudado("2026-03-02");
    web->responde(UPLOAD, c.status, c.corpo);
    ds_logproc = "inicio";
    erro_sync = false;
    EXPECT_FALSE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
    EXPECT_TRUE(erro_sync);
    EXPECT_TRUE(linhas_log().last().startsWith(c.linha)) << ds_logproc.toStdString();
    // One line per failed call, after the "inicio" line.
    EXPECT_EQ(linhas_log().size(), 2);
    EXPECT_EQ(marcado(id), 1);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", id), 0);
}

// Two prefixes: "ERRO API WEB [day]" when the answer is empty, not JSON or refused with a code,
// and "ERRO [day]: " when it is readable JSON whose content is wrong (no code, an id of the wrong
// kind or range, PEDVEN not a list). The fifty-thousand-level case falls in the first group, so it
// is expected to fail as unreadable JSON.
INSTANTIATE_TEST_SUITE_P(
    Respostas, SyncUploadFalha,
    ::testing::Values(CasoUpload{"Empty", 500, "", "ERRO API WEB [2026-03-02]"},
                      CasoUpload{"Refused", 200, R"([{"ID_ERRO":2,"DS_ERRO":"falhou"}])", "ERRO API WEB [2026-03-02]: falhou"},
                      CasoUpload{"NotJson", 200, "<html>Bad gateway</html>", "ERRO API WEB [2026-03-02]"},
                      CasoUpload{"WithoutErrorCode", 200, R"([{"PEDVEN":[]}])", "ERRO [2026-03-02]: "},
                      CasoUpload{"WrongKindOfId", 200, R"([{"ID_ERRO":0,"PEDVEN":[["x",5]]}])", "ERRO [2026-03-02]: "},
                      // 4294967297 would wrap to 1, this test's order.
                      CasoUpload{"LocalIdOutside32Bits", 200, R"([{"ID_ERRO":0,"PEDVEN":[[4294967297,5]]}])",
                                 "ERRO [2026-03-02]: PEDVEN: elemento 0: posição 0: inteiro fora da faixa: 4294967297"},
                      CasoUpload{"WebIdOutside32Bits", 200, R"([{"ID_ERRO":0,"PEDVEN":[[1,4294967297]]}])",
                                 "ERRO [2026-03-02]: PEDVEN: pedido 1: posição 1: inteiro fora da faixa: 4294967297"},
                      // Not a list of elements: nothing of it is written.
                      CasoUpload{"ListAnObject", 200, R"([{"ID_ERRO":0,"PEDVEN":{"k":[1,80007]}}])",
                                 "ERRO [2026-03-02]: PEDVEN: não é uma lista"},
                      CasoUpload{"ListNull", 200, R"([{"ID_ERRO":0,"PEDVEN":null}])",
                                 "ERRO [2026-03-02]: PEDVEN: não é uma lista"},
                      CasoUpload{"NestedFiftyThousandLevels", 200,
                                 R"([{"ID_ERRO":0,"PEDVEN":[[1,5]],"EXTRA":)" + aninhado(50000) + "}]",
                                 "ERRO API WEB"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(SyncUpload, OrderChangedWhileUploadingKeepsItsMark) {
    const int id = pedido_mudado("2026-03-02");
    // The test database's path, so the handler can open its own connection to the same file.
    const QString banco = caminho_db();
    // Another station changes the order while the web service works.
    web->trata(UPLOAD, [id, banco](const PedidoWeb&) {
        {
            // A connection of its own name through Qt's InterBase driver, so it does not replace
            // the default connection the engine may be using.
            QSqlDatabase outra = QSqlDatabase::addDatabase("QIBASE", "outra_estacao");
            outra.setDatabaseName(banco);
            outra.setUserName("SYSDBA");
            // If the connection cannot open, the update is skipped and the expectations on
            // DT_UPDATE and the mark below fail.
            if (outra.open()) {
                QSqlQuery q(outra);
                q.exec(QString("UPDATE PEDVEN SET DT_UPDATE = '2026-03-02 16:00:00', OP_CHANGED_L = 1 WHERE "
                               "ID_PEDVEN_L = %1").arg(id));
                // Committed before the answer is returned, so the change is in the database by the
                // time the engine writes the web id.
                outra.commit();
                outra.close();
            }
        }
        // removeDatabase is called after the inner braces ended, when `outra` and its query no
        // longer exist; Qt expects no live handle of a connection when it is removed.
        QSqlDatabase::removeDatabase("outra_estacao");
        // The answer gives the order web id 77.
        return RespostaScript{200, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({ojson::array({id, 77})})}}}).dump()};
    });
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
    // The other connection's change survives: DT_UPDATE still reads 16:00.
    EXPECT_EQ(valor(QString("SELECT DT_UPDATE FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toDateTime().time().hour(), 16);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", id), 77);
    // The web id is written but the mark stays, since the order changed after it was read for the
    // upload and must go up again.
    EXPECT_EQ(marcado(id), 1);
}

TEST_F(SyncUpload, OrderWrittenWithSubMillisecondDigitsLosesItsMark) {
    // Another client writes the last change to the database's own
    // precision, 1/10,000 of a second.
    const int id = pedido_mudado("2026-03-02");
    // The CAST stores the four fractional digits, which a plain time literal written through the
    // fixture might not.
    sql(QString("UPDATE PEDVEN SET DT_UPDATE = CAST('2026-03-02 11:30:00.1234' AS TIMESTAMP) WHERE ID_PEDVEN_L = %1")
            .arg(id));
    // Proves the database kept the .1234 part, so the case really has a DT_UPDATE finer than a
    // millisecond.
    ASSERT_EQ(valor(QString("SELECT CAST(DT_UPDATE AS VARCHAR(32)) FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id))
                  .toString(),
              "2026-03-02 11:30:00.1234");
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({ojson::array({id, 88})})}}}));
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0)) << ds_logproc.toStdString();
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", id), 88);
    // Despite the extra digits, the answer is expected to clear the mark like any other.
    EXPECT_EQ(marcado(id), 0);
}

// The ids a case of the answer table builds its elements from: the orders of
// the day (the second and fourth are the ones the cases play with), their
// children, and an order uploaded long ago whose rows hold web ids already.
struct IdsUpload {
    // Value-initialised with `IdsUpload ids{}` in the test, so an id not set there reads 0.
    int p2, p4, item2, rc2, item4, antigo, item_antigo, rc_antigo;
};

// One answer element (or two) is bad or ambiguous: the orders before and
// after them get their web ids, the orders they name keep everything they
// had (mark, web ids, their children's web ids), each refused element has a
// line of its own, and those orders alone go up again with the next upload.
struct CasoElementoRuim {
    const char* nome;
    // The elements between the first order's and the last order's.
    std::function<ojson(const IdsUpload&)> elementos;
    // The log lines after "ERRO [day]: PEDVEN: ", in order: %1 the second
    // order, %2 the fourth, %3 the second's item, %4 its receipt, %5 the
    // fourth's item, %6 the old order, %7 its item, %8 its receipt.
    std::vector<const char*> linhas;
    // Whether the fourth order's element is sound and written.
    bool quarto_gravado = true;
};

void PrintTo(const CasoElementoRuim& c, std::ostream* os) { *os << c.nome; }

class SyncUploadElemento : public SyncUpload, public ::testing::WithParamInterface<CasoElementoRuim> {};

// The first element (p1) and the last (p3) are sound and fixed; the case's elements go between
// them, and the checks show each refused element fails only the orders it names.
TEST_P(SyncUploadElemento, BadOrAmbiguousElementChangesNothingOfItsOrder) {
    const CasoElementoRuim& c = GetParam();
    // Items and receipts numbered apart from the orders and from each other.
    sql("ALTER TABLE PEDVEN_PRODSERV ALTER ID_PEDVEN_PRODSERV_L RESTART WITH 300");
    sql("ALTER TABLE PEDVEN_RECEBTO ALTER ID_PEDVEN_RECEBTO_L RESTART WITH 600");
    IdsUpload ids{};
    // Uploaded long ago: its rows hold web ids of their own.
    ids.antigo = sementes::pedven({});
    ids.item_antigo = sementes::pedven_item(ids.antigo, {3, 1, 700, 0});
    ids.rc_antigo = sementes::pedven_recebto(ids.antigo, 0, 2, 700);
    sql(QString("UPDATE PEDVEN SET ID_PEDVEN_WPK = 70001 WHERE ID_PEDVEN_L = %1").arg(ids.antigo));
    sql(QString("UPDATE PEDVEN_PRODSERV SET ID_PEDVEN_PRODSERV_WPK = 71001 WHERE ID_PEDVEN_L = %1").arg(ids.antigo));
    sql(QString("UPDATE PEDVEN_RECEBTO SET ID_PEDVEN_RECEBTO_WPK = 72001 WHERE ID_PEDVEN_L = %1").arg(ids.antigo));
    // An order no case uses; the set check below then proves the six orders' ids are distinct and
    // that none of them is 2.
    sementes::pedven({});
    const int p1 = pedido_mudado("2026-03-02");
    ids.p2 = pedido_mudado("2026-03-02", 0);
    const int p3 = pedido_mudado("2026-03-02");
    ids.p4 = pedido_mudado("2026-03-02");
    const int item1 = sementes::pedven_item(p1, {1, 2, 550, 100});
    ids.item2 = sementes::pedven_item(ids.p2, {2, 1, 400, 0});
    ids.rc2 = sementes::pedven_recebto(ids.p2, 0, 1, 400);
    ids.item4 = sementes::pedven_item(ids.p4, {4, 3, 125, 0});
    // The second order was uploaded once and cancelled since: its rows hold
    // the web ids the web gave them then.
    sql(QString("UPDATE PEDVEN SET ID_PEDVEN_WPK = 70002 WHERE ID_PEDVEN_L = %1").arg(ids.p2));
    sql(QString("UPDATE PEDVEN_PRODSERV SET ID_PEDVEN_PRODSERV_WPK = 71002 WHERE ID_PEDVEN_L = %1").arg(ids.p2));
    sql(QString("UPDATE PEDVEN_RECEBTO SET ID_PEDVEN_RECEBTO_WPK = 72002 WHERE ID_PEDVEN_L = %1").arg(ids.p2));
    // Six distinct values, including the literal 2, or the case setup is wrong and the test stops.
    ASSERT_EQ((std::set<int>{ids.antigo, 2, p1, ids.p2, p3, ids.p4}).size(), 6u);

    // p1 gets 80001 and its item 90001; the case's elements follow, then p3 with 80003 and no
    // children.
    ojson elementos = ojson::array({ojson::array({p1, 80001, ojson::array({ojson::array({"PS", item1, 0, 90001})})})});
    for (const ojson& el : c.elementos(ids)) elementos.push_back(el);
    elementos.push_back(ojson::array({p3, 80003}));
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", elementos}}}));
    ds_logproc = "inicio";
    // Any refused element fails the day, even with sound elements around it.
    EXPECT_FALSE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
    EXPECT_TRUE(erro_sync);
    const QStringList linhas = linhas_log().mid(1);
    // One line per refused element or ambiguous id, no more.
    ASSERT_EQ(linhas.size(), static_cast<int>(c.linhas.size())) << ds_logproc.toStdString();
    for (size_t i = 0; i < c.linhas.size(); ++i) {
        // Each placeholder by its own number (QString::arg numbers only the
        // placeholders a text has).
        QString esperado = "ERRO [2026-03-02]: PEDVEN: " + QString::fromUtf8(c.linhas[i]);
        const int valores[] = {ids.p2, ids.p4, ids.item2, ids.rc2, ids.item4, ids.antigo, ids.item_antigo, ids.rc_antigo};
        // e.g. "pedido %1: posição 1: ausente" with ids.p2 = 5 becomes "pedido 5: posição 1:
        // ausente"; unused placeholders are left alone.
        for (int k = 8; k >= 1; --k) esperado.replace(QString("%%1").arg(k), QString::number(valores[k - 1]));
        // startsWith, as some lines go on past the expected text (LocalIdNegative expects only "id
        // local inválido: -").
        EXPECT_TRUE(linhas[static_cast<int>(i)].startsWith(esperado))
            << linhas[static_cast<int>(i)].toStdString() << "\nexpected: " << esperado.toStdString();
    }

    // The orders around them got their ids.
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p1), 80001);
    EXPECT_EQ(marcado(p1), 0);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item1), 90001);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p3), 80003);
    EXPECT_EQ(marcado(p3), 0);
    // The second order and its children are as they were.
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", ids.p2), 70002);
    EXPECT_EQ(marcado(ids.p2), 1);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", ids.item2), 71002);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", ids.rc2), 72002);
    // Written only when the fourth order's element was not caught up in another element's
    // ambiguity.
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", ids.item4), c.quarto_gravado ? 90004 : 0);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", ids.p4), c.quarto_gravado ? 80004 : 0);
    EXPECT_EQ(marcado(ids.p4), c.quarto_gravado ? 0 : 1);
    // Nobody else's rows were touched.
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", ids.antigo), 70001);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", ids.item_antigo), 71001);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", ids.rc_antigo), 72001);

    // The next upload of the day sends those orders alone, with the web ids
    // they still hold, and a sound answer writes them.
    erro_sync = false;
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0},
                                              {"PEDVEN", ojson::array({ojson::array({ids.p2, 80002}),
                                                                       ojson::array({ids.p4, 80004})})}}}));
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0)) << ds_logproc.toStdString();
    const ojson reenvio = web->ultimo(UPLOAD).json();
    // p2 is always sent again; p4 too when its element was refused.
    ASSERT_EQ(reenvio["PEDVEN"].size(), c.quarto_gravado ? 1u : 2u);
    EXPECT_EQ(reenvio["PEDVEN"][0]["ID_PEDVEN_L"], ids.p2);
    // The resend still carries 70002 and 71002, proving the refused answer left those web ids in
    // place.
    EXPECT_EQ(reenvio["PEDVEN"][0]["ID_PEDVEN_WPK"], 70002);
    EXPECT_EQ(reenvio["PEDVEN"][0]["PRODSERVS"][0]["ID_PEDVEN_PRODSERV_WPK"], 71002);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", ids.p2), 80002);
    EXPECT_EQ(marcado(ids.p2), 0);
}

// A child entry as the answers give it: tag, local id, 0, web id; the third member is 0 in every
// entry of these tests.
ojson entrada(const char* tag, int id, const ojson& web_id) { return ojson::array({tag, id, 0, web_id}); }
// The fourth order's sound element.
ojson quarto(const IdsUpload& i) { return ojson::array({i.p4, 80004, ojson::array({entrada("PS", i.item4, 90004)})}); }

// The messages number elements from 0 in the answer, so the first case element is "elemento 1"
// after p1's; "entrada n" counts an element's children from 0 and "posição n" counts the members
// of the element or entry. An element whose order can be read is named "pedido <id>"; one whose
// local id cannot be read is named by its position.
INSTANTIATE_TEST_SUITE_P(
    Elementos, SyncUploadElemento,
    ::testing::Values(
        CasoElementoRuim{"WebIdOutside32Bits",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, 2147483648LL}), quarto(i)}); },
                         {"pedido %1: posição 1: inteiro fora da faixa: 2147483648"}},
        CasoElementoRuim{"WebIdNotANumber",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, "80002x"}), quarto(i)}); },
                         {"pedido %1: posição 1: valor não é um inteiro: \"80002x\""}},
        CasoElementoRuim{"WebIdMissing", [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2}), quarto(i)}); },
                         {"pedido %1: posição 1: ausente"}},
        CasoElementoRuim{"WebIdZero", [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, 0}), quarto(i)}); },
                         {"pedido %1: posição 1: id web inválido: 0"}},
        CasoElementoRuim{"WebIdNegative",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, -5}), quarto(i)}); },
                         {"pedido %1: posição 1: id web inválido: -5"}},
        CasoElementoRuim{"LocalIdNotANumber",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({"quatro", 80002}), quarto(i)}); },
                         {"elemento 1: posição 0: valor não é um inteiro: \"quatro\""}},
        CasoElementoRuim{"LocalIdZero",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({0, 80002}), quarto(i)}); },
                         {"elemento 1: posição 0: id local inválido: 0"}},
        CasoElementoRuim{"LocalIdNegative",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({-i.p2, 80002}), quarto(i)}); },
                         {"elemento 1: posição 0: id local inválido: -"}},
        CasoElementoRuim{"ElementNotAList", [](const IdsUpload& i) { return ojson::array({ojson("pedido"), quarto(i)}); },
                         {"elemento 1: não é uma lista"}},
        CasoElementoRuim{"ItemWebIdNotANumber",
                         [](const IdsUpload& i) {
                             // The receipt entry is sound; the item entry at index 1 has "x" as
                             // its web id, which refuses the whole order.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({entrada("RC", i.rc2, 92002),
                                                                                         entrada("PS", i.item2, "x")})}),
                                                  quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 1: posição 3: valor não é um inteiro: \"x\""}},
        CasoElementoRuim{"ItemWebIdZero",
                         [](const IdsUpload& i) {
                             // A child web id of 0 is refused as invalid, like an order's.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 0)})}), quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 0: posição 3: id web inválido: 0"}},
        CasoElementoRuim{"ReceiptWebIdNegative",
                         [](const IdsUpload& i) {
                             // A negative child web id (-7) is refused the same way.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 90002),
                                                                                         entrada("RC", i.rc2, -7)})}),
                                                  quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 1: posição 3: id web inválido: -7"}},
        CasoElementoRuim{"ChildTagNotAText",
                         [](const IdsUpload& i) {
                             // A tag that is a number, not a text, at position 0 of entry 1.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({entrada("RC", i.rc2, 92002),
                                                                                         ojson::array({7, i.item2, 0, 90003})})}),
                                                  quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 1: posição 0: valor não é um texto: 7"}},
        CasoElementoRuim{"ChildEntryNotAList",
                         [](const IdsUpload& i) {
                             // The children list holds the bare text "PS" instead of an entry
                             // list.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({"PS"})}), quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 0: não é uma lista"}},
        CasoElementoRuim{"ChildrenNull",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, 80002, nullptr}), quarto(i)}); },
                         {"pedido %1: posição 2: não é uma lista de entradas"}},
        CasoElementoRuim{"ChildrenAnEmptyObject",
                         [](const IdsUpload& i) {
                             // An empty object is not taken as an empty list of children.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::object()}), quarto(i)});
                         },
                         {"pedido %1: posição 2: não é uma lista de entradas"}},
        CasoElementoRuim{"ChildrenAnObjectOfEntries",
                         [](const IdsUpload& i) {
                             // An object is refused even when its member is itself a sound entry.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson{{"a", entrada("PS", i.item2, 90002)}}}), quarto(i)});
                         },
                         {"pedido %1: posição 2: não é uma lista de entradas"}},
        CasoElementoRuim{"SameOrderTwice",
                         [](const IdsUpload& i) {
                             // p2 appears before and after p4; each of its two elements gives a
                             // line, and p4 between them is still written.
                             return ojson::array({ojson::array({i.p2, 80002}), quarto(i), ojson::array({i.p2, 80012})});
                         },
                         {"pedido %1: pedido repetido na resposta", "pedido %1: pedido repetido na resposta"}},
        CasoElementoRuim{"OneWebIdForTwoOrders",
                         [](const IdsUpload& i) {
                             // p2 takes p4's web id 80004: both orders are refused, so p4 is not
                             // written (quarto_gravado false).
                             return ojson::array({ojson::array({i.p2, 80004}), quarto(i)});
                         },
                         {"pedido %1: id web 80004 repetido na resposta", "pedido %2: id web 80004 repetido na resposta"},
                         false},
        CasoElementoRuim{"WebIdAnotherOrderHolds",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, 70001}), quarto(i)}); },
                         {"pedido %1: id web 70001 já pertence ao pedido %6"}},
        CasoElementoRuim{"SameItemTwice",
                         [](const IdsUpload& i) {
                             // The same item twice in one element, with different web ids; p2 is
                             // refused.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 90002),
                                                                                         entrada("PS", i.item2, 90012)})}),
                                                  quarto(i)});
                         },
                         {"pedido %1: item %3 repetido na resposta"}},
        CasoElementoRuim{"OneItemWebIdForItemsOfTwoOrders",
                         [](const IdsUpload& i) {
                             // p2's item takes the web id 90004 that p4's item takes: both orders
                             // are refused.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 90004)})}), quarto(i)});
                         },
                         {"pedido %1: id web 90004 do item %3 repetido na resposta",
                          "pedido %2: id web 90004 do item %5 repetido na resposta"},
                         false},
        CasoElementoRuim{"ItemWebIdAnotherItemHolds",
                         [](const IdsUpload& i) {
                             // 71001 is already held in the database by the old order's item.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 71001)})}), quarto(i)});
                         },
                         {"pedido %1: id web 71001 já pertence ao item %7"}},
        CasoElementoRuim{"ReceiptWebIdAnotherReceiptHolds",
                         [](const IdsUpload& i) {
                             // 72001 is already held in the database by the old order's receipt.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("RC", i.rc2, 72001)})}), quarto(i)});
                         },
                         {"pedido %1: id web 72001 já pertence ao recebimento %8"}},
        CasoElementoRuim{"ElementOfFourMembers",
                         [](const IdsUpload& i) {
                             // A fourth member after the children makes the element too long.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 90002)}), 0}), quarto(i)});
                         },
                         {"pedido %1: elemento com 4 membros"}},
        // A bad element still counts the ids it names: a sound element
        // that shares one is not written either.
        CasoElementoRuim{"BadElementSharesTheWebIdOfASoundOne",
                         [](const IdsUpload& i) { return ojson::array({ojson::array({i.p2, 80004, nullptr}), quarto(i)}); },
                         {"pedido %1: posição 2: não é uma lista de entradas",
                          "pedido %2: id web 80004 repetido na resposta"},
                         false},
        CasoElementoRuim{"BadElementRepeatsTheOrderOfASoundOne",
                         [](const IdsUpload& i) {
                             // The first p2 element is refused for web id 0, the second for
                             // repeating p2; both lines name p2.
                             return ojson::array({ojson::array({i.p2, 0}), ojson::array({i.p2, 80002}), quarto(i)});
                         },
                         {"pedido %1: posição 1: id web inválido: 0", "pedido %1: pedido repetido na resposta"}},
        CasoElementoRuim{"BadElementSharesAnItemWebIdOfASoundOne",
                         [](const IdsUpload& i) {
                             // The item entry shares 90004 with p4's item and the receipt entry is
                             // bad: p2 is refused for the second, and p4 for the shared id.
                             return ojson::array({ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item2, 90004),
                                                                                         entrada("RC", i.rc2, "x")})}),
                                                  quarto(i)});
                         },
                         {"pedido %1: posição 2: entrada 1: posição 3: valor não é um inteiro: \"x\"",
                          "pedido %2: id web 90004 do item %5 repetido na resposta"},
                         false},
        CasoElementoRuim{"ItemOfAnotherOrder",
                         [](const IdsUpload& i) {
                             // The item named belongs to the old order, not to p2.
                             return ojson::array(
                                 {ojson::array({i.p2, 80002, ojson::array({entrada("PS", i.item_antigo, 90002)})}),
                                  quarto(i)});
                         },
                         {"pedido %1: item %7 não enviado com este pedido"}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(SyncUpload, AWebIdAnOrderHeldBeforeTheAnswerIsRefusedWhicheverElementComesFirst) {
    // Both rounds run the same exchange with the two elements in opposite orders, so the refusal
    // cannot depend on which element comes first.
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes ? "the holder's element first" : "the holder's element last");
        // Each round its own web ids.
        const int velho = antes ? 70001 : 70101, novo_w = antes ? 80001 : 80101;
        // Uploaded once and cancelled since; and a new order.
        const int antigo = pedido_mudado("2026-03-02", 0);
        sql(QString("UPDATE PEDVEN SET ID_PEDVEN_WPK = %1 WHERE ID_PEDVEN_L = %2").arg(velho).arg(antigo));
        const int novo = pedido_mudado("2026-03-02");
        // `move` gives the old order a new web id; `toma` gives the new order the id the old order
        // held before the answer. Even when `move` comes first, `toma` is refused.
        const ojson move = ojson::array({antigo, novo_w}), toma = ojson::array({novo, velho});
        web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0},
                                                  {"PEDVEN", antes ? ojson::array({move, toma}) : ojson::array({toma, move})}}}));
        ds_logproc = "inicio";
        EXPECT_FALSE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
        EXPECT_EQ(linhas_log().mid(1),
                  QStringList{QString::fromUtf8("ERRO [2026-03-02]: PEDVEN: pedido %1: id web %2 já pertence ao pedido %3")
                                  .arg(novo)
                                  .arg(velho)
                                  .arg(antigo)});
        // The old order's element is sound and written.
        EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", antigo), novo_w);
        EXPECT_EQ(marcado(antigo), 0);
        EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", novo), 0);
        EXPECT_EQ(marcado(novo), 1);
        // Clears every mark so the second round's upload carries only its own two orders, not the
        // new order refused in the first round.
        sql("UPDATE PEDVEN SET OP_CHANGED_L = 0");
    }
}

// An answer of many elements fills the run log up to its cap of fifty lines:
// errors first, in the answer's order, then warnings; one line counts by
// kind what was left out, and the line naming an order the answer left out
// comes after it, outside the cap. The elements, in the answer's order: the
// sound order's, `avisos_antes` orders never sent, `erros` refused
// elements of the day's second order, `avisos_depois` orders never sent.
struct CasoLimite {
    const char* nome;
    int avisos_antes;
    int erros;
    int avisos_depois;
    // The line counting what the cap left out; empty when nothing is.
    const char* resumo;
};

void PrintTo(const CasoLimite& c, std::ostream* os) { *os << c.nome; }

class SyncUploadLimite : public SyncUpload, public ::testing::WithParamInterface<CasoLimite> {};

// Builds the expected log line by line from the case and compares it in full, then checks that the
// next answer's lines are not cut by this one's cap.
TEST_P(SyncUploadLimite, ErrorsComeFirstAndTheSummaryCountsWhatItHides) {
    const CasoLimite& c = GetParam();
    // Uploaded long ago: it holds the web id that one refused element gives.
    const int antigo = sementes::pedven({});
    // The old order holds 70001, the web id the single refused element gives.
    sql(QString("UPDATE PEDVEN SET ID_PEDVEN_WPK = 70001 WHERE ID_PEDVEN_L = %1").arg(antigo));
    const int certo = pedido_mudado("2026-03-02");
    const int recusado = pedido_mudado("2026-03-02");
    // Three distinct orders, or the setup is wrong.
    ASSERT_EQ((std::set<int>{antigo, certo, recusado}).size(), 3u);
    const QString dia = "[2026-03-02]: PEDVEN: ";

    ojson elementos = ojson::array({ojson::array({certo, 80001})});
    QStringList avisos;
    // Each call adds n elements for ids the upload never sent, starting at 2000 and counting on
    // across calls (60 before gives 2000 to 2059), each with web id 90000 + id and a warning
    // "pedido não enviado neste dia".
    const auto nao_enviados = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int id = 2000 + static_cast<int>(avisos.size());
            elementos.push_back(ojson::array({id, 90000 + id}));
            avisos << "AVISO " + dia + QString::fromUtf8("pedido %1: pedido não enviado neste dia").arg(id);
        }
    };
    nao_enviados(c.avisos_antes);
    // One element alone gives the web id the old order holds; several name
    // the same order, each refused as repeated.
    for (int i = 0; i < c.erros; ++i) elementos.push_back(ojson::array({recusado, c.erros == 1 ? 70001 : 100000 + i}));
    const QString erro =
        "ERRO " + dia +
        (c.erros == 1 ? QString::fromUtf8("pedido %1: id web 70001 já pertence ao pedido %2").arg(recusado).arg(antigo)
                      : QString::fromUtf8("pedido %1: pedido repetido na resposta").arg(recusado));
    nao_enviados(c.avisos_depois);
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", elementos}}}));
    ds_logproc = "inicio";
    // The day succeeds only when no element was refused.
    EXPECT_EQ(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0), c.erros == 0);
    EXPECT_EQ(erro_sync, c.erros > 0);

    QStringList esperadas;
    // Errors first, at most fifty; then warnings fill what is left of fifty; then the summary;
    // then, when nothing was refused, the "não consta" warning for the order the answer left out.
    // e.g. 60 warnings and 1 error give 1 error line, 49 warnings and "mais 11 linhas omitidas (11
    // avisos)".
    for (int i = 0; i < std::min(c.erros, 50); ++i) esperadas << erro;
    esperadas << avisos.mid(0, 50 - esperadas.size());
    if (*c.resumo) esperadas << QString::fromUtf8(c.resumo);
    if (c.erros == 0)
        esperadas << "AVISO " + dia + QString::fromUtf8("pedido %1: não consta na resposta").arg(recusado);
    const QStringList linhas = linhas_log().mid(1);
    // left(4000) keeps the failure output short for the 200000-error case.
    ASSERT_EQ(linhas.size(), esperadas.size()) << ds_logproc.left(4000).toStdString();
    for (int i = 0; i < linhas.size(); ++i) EXPECT_EQ(linhas[i], esperadas[i]) << "line " << i;
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", certo), 80001);
    EXPECT_EQ(marcado(certo), 0);
    EXPECT_EQ(marcado(recusado), 1);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", antigo), 70001);

    // The next answer's lines are not held back by this one's cap.
    erro_sync = false;
    // The second answer writes the refused order and names one order never sent: one warning only.
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0},
                                              {"PEDVEN", ojson::array({ojson::array({recusado, 80002}),
                                                                       ojson::array({2999, 92999})})}}}));
    ds_logproc = "inicio";
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0)) << ds_logproc.toStdString();
    EXPECT_EQ(linhas_log().mid(1),
              QStringList{"AVISO " + dia + QString::fromUtf8("pedido 2999: pedido não enviado neste dia")});
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", recusado), 80002);
    EXPECT_EQ(marcado(recusado), 0);
}

// Worked counts: MoreErrorsThanTheCap shows 50 of 60 errors and no warning, so 10 errors and 10
// warnings are left out, 20 lines; FortyNineErrors shows 49 errors and 1 of 2 warnings, leaving 1;
// TwoHundredThousandErrors leaves 200000 - 50 = 199950. The summary starts with ERRO when any
// error is left out and with AVISO otherwise.
INSTANTIATE_TEST_SUITE_P(
    Limites, SyncUploadLimite,
    ::testing::Values(
        // Sixty harmless warnings must not hide the error that fails the day.
        CasoLimite{"SixtyOrdersNotSentThenAWebIdAnotherOrderHolds", 60, 1, 0,
                   "AVISO [2026-03-02]: PEDVEN: mais 11 linhas omitidas (11 avisos)"},
        CasoLimite{"SeventyOrdersNotSent", 70, 0, 0, "AVISO [2026-03-02]: PEDVEN: mais 20 linhas omitidas (20 avisos)"},
        CasoLimite{"ErrorsBetweenWarningsUnderTheCap", 10, 5, 10, ""},
        CasoLimite{"FiftyErrorsLeaveNoRoomForAWarning", 1, 50, 0,
                   "AVISO [2026-03-02]: PEDVEN: mais 1 linha omitida (1 aviso)"},
        CasoLimite{"FortyNineErrorsLeaveRoomForOneWarning", 0, 49, 2,
                   "AVISO [2026-03-02]: PEDVEN: mais 1 linha omitida (1 aviso)"},
        CasoLimite{"MoreErrorsThanTheCap", 5, 60, 5,
                   "ERRO [2026-03-02]: PEDVEN: mais 20 linhas omitidas (10 erros e 10 avisos)"},
        CasoLimite{"FiftyOneErrors", 0, 51, 0, "ERRO [2026-03-02]: PEDVEN: mais 1 linha omitida (1 erro)"},
        // A hostile answer: the log stays at fifty lines and one count.
        CasoLimite{"TwoHundredThousandErrors", 0, 200000, 0,
                   "ERRO [2026-03-02]: PEDVEN: mais 199950 linhas omitidas (199950 erros)"}),
    [](const auto& info) { return std::string(info.param.nome); });

// An answer accepted by the web service that leaves out orders the upload
// sent: one warning line names them; they keep their marks.
struct CasoAusente {
    const char* nome;
    // How many changed orders the day has; all are sent in the upload.
    int pedidos;
    // The first local id, so that ids of ten digits can be tried.
    int primeiro_id;
    // The answer object's members after ID_ERRO, from the orders' ids.
    std::function<ojson(const std::vector<int>&)> membros;
    // The log lines, from the orders' ids.
    std::function<QStringList(const std::vector<int>&)> linhas;
    // The orders (by position) that get their web ids.
    std::set<size_t> gravados;
    // Whether the day is expected to succeed and leave erro_sync false.
    bool sucesso = true;
};

void PrintTo(const CasoAusente& c, std::ostream* os) { *os << c.nome; }

class SyncUploadAusente : public SyncUpload, public ::testing::WithParamInterface<CasoAusente> {};

TEST_P(SyncUploadAusente, AnOrderTheAnswerLeavesOutIsNamed) {
    const CasoAusente& c = GetParam();
    // RESTART WITH sets where the order ids start; 2000000000 gives ten-digit ids that still fit a
    // 32-bit int (at most 2147483647).
    if (c.primeiro_id > 0) sql(QString("ALTER TABLE PEDVEN ALTER ID_PEDVEN_L RESTART WITH %1").arg(c.primeiro_id));
    std::vector<int> ids;
    for (int i = 0; i < c.pedidos; ++i) ids.push_back(pedido_mudado("2026-03-02"));
    // ID_ERRO goes in first and the case's members after it; ordered_json keeps that order in the
    // body.
    ojson resposta = {{"ID_ERRO", 0}};
    const ojson membros = c.membros(ids);
    for (auto it = membros.begin(); it != membros.end(); ++it) resposta[it.key()] = it.value();
    web->responde_json(UPLOAD, ojson::array({resposta}));
    ds_logproc = "inicio";
    EXPECT_EQ(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0), c.sucesso);
    EXPECT_EQ(erro_sync, !c.sucesso);
    EXPECT_EQ(linhas_log().mid(1), c.linhas(ids)) << ds_logproc.toStdString();
    // No line of the run log, head included, may reach the log's line limit.
    for (const QString& l : linhas_log()) EXPECT_LT(l.size(), MAX_LINHA_LOG);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const bool gravado = c.gravados.count(i) > 0;
        EXPECT_EQ(marcado(ids[i]), gravado ? 0 : 1);
        // A written order gets 81000 plus its position, as elemento_ausente gives it.
        EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", ids[i]), gravado ? 81000 + static_cast<int>(i) : 0);
    }
}

ojson elemento_ausente(const std::vector<int>& ids, size_t i) {
    // The sound answer for the order at position i: its id and web id 81000 + i.
    return ojson::array({ids[i], 81000 + static_cast<int>(i)});
}
QString aviso_ausente(const QString& resto) { return QString::fromUtf8("AVISO [2026-03-02]: PEDVEN: ") + resto; }

// Worked case: TwentyFourOfTenDigitsLeftOut sends 25 orders and answers only the first, so 24 are
// missing; ids[1] to ids[20] are named and the remaining 4 are counted as "e mais 4". When two or
// more are missing one line names them with a count; a single missing order gets the "não consta"
// form.
INSTANTIATE_TEST_SUITE_P(
    Ausentes, SyncUploadAusente,
    ::testing::Values(
        CasoAusente{"OneOfThreeLeftOut", 3, 0,
                    [](const std::vector<int>& ids) {
                        // The middle order of three is left out.
                        return ojson{{"PEDVEN", ojson::array({elemento_ausente(ids, 0), elemento_ausente(ids, 2)})}};
                    },
                    [](const std::vector<int>& ids) {
                        return QStringList{
                            aviso_ausente(QString::fromUtf8("pedido %1: não consta na resposta").arg(ids[1]))};
                    },
                    {0, 2}},
        CasoAusente{"NoOrderListInTheAnswer", 2, 0, [](const std::vector<int>&) { return ojson::object(); },
                    [](const std::vector<int>& ids) {
                        // With no PEDVEN member, both orders are left out; the day still succeeds
                        // with a warning.
                        return QStringList{aviso_ausente(
                            QString::fromUtf8("2 pedidos não constam na resposta: %1, %2").arg(ids[0]).arg(ids[1]))};
                    },
                    {}},
        CasoAusente{"AnEmptyOrderList", 2, 0, [](const std::vector<int>&) { return ojson{{"PEDVEN", ojson::array()}}; },
                    [](const std::vector<int>& ids) {
                        // An empty list is treated like a missing one.
                        return QStringList{aviso_ausente(
                            QString::fromUtf8("2 pedidos não constam na resposta: %1, %2").arg(ids[0]).arg(ids[1]))};
                    },
                    {}},
        // Ten-digit ids: twenty are named, the rest counted, and the line
        // is whole under the log's cut.
        CasoAusente{"TwentyFourOfTenDigitsLeftOut", 25, 2000000000,
                    [](const std::vector<int>& ids) {
                        return ojson{{"PEDVEN", ojson::array({elemento_ausente(ids, 0)})}};
                    },
                    [](const std::vector<int>& ids) {
                        QStringList nomes;
                        // Positions 1 to 20, the first twenty missing orders in upload order.
                        for (size_t i = 1; i <= 20; ++i) nomes << QString::number(ids[i]);
                        return QStringList{aviso_ausente(QString::fromUtf8("24 pedidos não constam na resposta: ") +
                                                         nomes.join(", ") + " e mais 4")};
                    },
                    {0}},
        CasoAusente{"LeftOutBesideARefusedOrder", 3, 0,
                    [](const std::vector<int>& ids) {
                        // ids[1] is refused for web id 0, which counts as named, so only ids[2] is
                        // reported missing; the refusal fails the day.
                        return ojson{{"PEDVEN", ojson::array({elemento_ausente(ids, 0), ojson::array({ids[1], 0})})}};
                    },
                    [](const std::vector<int>& ids) {
                        return QStringList{
                            QString::fromUtf8("ERRO [2026-03-02]: PEDVEN: pedido %1: posição 1: id web inválido: 0")
                                .arg(ids[1]),
                            aviso_ausente(QString::fromUtf8("pedido %1: não consta na resposta").arg(ids[2]))};
                    },
                    {0}, false},
        // An element whose order cannot be read may be the answer for the
        // order no other element names: its error says it all.
        CasoAusente{"AnElementWithoutItsOrderNamesNoneLeftOut", 2, 0,
                    [](const std::vector<int>& ids) {
                        // The element "x" cannot be tied to an order, so no order is reported
                        // missing even though ids[1] has no element.
                        return ojson{{"PEDVEN", ojson::array({elemento_ausente(ids, 0), ojson::array({"x", 5})})}};
                    },
                    [](const std::vector<int>&) {
                        return QStringList{
                            QString::fromUtf8("ERRO [2026-03-02]: PEDVEN: elemento 1: posição 0: valor não é um inteiro: \"x\"")};
                    },
                    {0}, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(SyncUpload, AWriteRefusedHalfWayThroughAnOrderLeavesThatOrderWhollyForTheNextUpload) {
    // Items and receipts numbered apart from the orders: every id below
    // differs from every other, whatever table it names.
    sql("ALTER TABLE PEDVEN_PRODSERV ALTER ID_PEDVEN_PRODSERV_L RESTART WITH 300");
    sql("ALTER TABLE PEDVEN_RECEBTO ALTER ID_PEDVEN_RECEBTO_L RESTART WITH 600");
    const int p1 = pedido_mudado("2026-03-02");
    const int p2 = pedido_mudado("2026-03-02");
    const int p3 = pedido_mudado("2026-03-02");
    const int item1 = sementes::pedven_item(p1, {1, 2, 550, 100});
    const int item2 = sementes::pedven_item(p2, {2, 1, 400, 0});
    const int pago2 = sementes::pedven_recebto(p2, 0, 1, 1000);
    const int troco2 = sementes::pedven_recebto(p2, 1, 1, -600);
    // Seven distinct ids across orders, items and receipts, or the setup is wrong.
    ASSERT_EQ((std::set<int>{p1, p2, p3, item1, item2, pago2, troco2}).size(), 7u);

    // The database refuses the last write of the second order: its change
    // receipt's web id, after the order and its other rows were written.
    sql("CREATE EXCEPTION E_FALHA_TESTE 'recebimento recusado'");
    sql(QString("CREATE TRIGGER TG_FALHA_RECEBTO FOR PEDVEN_RECEBTO BEFORE UPDATE AS BEGIN "
                "IF (NEW.ID_PEDVEN_RECEBTO_L = %1) THEN EXCEPTION E_FALHA_TESTE; END")
            .arg(troco2));
    // A lambda so the same answer can be rebuilt; resposta()[1] is p2's element, used alone for
    // the resend.
    const auto resposta = [&] {
        return ojson::array({ojson::array({p1, 80001, ojson::array({ojson::array({"PS", item1, 0, 90001})})}),
                             ojson::array({p2, 80002, ojson::array({ojson::array({"PS", item2, 0, 90002}),
                                                                    ojson::array({"RC", pago2, 0, 90003}),
                                                                    ojson::array({"RC", troco2, 0, 90004})})}),
                             ojson::array({p3, 80005})});
    };
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", resposta()}}}));
    ds_logproc = "inicio";
    EXPECT_FALSE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
    EXPECT_TRUE(erro_sync);
    ASSERT_EQ(linhas_log().size(), 2) << ds_logproc.toStdString();
    const QString linha = linhas_log().last();
    // The failure is reported on the order, with the database's text after its id.
    EXPECT_TRUE(linha.startsWith(QString("ERRO [2026-03-02]: PEDVEN: pedido %1: ").arg(p2))) << linha.toStdString();
    EXPECT_TRUE(linha.contains("recebimento recusado")) << linha.toStdString();

    // The orders around it got their ids.
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p1), 80001);
    EXPECT_EQ(marcado(p1), 0);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item1), 90001);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p3), 80005);
    EXPECT_EQ(marcado(p3), 0);
    // Nothing of the second order, which stays marked for the next upload.
    EXPECT_EQ(marcado(p2), 1);
    // Nothing of p2 stays written: the web ids of the order, its item and its first receipt,
    // written before the trigger fired, are gone with the refused one.
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p2), 0);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item2), 0);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", pago2), 0);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", troco2), 0);

    // With the database accepting it again, the next upload of the day sends
    // that order alone, with its item and receipts, and writes it whole.
    sql("DROP TRIGGER TG_FALHA_RECEBTO");
    erro_sync = false;
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({resposta()[1]})}}}));
    EXPECT_TRUE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0)) << ds_logproc.toStdString();
    const ojson reenvio = web->ultimo(UPLOAD).json();
    ASSERT_EQ(reenvio["PEDVEN"].size(), 1u);
    EXPECT_EQ(reenvio["PEDVEN"][0]["ID_PEDVEN_L"], p2);
    // The resend carries 0 for every web id, confirming that none of the first attempt's writes
    // for p2 stayed.
    EXPECT_EQ(reenvio["PEDVEN"][0]["ID_PEDVEN_WPK"], 0);
    ASSERT_EQ(reenvio["PEDVEN"][0]["PRODSERVS"].size(), 1u);
    EXPECT_EQ(reenvio["PEDVEN"][0]["PRODSERVS"][0]["ID_PEDVEN_PRODSERV_L"], item2);
    EXPECT_EQ(reenvio["PEDVEN"][0]["PRODSERVS"][0]["ID_PEDVEN_PRODSERV_WPK"], 0);
    ASSERT_EQ(reenvio["PEDVEN"][0]["RECEBTOS"].size(), 2u);
    EXPECT_EQ(reenvio["PEDVEN"][0]["RECEBTOS"][0]["ID_PEDVEN_RECEBTO_WPK"], 0);
    EXPECT_EQ(reenvio["PEDVEN"][0]["RECEBTOS"][1]["ID_PEDVEN_RECEBTO_L"], troco2);
    EXPECT_EQ(reenvio["PEDVEN"][0]["RECEBTOS"][1]["ID_PEDVEN_RECEBTO_WPK"], 0);
    EXPECT_EQ(marcado(p2), 0);
    EXPECT_EQ(wpk("PEDVEN", "ID_PEDVEN", p2), 80002);
    EXPECT_EQ(wpk("PEDVEN_PRODSERV", "ID_PEDVEN_PRODSERV", item2), 90002);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", pago2), 90003);
    EXPECT_EQ(wpk("PEDVEN_RECEBTO", "ID_PEDVEN_RECEBTO", troco2), 90004);
}

// ---- end of a run --------------------------------------------------------------------

class SyncFim : public Sync {
protected:
    // Reads a value from the PARAMETRO table, where finaliza_sync is expected to store the
    // watermarks after a good run.
    QString parametro(const char* id) {
        return valor(QString("SELECT DS_PARAMETRO FROM PARAMETRO WHERE ID_PARAMETRO = '%1'").arg(id)).toString();
    }
    // The newest LOGPROC row; ROWS 1 is Firebird's way to keep the first row of the result.
    QString log_gravado() { return valor("SELECT DS_LOGPROC FROM LOGPROC ORDER BY ID_LOGPROC DESC ROWS 1").toString(); }
};

TEST_F(SyncFim, FailedPlanningIsLoggedAndLeavesTheWatermarks) {
    grava_ini("Controls", "pDT_LAST_UPDT", "2026-03-10 08:15:00");
    // No server, so the planning fails with the no-connection line.
    web.reset();
    prepara_sync(nullptr);
    qt_usuarios = 2;  // not listed: no step was loaded
    finaliza_sync();
    // Exactly one log row for the station after a failed run.
    EXPECT_EQ(conta("LOGPROC", QString("ID_UNIDADE_ESTACAO = %1").arg(ESTACAO)), 1);
    const QStringList linhas = log_gravado().split('\r');
    // Head, failure, end time and duration: four lines, with no counter line.
    ASSERT_EQ(linhas.size(), 4) << log_gravado().toStdString();
    EXPECT_TRUE(linhas[0].endsWith(" - CAIXA 1"));
    EXPECT_EQ(linhas[1], QString::fromUtf8("Falha ao atualizar (sem conexão web)"));
    EXPECT_TRUE(linhas[2].startsWith("Finalizado em : "));
    // The time is hh:nn:ss with no time zone after it.
    EXPECT_TRUE(QRegularExpression("^Finalizado em : [^:]+( \\d\\d:\\d\\d:\\d\\d)?$").match(linhas[2]).hasMatch())
        << linhas[2].toStdString();
    EXPECT_TRUE(linhas[3].startsWith(QString::fromUtf8("Tempo de execução: ")));
    EXPECT_TRUE(linhas[3].endsWith(" min."));
    // A failed run writes neither the run's time nor the watermark to PARAMETRO.
    EXPECT_TRUE(parametro("pDT_LAST_UPDT_PROCSE").isEmpty());
    EXPECT_TRUE(parametro("pDT_LAST_UPDT").isEmpty());
    // The log row's time is the run's start, compared to the second.
    EXPECT_EQ(valor("SELECT DT_LOGPROC FROM LOGPROC").toDateTime().toSecsSinceEpoch(), dt_inicio_sync.toSecsSinceEpoch());
}

TEST_F(SyncFim, RunWithoutErrorCountsInTheTablesOrderAndAdvancesTheWatermarks) {
    // Spaces around the value: PARAMETRO is expected to get it trimmed, while the ini keeps its
    // own text.
    grava_ini("Controls", "pDT_LAST_UPDT", " 2026-03-10 08:15:00 ");
    // A pending refresh row, so the run loads one step without a planning request and without a
    // web answer.
    linha_sync(ESTACAO, 1, 0);
    prepara_sync(nullptr);
    ASSERT_EQ(ar_sync_paths.size(), 1u);
    qt_cidades = 1;
    qt_usuarios = 3;
    qt_colabs = 2;
    // Counters are set by hand, as the steps would have set them.
    finaliza_sync();
    const QStringList linhas = log_gravado().split('\r');
    ASSERT_EQ(linhas.size(), 6) << log_gravado().toStdString();
    // Lines come in a fixed order, users, then cities, then collaborators, not the order the
    // counters were set in; the 6 lines are the head, three counters, the end and the duration.
    EXPECT_EQ(linhas[1], QString::fromUtf8("3 usuários atualizados"));
    EXPECT_EQ(linhas[2], QString::fromUtf8("1 cidade atualizada"));
    EXPECT_EQ(linhas[3], QString::fromUtf8("2 Colaboradores atualizados"));
    // The run's start in dd/MM/yyyy HH:mm:ss.
    EXPECT_EQ(parametro("pDT_LAST_UPDT_PROCSE"), dt_inicio_sync.toString("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(parametro("pDT_LAST_UPDT"), "2026-03-10 08:15:00");
    // The parked value stays for later runs.
    EXPECT_EQ(le_ini("Controls", "pDT_LAST_UPDT").trimmed(), "2026-03-10 08:15:00");
}

TEST_F(SyncFim, RunWithAnErrorIsLoggedButAdvancesNothing) {
    grava_ini("Controls", "pDT_LAST_UPDT", "2026-03-10 08:15:00");
    linha_sync(ESTACAO, 1, 0);
    prepara_sync(nullptr);
    // An error added as a step would add it, with erro_sync set to match.
    adiciona_log_sync("ERRO API WEB");
    erro_sync = true;
    finaliza_sync();
    EXPECT_EQ(log_gravado().split('\r')[1], "ERRO API WEB");
    EXPECT_TRUE(parametro("pDT_LAST_UPDT_PROCSE").isEmpty());
    EXPECT_TRUE(parametro("pDT_LAST_UPDT").isEmpty());
}

TEST_F(SyncFim, DurationOfALongRunHasNoThousandsSeparator) {
    web->responde_json(PLANO, plano_vazio());
    prepara_sync(nullptr);
    // 60030 seconds is 1000.5 minutes; the expected text is "1000" then '.' or ',' by locale, then
    // "50" and one more digit, with no thousands separator.
    dt_inicio_sync = QDateTime::currentDateTime().addSecs(-60030);  // 1000.5 minutes ago
    finaliza_sync();
    const QString ultima = log_gravado().split('\r').last();
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^Tempo de execução: 1000[.,]50\\d min\\.$")).match(ultima).hasMatch())
        << ultima.toStdString();
}

TEST_F(SyncFim, AWebErrorTextWithLineBreaksANulAndFortyThousandCharactersStaysOneShortLine) {
    const int id = pedido_mudado("2026-03-02");
    // CR LF, then a NUL byte, then U+2028 and forty thousand x's; += '\0' keeps the NUL since
    // std::string stores its length.
    std::string ds_erro = "Dia fechado\r\nERRO forjado";
    ds_erro += '\0';
    ds_erro += "fim\u2028" + std::string(40000, 'x');
    // A refusal with code 9 whose text is this string.
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 9}, {"DS_ERRO", ds_erro}}}));
    // The run's state is set by hand instead of by prepara_sync: start time, station for the log
    // row, and head line.
    dt_inicio_sync = QDateTime::currentDateTime();
    info_unidade.id_unidade_estacao = ESTACAO;
    ds_logproc = "13/12/2026 10:00:00 - CAIXA 1";
    EXPECT_FALSE(refresha_dia_l2w(10, "KEYU", "2026-03-02", "", "", 0));
    finaliza_sync();
    // The refused day leaves the order marked.
    EXPECT_EQ(valor(QString("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);

    // The head, the web's refusal, the end and the duration: four lines,
    // the refusal's text cut to 200 characters, no control character left.
    const QString gravado = log_gravado();
    // The stored log equals the in-memory log, so nothing is cut or changed while storing it.
    EXPECT_EQ(gravado, ds_logproc);
    const QStringList linhas = gravado.split('\r');
    ASSERT_EQ(linhas.size(), 4) << gravado.left(300).toStdString();
    const QString prefixo = "ERRO API WEB [2026-03-02]: ";
    // CR, LF, NUL and U+2028 each become one space and the web's text is cut to 200 characters:
    // "Dia fechado" (11) + 2 spaces + "ERRO forjado" (12) + space + "fim" (3) + space makes 30, so
    // 170 x's remain.
    const QString esperado = prefixo + "Dia fechado  ERRO forjado fim " + QString(200 - 30, 'x');
    EXPECT_EQ(linhas[1], esperado);
    // Every character left is either a '\r' separator or not a control character.
    for (const QChar c : gravado) EXPECT_TRUE(c == u'\r' || c.category() != QChar::Other_Control) << int(c.unicode());

    // The process-log viewer shows the same four lines.
    TfShowLog visor(nullptr);
    // The viewer is expected to open on the newest log, show it as four blocks and show the
    // refusal line exactly as stored.
    visor.load_logs();
    ASSERT_EQ(visor.lb1->currentRow(), 0);
    EXPECT_EQ(visor.Memo1->document()->blockCount(), 4);
    EXPECT_EQ(visor.Memo1->document()->findBlockByNumber(1).text(), esperado);
}

// A plain TEST, so every counter is zeroed by hand first, as earlier tests may leave values in
// them; the two it sets are zeroed again at the end.
TEST(SyncContadores, SingularForOneAndPluralOtherwise) {
    qt_usuarios = qt_estados = qt_cidades = qt_clientes = qt_cfg_unidade = qt_cfg_usuario = qt_divisoes = 0;
    qt_tabprecos = qt_prodservs = qt_classgrps = qt_classis = qt_cliforcltps = qt_especs = qt_colabs = 0;
    // All zero gives an empty text; otherwise each line starts with '\r', so the text can be added
    // after the log's last line, and a count of 1 takes the singular.
    EXPECT_EQ(linhas_contadores_sync(), "");
    qt_classis = 1;
    qt_cliforcltps = 4;
    EXPECT_EQ(linhas_contadores_sync(),
              QString::fromUtf8("\r1 Classificação atualizada\r4 Classificações cliente atualizadas"));
    qt_classis = qt_cliforcltps = 0;
}

// ---- the main window's driver -------------------------------------------------------

class SyncJanela : public Sync {
protected:
    // A fresh main window per case; the status bar is made 1400 wide so panel widths can be
    // measured, and earlier message records are cleared so each case counts only its own.
    void SetUp() override {
        Sync::SetUp();
        if (HasFatalFailure()) return;
        janela = std::make_unique<TfMMenu>();
        janela->StatusBar1->resize(1400, 24);
        mensagens::limpa_registros();
    }
    // The window goes first, then the Ctrl flag a case may have left set, then the base teardown.
    void TearDown() override {
        janela.reset();
        ctrl_pressionado = false;
        Sync::TearDown();
    }
    // A pending upload step (direction 0, pass 0) for the whole day, with the columns' default
    // flags.
    void passo_upload(const QString& dia) {
        sql(QString("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, HR_TO) "
                    "VALUES (%1, 0, 0, '%2', '%2 00:00:01', '%2 23:59:59')")
                .arg(ESTACAO)
                .arg(dia));
    }
    // A pending refresh step (direction 1, pass 2) for the whole day.
    void passo_refresh(const QString& dia) {
        sql(QString("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, HR_TO) "
                    "VALUES (%1, 1, 2, '%2', '%2 00:00:01', '%2 23:59:59')")
                .arg(ESTACAO)
                .arg(dia));
    }
    // The last two fields of each row, "ativo:efetivado", e.g. "1:0" for a pending step.
    QStringList estados() {
        QStringList r;
        for (const QString& p : passos()) r << p.section(':', -2);
        return r;
    }
    std::unique_ptr<TfMMenu> janela;
};

TEST_F(SyncJanela, FailedRefreshStepLeavesItAndTheRefreshStepsAfterItPendingAndShowsTheFailure) {
    // Four pending refresh steps, so no planning request is expected.
    for (const char* dia : {"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"}) passo_refresh(dia);
    web->responde_json(REFRESH, ojson::array({{{"ID_ERRO", 0}}}));
    // Code 9 fails the second step; the third queued answer is never used in this run.
    web->responde_json(REFRESH, ojson::array({{{"ID_ERRO", 9}}}));
    web->responde_json(REFRESH, ojson::array({{{"ID_ERRO", 0}}}));
    janela->mnu_log_refresharClick();

    EXPECT_EQ(web->conta(PLANO), 0u);
    ASSERT_EQ(web->conta(REFRESH), 2u);
    // The second refresh request was for 2026-03-02, the step that failed.
    EXPECT_EQ(web->pedidos(REFRESH)[1].json()["DT_MOV"], "2026-03-02");
    // The first step is done; the failed one and the two after it stay pending and are not tried.
    EXPECT_EQ(estados(), (QStringList{"1:1", "1:0", "1:0", "1:0"}));
    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8("HOUVE FALHA NA ATUALIZAÇÃO"));
    EXPECT_TRUE(janela->lbl_msg->isVisibleTo(janela.get()));
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    EXPECT_EQ(janela->StatusBar1->texto(4), "F5 - Atualizar dados");
    // After a failure panel 5 is expected hidden and panel 4 shown 180 wide with the F5 hint.
    EXPECT_EQ(janela->StatusBar1->largura(5), 0);
    EXPECT_EQ(janela->StatusBar1->largura(4), 180);
    // Progress stopped at 2 of 4 steps.
    EXPECT_EQ(janela->pos_progresso, 2);
    EXPECT_EQ(janela->max_progresso, 4);
    EXPECT_EQ(conta("LOGPROC"), 1);
    // The failure is one whole line between separators in the stored log.
    EXPECT_TRUE(valor("SELECT DS_LOGPROC FROM LOGPROC").toString().contains("\rERRO API WEB\r"));
    // A failed run records no run time.
    EXPECT_EQ(conta("PARAMETRO", "ID_PARAMETRO = 'pDT_LAST_UPDT_PROCSE'"), 0);

    // The next run resumes the three steps left.
    for (int i = 0; i < 3; ++i) web->responde_json(REFRESH, ojson::array({{{"ID_ERRO", 0}}}));
    // Steps 2 to 4 run from the remaining answers, again without planning.
    janela->mnu_log_refresharClick();
    EXPECT_EQ(web->conta(PLANO), 0u);
    EXPECT_EQ(estados(), (QStringList{"1:1", "1:1", "1:1", "1:1"}));
    EXPECT_EQ(janela->StatusBar1->texto(4), QString::fromUtf8("Atualização concluída"));
    // Both the status text and the stored run time come from this run's dt_inicio_sync.
    EXPECT_EQ(janela->StatusBar1->texto(7), "Dados atualizados em " + dt_inicio_sync.toString("dd/MM/yyyy HH:mm"));
    EXPECT_EQ(conta("PARAMETRO", "ID_PARAMETRO = 'pDT_LAST_UPDT_PROCSE'"), 1);
    EXPECT_EQ(conta("LOGPROC"), 2);
}

TEST_F(SyncJanela, ARefusedUploadDayHoldsBackNeitherTheOtherDayNorTheRefreshAndGoesUpLater) {
    const int ontem = pedido_mudado("2026-03-11");
    const int hoje1 = pedido_mudado("2026-03-12");
    const int hoje2 = pedido_mudado("2026-03-12", 0);
    // The web plans the days changed since the watermark it is sent; a city
    // is renamed on the web after the first run.
    auto renomeada = std::make_shared<std::atomic<bool>>(false);
    // Plans by the watermark it is sent: the fallback value gets two days, the moved watermark
    // gets 2026-03-14 only once the city is renamed, and anything else gets no days.
    web->trata(PLANO, [renomeada](const PedidoWeb& p) {
        const std::string marca = p.json()["DT_LAST_UPDT"].get<std::string>();
        ojson r = {{"ID_ERRO", 0}, {"QT_DIAS_REFRESHAR", 0}};
        if (marca == "2005-01-01 00:00:01")
            r = {{"ID_ERRO", 0},
                 {"QT_DIAS_REFRESHAR", 2},
                 {"DT_PER_MIN", "2026-03-12 06:10:00"},
                 {"DT_PER_MAX", "2026-03-13 09:30:00"},
                 {"DIAS_REFRESHAR", ojson::array({ojson::array({"2026-03-12", 1}), ojson::array({"2026-03-13", 2})})}};
        else if (marca == "2026-03-13 09:30:00" && *renomeada)
            r = {{"ID_ERRO", 0},
                 {"QT_DIAS_REFRESHAR", 1},
                 {"DT_PER_MIN", "2026-03-14 08:00:00"},
                 {"DT_PER_MAX", "2026-03-14 10:00:00"},
                 {"DIAS_REFRESHAR", ojson::array({ojson::array({"2026-03-14", 1})})}};
        return RespostaScript{200, ojson::array({r}).dump()};
    });
    // The web refuses the day before until it is told otherwise; it gives
    // each order it takes the web id 70000 + its local id.
    auto aceita_ontem = std::make_shared<std::atomic<bool>>(false);
    // Gives each order web id 70000 + its local id, and refuses 2026-03-11 until aceita_ontem is
    // set.
    web->trata(UPLOAD, [aceita_ontem](const PedidoWeb& p) {
        const ojson pedido = p.json();
        if (pedido["DT_MOV"] == "2026-03-11" && !*aceita_ontem)
            return RespostaScript{200, R"([{"ID_ERRO":9,"DS_ERRO":"Movimento de 11/03 bloqueado"}])"};
        ojson ids = ojson::array();
        for (const ojson& pv : pedido["PEDVEN"]) {
            const int id = pv["ID_PEDVEN_L"].get<int>();
            ids.push_back(ojson::array({id, 70000 + id}));
        }
        return RespostaScript{200, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ids}}}).dump()};
    });
    // Each refresh day brings one row of its own: a state, the city, the
    // city renamed.
    web->trata(REFRESH, [](const PedidoWeb& p) {
        // Each refresh day brings one row: the state on 03-12, the city on 03-13, the city renamed
        // on 03-14.
        const std::string dia = p.json()["DT_MOV"].get<std::string>();
        ojson r = {{"ID_ERRO", 0}};
        if (dia == "2026-03-12") r["UFS"] = ojson::array({ojson::array({35, "SP", 4})});
        if (dia == "2026-03-13") r["CIDADES"] = ojson::array({ojson::array({3550308, 35, "Sao Paulo"})});
        if (dia == "2026-03-14") r["CIDADES"] = ojson::array({ojson::array({3550308, 35, "São Paulo"})});
        return RespostaScript{200, ojson::array({r}).dump()};
    });
    // The requests of the last run: script and day (the planning: the
    // watermark it sent).
    size_t vistos = 0;
    // Returns the requests made since its last call, as "script value", and moves `vistos` past
    // them, so each call shows one run.
    const auto scripts = [this, &vistos] {
        std::vector<std::string> r;
        const std::vector<PedidoWeb> todos = web->pedidos();
        for (size_t i = vistos; i < todos.size(); ++i) {
            const ojson corpo = todos[i].json();
            // Day requests carry DT_MOV; the planning request carries the watermark instead.
            const char* membro = corpo.contains("DT_MOV") ? "DT_MOV" : "DT_LAST_UPDT";
            r.push_back(todos[i].script + " " + corpo[membro].get<std::string>());
        }
        vistos = todos.size();
        return r;
    };
    const auto ultimo_log = [this] {
        return valor("SELECT DS_LOGPROC FROM LOGPROC ORDER BY ID_LOGPROC DESC ROWS 1").toString();
    };
    const auto parametro = [this](const char* id) {
        return valor(QString("SELECT DS_PARAMETRO FROM PARAMETRO WHERE ID_PARAMETRO = '%1'").arg(id)).toString();
    };
    const auto cidade = [this] { return valor("SELECT DS_CIDADE FROM CIDADE WHERE ID_CIDADE = 3550308").toString(); };
    const QString recusa = QString::fromUtf8("\rERRO API WEB [2026-03-11]: Movimento de 11/03 bloqueado\r");
    const std::string plano = std::string(PLANO) + " ", upload = std::string(UPLOAD) + " ",
                      refresh = std::string(REFRESH) + " ";
    // Keyboard focus on the window so F5 reaches its key handling.
    teclado::ativa(janela.get());

    teclado::tecla(janela.get(), Qt::Key_F5);
    // Both days went up in order, then both refresh days in the web's order.
    EXPECT_EQ(scripts(), (std::vector<std::string>{plano + "2005-01-01 00:00:01", upload + "2026-03-11",
                                                   upload + "2026-03-12", refresh + "2026-03-12",
                                                   refresh + "2026-03-13"}));
    // Four steps ran: two uploads and two refresh days.
    EXPECT_EQ(janela->pos_progresso, 4);
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(hoje1)).toInt(), 70000 + hoje1);
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(hoje2)).toInt(), 70000 + hoje2);
    // The refused day's order keeps its mark and no web id; it is the only marked order left.
    EXPECT_EQ(conta("PEDVEN", QString("OP_CHANGED_L = 1 AND ID_PEDVEN_L = %1 AND ID_PEDVEN_WPK IS NULL").arg(ontem)), 1);
    EXPECT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 1);
    EXPECT_EQ(valor("SELECT DS_ESTADO FROM ESTADO WHERE ID_ESTADO = 35").toString(), "SP");
    EXPECT_EQ(cidade(), "Sao Paulo");
    // Still a failed run: reported so, logged with the day and the web's
    // reason, the run's time not recorded; but the web's days are all in,
    // so the watermark moves.
    EXPECT_EQ(janela->lbl_msg->text(), QString::fromUtf8("HOUVE FALHA NA ATUALIZAÇÃO"));
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    EXPECT_TRUE(ultimo_log().contains(recusa)) << ultimo_log().toStdString();
    EXPECT_EQ(parametro("pDT_LAST_UPDT_PROCSE"), "");
    // The refresh days all succeeded, so the watermark moves to DT_PER_MAX even though the run
    // failed.
    EXPECT_EQ(parametro("pDT_LAST_UPDT"), "2026-03-13 09:30:00");

    // The city is renamed on the web. The next run plans from the moved
    // watermark, brings the change in, and tries the refused day again.
    *renomeada = true;
    teclado::tecla(janela.get(), Qt::Key_F5);
    // The second run plans from the moved watermark, sends the refused day again and only it among
    // upload days, then fetches 2026-03-14.
    EXPECT_EQ(scripts(), (std::vector<std::string>{plano + "2026-03-13 09:30:00", upload + "2026-03-11",
                                                   refresh + "2026-03-14"}));
    const ojson enviado = web->ultimo(UPLOAD).json();
    ASSERT_EQ(enviado["PEDVEN"].size(), 1u);
    EXPECT_EQ(enviado["PEDVEN"][0]["ID_PEDVEN_L"], ontem);
    EXPECT_EQ(cidade(), QString::fromUtf8("São Paulo"));
    EXPECT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 1);
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    EXPECT_TRUE(ultimo_log().contains(recusa)) << ultimo_log().toStdString();
    // The watermark moves again, to the new DT_PER_MAX.
    EXPECT_EQ(parametro("pDT_LAST_UPDT"), "2026-03-14 10:00:00");

    // Nothing new on the web: the same change is not fetched again; the day
    // is refused once more.
    teclado::tecla(janela.get(), Qt::Key_F5);
    // No days planned: only the refused day is tried again.
    EXPECT_EQ(scripts(), (std::vector<std::string>{plano + "2026-03-14 10:00:00", upload + "2026-03-11"}));
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    // One log row per run, three so far.
    EXPECT_EQ(conta("LOGPROC"), 3);

    // Once the web takes the day, the run ends well.
    *aceita_ontem = true;
    teclado::tecla(janela.get(), Qt::Key_F5);
    // The planning answer has no days, so the upload alone runs and now succeeds.
    EXPECT_EQ(scripts(), (std::vector<std::string>{plano + "2026-03-14 10:00:00", upload + "2026-03-11"}));
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(ontem)).toInt(), 70000 + ontem);
    EXPECT_EQ(conta("PEDVEN", "OP_CHANGED_L = 1"), 0);
    // No active step is left pending.
    EXPECT_EQ(conta("SYNC_PATH", "OP_ATIVO = 1 AND OP_EFETIVADO = 0"), 0);
    EXPECT_EQ(janela->StatusBar1->texto(4), QString::fromUtf8("Atualização concluída"));
    EXPECT_EQ(parametro("pDT_LAST_UPDT_PROCSE"), dt_inicio_sync.toString("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(parametro("pDT_LAST_UPDT"), "2026-03-14 10:00:00");
}

TEST_F(SyncJanela, UploadDaysThatWereWaitingGoUpAlsoWhenThePlanningFails) {
    const int pedido = pedido_mudado("2026-03-11");
    // A pending upload step from an earlier run and its order.
    passo_upload("2026-03-11");
    web->responde_json(PLANO, ojson::array({{{"ID_ERRO", 3}, {"DS_ERRO", "Chave recusada"}}}));
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({ojson::array({pedido, 4411})})}}}));
    teclado::ativa(janela.get());
    teclado::tecla(janela.get(), Qt::Key_F5);

    // The planning was asked (a waiting upload day holds it back no more),
    // it failed, and the day's sale went up all the same.
    EXPECT_EQ(web->conta(PLANO), 1u);
    ASSERT_EQ(web->conta(UPLOAD), 1u);
    EXPECT_EQ(web->ultimo(UPLOAD).json()["DT_MOV"], "2026-03-11");
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(pedido)).toInt(), 4411);
    EXPECT_EQ(valor(QString("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(pedido)).toInt(), 0);
    // Progress counts the one step that ran.
    EXPECT_EQ(janela->pos_progresso, 1);
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    const QString log = valor("SELECT DS_LOGPROC FROM LOGPROC").toString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("\rERRO API WEB: Chave recusada\r"))) << log.toStdString();
    // A failed planning writes neither watermark.
    EXPECT_EQ(conta("PARAMETRO", "ID_PARAMETRO IN ('pDT_LAST_UPDT', 'pDT_LAST_UPDT_PROCSE')"), 0);
}

TEST_F(SyncJanela, ARefreshDayThatKeepsFailingNeverHoldsBackAFinishedOrder) {
    // The web's day holds a city whose name does not fit its column: the
    // refresh step fails on every run.
    web->responde_json(PLANO, ojson::array({{{"ID_ERRO", 0},
                                             {"QT_DIAS_REFRESHAR", 1},
                                             {"DT_PER_MIN", "2026-03-08 01:00:00"},
                                             {"DT_PER_MAX", "2026-03-08 20:00:00"},
                                             {"DIAS_REFRESHAR", ojson::array({ojson::array({"2026-03-08", 1})})}}}));
    // The same script as REFRESH, named by its text; the counts below use the same text.
    web->trata("refreshaDia_W2L.php", [](const PedidoWeb&) {
        // A city name of 150 characters is the row expected not to fit, so the step fails each
        // time it runs.
        const ojson r = ojson::array({{{"ID_ERRO", 0},
                                       {"UFS", ojson::array({ojson::array({35, "SP", 1})})},
                                       {"CIDADES", ojson::array({ojson::array({3550308, 35, std::string(150, 'c')})})}}});
        return RespostaScript{200, r.dump()};
    });
    janela->mnu_log_refresharClick();
    EXPECT_EQ(web->conta(PLANO), 1u);
    EXPECT_EQ(web->conta("refreshaDia_W2L.php"), 1u);
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    // The log names the section and the row the step stopped on.
    const QString log1 = valor("SELECT DS_LOGPROC FROM LOGPROC").toString();
    // The log line names the section and the id of the row the write stopped on.
    EXPECT_TRUE(log1.contains("\rERRO [2026-03-08]: CIDADES: linha id 3550308: ")) << log1.toStdString();

    // Meanwhile a sale is finished.
    const int pedido = pedido_mudado("2026-03-09");
    web->responde_json(UPLOAD, ojson::array({{{"ID_ERRO", 0}, {"PEDVEN", ojson::array({ojson::array({pedido, 4321})})}}}));
    janela->mnu_log_refresharClick();

    // No new planning; the order went up first and lost its mark, the web's
    // day failed again and stays pending.
    EXPECT_EQ(web->conta(PLANO), 1u);
    ASSERT_EQ(web->conta(UPLOAD), 1u);
    const ojson enviado = web->ultimo(UPLOAD).json();
    EXPECT_EQ(enviado["DT_MOV"], "2026-03-09");
    ASSERT_EQ(enviado["PEDVEN"].size(), 1u);
    EXPECT_EQ(enviado["PEDVEN"][0]["ID_PEDVEN_L"], pedido);
    EXPECT_EQ(web->conta("refreshaDia_W2L.php"), 2u);
    // Index of the last request of each script, to check the upload went before the refresh in the
    // second run.
    const auto pedidos = web->pedidos();
    size_t i_upload = 0, i_refresh = 0;
    for (size_t i = 0; i < pedidos.size(); ++i) {
        if (pedidos[i].script == UPLOAD) i_upload = i;
        if (pedidos[i].script == "refreshaDia_W2L.php") i_refresh = i;
    }
    EXPECT_LT(i_upload, i_refresh);
    EXPECT_EQ(valor(QString("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(pedido)).toInt(), 0);
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_WPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(pedido)).toInt(), 4321);
    // One refresh step still pending and one upload step done.
    EXPECT_EQ(conta("SYNC_PATH", "OP_SENTIDO = 1 AND OP_ATIVO = 1 AND OP_EFETIVADO = 0"), 1);
    EXPECT_EQ(conta("SYNC_PATH", "OP_SENTIDO = 0 AND OP_ATIVO = 1 AND OP_EFETIVADO = 1"), 1);
    EXPECT_EQ(janela->StatusBar1->texto(7), "FALHA AO ATUALIZAR");
    // Two runs, two log rows.
    EXPECT_EQ(conta("LOGPROC"), 2);
    // The failed runs advanced no watermark.
    EXPECT_EQ(conta("PARAMETRO", "ID_PARAMETRO = 'pDT_LAST_UPDT'"), 0);
}

TEST_F(SyncJanela, RunWithoutStepsIsLoggedAndReportedDone) {
    web->responde_json(PLANO, plano_vazio());
    // The command is reached through its QAction by object name, as a menu click would.
    janela->findChild<QAction*>("mnu_stt_refreshar")->trigger();
    EXPECT_EQ(web->conta(PLANO), 1u);
    EXPECT_EQ(janela->StatusBar1->texto(4), QString::fromUtf8("Atualização concluída"));
    EXPECT_TRUE(janela->StatusBar1->texto(7).startsWith("Dados atualizados em "));
    EXPECT_EQ(janela->StatusBar1->largura(5), 0);
    // The timer of panel 4 is expected to be running after a good run.
    EXPECT_TRUE(janela->Timer1_sb_pn4_rst.isActive());
    EXPECT_EQ(conta("LOGPROC"), 1);
    // A good run shows no message box.
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(SyncJanela, ACommandDuringARunStartsNoSecondRun) {
    web->responde_json(PLANO, plano_vazio());
    // Set by hand to stand for a run in progress: neither the menu command nor a double-click on
    // panel 4 may start one.
    sync_em_curso = true;
    janela->mnu_log_refresharClick();
    janela->StatusBar1DblClick(janela->StatusBar1->retangulo(4).center());
    sync_em_curso = false;
    EXPECT_EQ(web->conta(PLANO), 0u);
    EXPECT_EQ(conta("LOGPROC"), 0);

    // A run that ended in an error box leaves the way free for the next.
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "x3");
    janela->mnu_log_refresharClick();
    EXPECT_EQ(mensagens::registros().size(), 1u);
    EXPECT_FALSE(sync_em_curso);
    EXPECT_EQ(conta("LOGPROC"), 0);
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", QString::number(ESTACAO));
    // With the id restored, the next command runs normally.
    janela->mnu_log_refresharClick();
    EXPECT_EQ(web->conta(PLANO), 1u);
    EXPECT_EQ(conta("LOGPROC"), 1);
}

TEST_F(SyncJanela, CtrlDoubleClickOnPanel4AsksForTheCompleteResynchronisation) {
    linha_sync(ESTACAO, 1, 0);
    linha_sync(ESTACAO + 1, 1, 0);
    sql("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pDT_LAST_UPDT', '2026-03-01 10:00:00') "
        "MATCHING (ID_PARAMETRO)");
    // The centre of panel 4, where the double-click lands.
    const QPoint pn4 = janela->StatusBar1->retangulo(4).center();

    // No: nothing changes and the next double-click is a plain run.
    ctrl_pressionado = true;
    // The clerk answers No to the complete-resynchronisation question.
    mensagens::fila_sim_nao(false);
    janela->StatusBar1DblClick(pn4);
    // The Ctrl flag is cleared by the double-click whatever the answer.
    EXPECT_FALSE(ctrl_pressionado);
    EXPECT_EQ(mensagens::registros().at(0).titulo, QString::fromUtf8("PROCESSAR ATUALIZAÇÃO COMPLETA"));
    EXPECT_EQ(web->conta(PLANO), 0u);
    // After No, the pending step is untouched and no planning was asked.
    EXPECT_EQ(estados(), QStringList{"1:0"});

    web->responde_json(PLANO, plano_vazio());
    ctrl_pressionado = true;
    // This time the clerk answers Yes.
    mensagens::fila_sim_nao(true);
    janela->StatusBar1DblClick(pn4);
    EXPECT_FALSE(ctrl_pressionado);
    ASSERT_EQ(web->conta(PLANO), 1u);
    // The complete resynchronisation sends "2006-01-10 00:00:01" as the watermark instead of the
    // stored 2026-03-01 10:00:00.
    EXPECT_EQ(web->ultimo(PLANO).json()["DT_LAST_UPDT"], "2006-01-10 00:00:01");
    // This station's pending step is made inactive; the other station's row stays active and
    // pending.
    EXPECT_EQ(estados(), QStringList{"0:0"});
    EXPECT_EQ(passos(ESTACAO + 1).size(), 1);
    EXPECT_TRUE(passos(ESTACAO + 1)[0].endsWith(":1:0"));
}

}  // namespace
