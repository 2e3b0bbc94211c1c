// The web request layer against the loopback HTTPS web service: how answers
// are read, what goes on the wire, and that a failed exchange is an empty
// answer.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "platform/u_dispositivo.h"
#include "platform/u_http.h"
#include "shell/u_web.h"
#include "support/ambiente.h"
#include "support/rede_loopback.h"
#include "support/servidor_web.h"

namespace {

// Parsed once and shared by the cases. Each case whose objeto_padrao is set must yield exactly
// this object as its answer object, wherever in the body it was placed.
const json_web OBJETO = json_web::parse(R"({"ID_ERRO":0,"DS_ERRO":"","NM_USUARIO":"Ana"})");

}  // namespace

// ------------------------------------------------------------ answer reading

struct CasoResposta {
    // Names the generated test through the name lambda of the instantiation, and is all that
    // PrintTo shows on failure.
    const char* nome;
    const char* script;
    // The HTTP status the server answers with. The 500 cases show that the status alone does not
    // set the failure kind; the body still decides it.
    int status;
    std::string corpo;
    // The expected failure kind. The test expects ok exactly when this is falha_web::nenhuma.
    falha_web falha;
    // Expected error id. It is -1 in every case where no ID_ERRO could be read from the body.
    qint64 id_erro;
    const char* ds_erro;
    bool objeto_padrao;  // the answer object must equal OBJETO
};

// Without this overload gtest would print the struct as raw bytes in failure messages.
void PrintTo(const CasoResposta& c, std::ostream* os) { *os << c.nome; }

class WebResposta : public ::testing::TestWithParam<CasoResposta> {
protected:
    // Each case gets a fresh server. ASSERT_NO_THROW turns a startup exception into a fatal
    // failure, so the test body never runs against a null server.
    void SetUp() override { ASSERT_NO_THROW(web = std::make_unique<ServidorWeb>()); }
    std::unique_ptr<ServidorWeb> web;
};

// One request per case, then every field of the answer is compared against the case.
TEST_P(WebResposta, AnswerIsReadByTheConventions) {
    const CasoResposta& c = GetParam();
    web->responde(c.script, c.status, c.corpo);

    const resposta_web r = envia_script(c.script, json_web{{"ID_UNIDADE", 1}});

    // Exactly one request reached the script, so the answer came from a single exchange.
    ASSERT_EQ(web->conta(c.script), 1u);
    EXPECT_EQ(r.texto, c.corpo) << "the answer is kept as received";
    EXPECT_EQ(r.falha, c.falha);
    EXPECT_EQ(r.ok, c.falha == falha_web::nenhuma);
    EXPECT_EQ(r.id_erro, c.id_erro);
    EXPECT_EQ(r.ds_erro, QString::fromUtf8(c.ds_erro));
    // Cases that fail before an answer object is found skip this check.
    if (c.objeto_padrao) { EXPECT_EQ(r.objeto, OBJETO) << r.objeto.dump(); }
}

// Defined after OBJETO in the same file, so it is initialized after it. It is spliced into the
// bodies below.
const std::string OBJ = OBJETO.dump();

// The version script reads one level deeper than the others. With "[" + OBJ + "]" its first
// element's first member is the number under ID_ERRO, not an object, so the case ends in
// sem_id_erro with id -1. The other scripts take element 0 of an array, or the first member of an
// object in text order.
INSTANTIATE_TEST_SUITE_P(
    Casos, WebResposta,
    ::testing::Values(
        CasoResposta{"ArrayElementZero", "getPassUsr.php", 200, "[" + OBJ + ",{\"ID_ERRO\":9}]",
                     falha_web::nenhuma, 0, "", true},
        // The first member in the text, not the first in alphabetical order.
        CasoResposta{"ObjectFirstMember", "getPassUsr.php", 200, "{\"z\":" + OBJ + ",\"a\":{\"ID_ERRO\":9}}",
                     falha_web::nenhuma, 0, "", true},
        CasoResposta{"VersionArrayInArray", "infoVersion.php", 200, "[[" + OBJ + "]]", falha_web::nenhuma, 0, "",
                     true},
        CasoResposta{"VersionObjectHoldingArray", "infoVersion.php", 200, "{\"versao\":[" + OBJ + "]}",
                     falha_web::nenhuma, 0, "", true},
        CasoResposta{"VersionOneLevelOnlyIsNoAnswerObject", "infoVersion.php", 200, "[" + OBJ + "]",
                     falha_web::sem_id_erro, -1, "", false},
        CasoResposta{"BlankAnswerIsEmpty", "getPassUsr.php", 200, "  \r\n ", falha_web::vazia, -1, "", false},
        CasoResposta{"NoBodyIsEmpty", "cadParam.php", 200, "", falha_web::vazia, -1, "", false},
        // Only the emptiness test trims; the parser takes the text as received.
        CasoResposta{"SurroundingBlanksAreParsed", "getPassUsr.php", 200, "\r\n [" + OBJ + "] \r\n",
                     falha_web::nenhuma, 0, "", true},
        CasoResposta{"ServerErrorWithValidBodyIsErrorThree", "cadCliFor.php", 500,
                     R"([{"ID_ERRO":3,"DS_ERRO":"Chave inválida"}])", falha_web::id_erro, 3, "Chave inválida",
                     false},
        CasoResposta{"ErrorPageIsNotJson", "cadCliFor.php", 500, "<html><body>Internal error</body></html>",
                     falha_web::json_invalido, -1, "", false},
        CasoResposta{"TruncatedBodyIsNotJson", "refreshaDia_W2L.php", 200, R"([{"ID_ERRO":0,"DS_)",
                     falha_web::json_invalido, -1, "", false},
        CasoResposta{"EmptyArrayHasNoFirstElement", "getPassUsr.php", 200, "[]", falha_web::sem_objeto, -1, "",
                     false},
        CasoResposta{"EmptyObjectHasNoFirstElement", "getPassUsr.php", 200, "{}", falha_web::sem_objeto, -1, "",
                     false},
        CasoResposta{"MissingErrorId", "lstDiasRefreshar2.php", 200, R"([{"DS_ERRO":"x"}])",
                     falha_web::sem_id_erro, -1, "", false}),
    [](const ::testing::TestParamInfo<CasoResposta>& i) { return std::string(i.param.nome); });

// le_resposta_web reads a body without sending anything. Its second argument picks the reading
// rule of that script.
TEST(WebRespostaLeitura, AnUnreadableAnswerIsNeverQuotedInTheReason) {
    // A truncated sign-in answer: its password must not reach an error box.
    const resposta_web r = le_resposta_web(R"([{"ID_ERRO":0,"DS_ERRO":"","DS_PASSWORD":"segredo-123)",
                                           "getPassUsr.php");
    EXPECT_EQ(r.falha, falha_web::json_invalido);
    EXPECT_FALSE(r.erro_leitura.empty());
    // The reason must describe the parse failure without any fragment of the body.
    EXPECT_EQ(r.erro_leitura.find("segredo"), std::string::npos) << r.erro_leitura;
    const resposta_web html = le_resposta_web("<html>chave-secreta</html>", "cadCliFor.php");
    EXPECT_EQ(html.falha, falha_web::json_invalido);
    // The same holds for an HTML page: not even its tag name may appear in the reason.
    EXPECT_EQ(html.erro_leitura.find("html"), std::string::npos) << html.erro_leitura;
}

// url_script_raiz removes only the last ws/ segment. With a base ending in app/ws/ the script
// lands under app/, and with a bare ws/ it lands at the host root.
TEST(WebEndereco, PasswordRecoveryDropsOnlyTheFinalWsSegment) {
    {
        // Kept inside its own block, so the second setting at the next VariavelAmbiente is made
        // after this object is gone.
        VariavelAmbiente url("ZIRMO_URL_WS", "https://servico.exemplo.com.br/app/ws/");
        EXPECT_EQ(url_script("getPassUsr.php"), "https://servico.exemplo.com.br/app/ws/getPassUsr.php");
        EXPECT_EQ(url_script_raiz("sendMailRedPassFromDesk.php"),
                  "https://servico.exemplo.com.br/app/sendMailRedPassFromDesk.php");
    }
    VariavelAmbiente url("ZIRMO_URL_WS", "https://servico.exemplo.com.br/ws/");
    EXPECT_EQ(url_script_raiz("sendMailRedPassFromDesk.php"),
              "https://servico.exemplo.com.br/sendMailRedPassFromDesk.php");
}

TEST(WebRespostaCampo, MissingFieldOfTheAnswerObjectIsAnError) {
    const resposta_web r = le_resposta_web(R"([{"ID_ERRO":0,"NR_VERSAO":"01020300"}])", "getPassUsr.php");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.campo("NR_VERSAO"), "01020300");
    // campo throws std::runtime_error for a member the answer object lacks, rather than returning
    // an empty value.
    EXPECT_THROW(r.campo("DT_VERSAO"), std::runtime_error);
}

// ------------------------------------------------------------ what goes out

class WebPedido : public BaseWebTeste {};

// The expected body fixes the envelope's member order: the unit id and key, then the station id
// and key, then ID_ESTACAO, and last the member added by the caller.
TEST_F(WebPedido, EnvelopeOpensTheRequestInOrderAsUtf8WithTheFormContentType) {
    define_identidade(12, QString::fromUtf8("chave-ú"), 3, "k3");
    json_web pedido = envelope_web();
    pedido["DS_EMAIL"] = QString::fromUtf8("conceição@exemplo.com.br").toStdString();
    web->responde("getPassUsr.php", 200, "[" + OBJ + "]");

    const resposta_web r = envia_script("getPassUsr.php", pedido);

    EXPECT_TRUE(r.ok);
    const PedidoWeb p = web->ultimo("getPassUsr.php");
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, "/ws/getPassUsr.php");
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    // Accented letters must go out as raw UTF-8 bytes, not as escape sequences. ID_ESTACAO comes
    // from id_dispositivo on this machine.
    const std::string esperado = "{\"ID_UNIDADE\":12,\"CD_KEY_UNIDADE\":\"chave-\xC3\xBA\",\"ID_UNIDADE_ESTACAO\":3,"
                                 "\"CD_KEY_UNIDADE_ESTACAO\":\"k3\",\"ID_ESTACAO\":\"" +
                                 id_dispositivo().toStdString() +
                                 "\",\"DS_EMAIL\":\"concei\xC3\xA7\xC3\xA3o@exemplo.com.br\"}";
    EXPECT_EQ(p.corpo, esperado);
}

// With the unit parameter rows deleted, the envelope falls back to 0 for ids and an empty string
// for keys.
TEST_F(WebPedido, EnvelopeDefaultsWhenRowsAndKeysAreMissing) {
    sql("DELETE FROM PARAMETRO WHERE ID_PARAMETRO IN ('pID_UNIDADE', 'pCD_KEY_UNIDADE')");

    const json_web e = envelope_web();

    const json_web esperado = {{"ID_UNIDADE", 0},
                               {"CD_KEY_UNIDADE", ""},
                               {"ID_UNIDADE_ESTACAO", 0},
                               {"CD_KEY_UNIDADE_ESTACAO", ""},
                               {"ID_ESTACAO", id_dispositivo().toStdString()}};
    EXPECT_EQ(e, esperado);
    // envelope_web_unidade keeps only the two unit members of the identity that le_identidade_web
    // reads.
    EXPECT_EQ(envelope_web_unidade(le_identidade_web()), json_web({{"ID_UNIDADE", 0}, {"CD_KEY_UNIDADE", ""}}));
}

// Members are expected in insertion order, not sorted: ZZ before AA, and b before a inside the
// nested object.
TEST_F(WebPedido, MembersKeepTheSendersOrderAtEveryLevel) {
    json_web pedido;
    pedido["ZZ"] = 1;
    pedido["AA"] = "x";
    pedido["MM"] = json_web::array({json_web{{"b", 1}, {"a", 2}}});
    web->responde("refreshaDia_L2W.php", 200, "[" + OBJ + "]");

    envia_script("refreshaDia_L2W.php", pedido);

    EXPECT_EQ(web->ultimo("refreshaDia_L2W.php").corpo, R"({"ZZ":1,"AA":"x","MM":[{"b":1,"a":2}]})");
}

TEST_F(WebPedido, PasswordRecoveryGoesToTheHostRoot) {
    // A path with a leading slash registers at the host root. The answer object here is the first
    // member "r", so its ID_ERRO of 5 becomes the failure.
    web->responde("/sendMailRedPassFromDesk.php", 200, R"({"r":{"ID_ERRO":5,"DS_ERRO":"E-mail não cadastrado"}})");

    const resposta_web r = envia_script_raiz("sendMailRedPassFromDesk.php", envelope_web());

    EXPECT_EQ(web->ultimo("/sendMailRedPassFromDesk.php").caminho, "/sendMailRedPassFromDesk.php");
    // conta without the slash counts requests under /ws/, which must be none.
    EXPECT_EQ(web->conta("sendMailRedPassFromDesk.php"), 0u) << "nothing under /ws/";
    EXPECT_EQ(r.falha, falha_web::id_erro);
    EXPECT_EQ(r.id_erro, 5);
    EXPECT_EQ(r.ds_erro, QString::fromUtf8("E-mail não cadastrado"));
}

TEST_F(WebPedido, LargeBodyArrivesWhole) {
    // A day's upload easily runs to hundreds of kilobytes.
    json_web pedido = envelope_web();
    json_web itens = json_web::array();
    // 5000 items, each with a non-ASCII note, to make the body large.
    for (int i = 0; i < 5000; ++i) itens.push_back({{"ID_PRODSERV", i}, {"DS_OBS", "observação " + std::to_string(i)}});
    pedido["ITENS"] = itens;
    web->responde("refreshaDia_L2W.php", 200, "[" + OBJ + "]");

    const resposta_web r = envia_script("refreshaDia_L2W.php", pedido);

    EXPECT_TRUE(r.ok);
    // texto_pedido gives the serialization the sender uses, so the server must receive it byte for
    // byte.
    EXPECT_EQ(web->ultimo("refreshaDia_L2W.php").corpo, texto_pedido(pedido));
}

// ------------------------------------------------------------ failed exchanges

enum class Defeito { outra_ca, nome_errado, sem_ca_de_teste, porta_fechada };

struct CasoTransporte {
    const char* nome;
    Defeito defeito;
};

void PrintTo(const CasoTransporte& c, std::ostream* os) { *os << c.nome; }

class WebTransporte : public ::testing::TestWithParam<CasoTransporte> {
protected:
    void SetUp() override { ASSERT_NO_THROW(web = std::make_unique<ServidorWeb>()); }
    std::unique_ptr<ServidorWeb> web;
};

// Each case makes one request that must fail at the connection and come back as an empty string.
TEST_P(WebTransporte, FailedExchangeIsAnEmptyAnswer) {
    const std::string corpo_bom = "[" + OBJ + "]";
    const std::string pedido = R"({"ID_UNIDADE":1})";
    // The trusted server answers, so a failure below is the defect's.
    web->responde("getPassUsr.php", 200, corpo_bom);
    // Control exchange: the trusted server works, so a failure below comes from the defect.
    ASSERT_EQ(http_post(web->url_ws() + "getPassUsr.php", pedido), corpo_bom);

    // Declared before ruim, so the CA outlives the server that was built with it.
    std::unique_ptr<CaTeste> outra_ca;
    std::unique_ptr<ServidorWeb> ruim;
    // Optional, so only the case that needs the variable guard constructs it.
    std::optional<VariavelAmbiente> sem_ca;
    std::string url;
    switch (GetParam().defeito) {
        case Defeito::outra_ca:
            outra_ca = std::make_unique<CaTeste>("Another CA");
            // exporta_ambiente is false, so this server's settings do not replace those of the
            // trusted server.
            ruim = std::make_unique<ServidorWeb>(OpcoesServidorWeb{.exporta_ambiente = false, .ca = outra_ca.get()});
            break;
        case Defeito::nome_errado:
            ruim = std::make_unique<ServidorWeb>(
                OpcoesServidorWeb{.exporta_ambiente = false, .nomes = {"outro.exemplo.com.br"}});
            break;
        case Defeito::sem_ca_de_teste:
            // The guard is built from HTTP_VAR_CA alone while the URL targets the trusted server.
            // Per the case name, the test CA is not trusted by default.
            sem_ca.emplace(HTTP_VAR_CA);
            url = web->url_ws() + "getPassUsr.php";
            break;
        case Defeito::porta_fechada:
            url = "https://localhost:" + std::to_string(porta_fechada()) + "/ws/getPassUsr.php";
            break;
    }
    // The bad server is given a valid answer too, so an empty result can only come from refusing
    // the connection.
    if (ruim) {
        ruim->responde("getPassUsr.php", 200, corpo_bom);
        url = ruim->url_ws() + "getPassUsr.php";
    }
    // responde queues one answer per call, as the GET test shows with 200 followed by 404. The
    // control request used the first answer, so this one serves the case that targets the trusted
    // server.
    web->responde("getPassUsr.php", 200, corpo_bom);

    const std::string resposta = http_post(url, pedido);

    EXPECT_EQ(resposta, "");
    EXPECT_EQ(le_resposta_web(resposta, "getPassUsr.php").falha, falha_web::vazia);
    // A server that received a request would show the check happened after data was sent.
    if (ruim) { EXPECT_EQ(ruim->pedidos().size(), 0u) << "no request may pass an untrusted connection"; }
}

INSTANTIATE_TEST_SUITE_P(Casos, WebTransporte,
                         ::testing::Values(CasoTransporte{"CertificateFromAnotherCa", Defeito::outra_ca},
                                           CasoTransporte{"CertificateForAnotherHost", Defeito::nome_errado},
                                           CasoTransporte{"TestCaNotTrustedByDefault", Defeito::sem_ca_de_teste},
                                           CasoTransporte{"ClosedPort", Defeito::porta_fechada}),
                         [](const ::testing::TestParamInfo<CasoTransporte>& i) { return std::string(i.param.nome); });

// ------------------------------------------------------------ GET and FTP

TEST(HttpGet, QueryIsEncodedAndStatusAndBodyComeBack) {
    // Plain HTTP, with no CA involved.
    ServidorWeb cep(OpcoesServidorWeb{.https = false, .exporta_ambiente = false});
    cep.responde("/web_cep.php", 200, R"({"resultado":"1","cidade":"São Paulo"})");
    // Queued behind the 200 answer, so the second GET receives this 404.
    cep.responde("/web_cep.php", 404, "nada");

    const resposta_http r = http_get(cep.url_base() + "web_cep.php", {{"cep", "01001 000&x"}, {"formato", "json"}});
    const resposta_http r404 = http_get(cep.url_base() + "web_cep.php", {{"cep", "1"}});
    const resposta_http fechada =
        http_get("http://localhost:" + std::to_string(porta_fechada()) + "/web_cep.php", {{"cep", "1"}});

    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, R"({"resultado":"1","cidade":"São Paulo"})");
    // The space is encoded as %20 and the & inside the value as %26, so it cannot split the
    // parameters.
    EXPECT_EQ(cep.pedidos("/web_cep.php").at(0).consulta, "cep=01001%20000%26x&formato=json");
    EXPECT_EQ(cep.pedidos("/web_cep.php").at(0).metodo, "GET");
    // ok means the exchange completed; a 404 is still a completed exchange with its status
    // reported.
    EXPECT_TRUE(r404.ok);
    EXPECT_EQ(r404.status, 404);
    // A closed port gives ok false and an empty body.
    EXPECT_FALSE(fechada.ok);
    EXPECT_EQ(fechada.corpo, "");
}

TEST(FtpBaixa, UnreachableServerFailsAndLeavesAnEarlierFileAlone) {
    QTemporaryDir dir;
    const QString local = dir.filePath("logo.png");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antes");
    }

    // Nothing listens on this port, so the download fails before any data arrives.
    const download_ftp r = ftp_baixa("127.0.0.1:" + std::to_string(porta_fechada()), "usuari", "senha", "/00012",
                                     "logo.png", local.toStdString());

    EXPECT_EQ(r.resultado, resultado_ftp::falha);
    EXPECT_FALSE(r.mensagem.empty());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The earlier contents survive, and no leftover file with a .part suffix remains.
    EXPECT_EQ(f.readAll(), "antes");
    EXPECT_FALSE(QFile::exists(local + ".part"));
}
