/*
 * Builds the requests to the web service and reads its answers. The station half of the identity
 * comes from the settings file and the unit half from PARAMETRO; the envelope functions turn it
 * into the leading members of a request. envia_script and envia_script_raiz post the dumped text
 * and hand the body to le_resposta_web. That function checks in turn for a blank body, nesting
 * depth, parse, the answer object and ID_ERRO, and stops at the first failure with falha and
 * erro_leitura set. inteiro_json accepts both the number form and the text form in which answers
 * carry integers.
 */
#include "shell/u_web.h"

#include <cmath>
#include <stdexcept>

#include "platform/u_dispositivo.h"
#include "platform/u_http.h"
#include "shell/u_dm.h"
#include "shell/u_ini.h"

datainfo le_identidade_estacao() {
    datainfo id;
    id.id_unidade_estacao = le_ini_int("InfoDispositivo", "ID_UNIDADE_ESTACAO", 0);
    id.cd_key_unidade_estacao = le_ini("InfoDispositivo", "CD_KEY_UNIDADE_ESTACAO", QString());
    id.id_estacao = id_dispositivo();
    return id;
}

void le_identidade_unidade(TConsulta& q, datainfo& id, bool com_id_database) {
    // The station's id and key are never read from PARAMETRO: they come from
    // the settings file, and the database's provided row of the station id is
    // an empty text, whose cast to an integer would fail every request.
    q.Close();
    // COALESCE turns a missing parameter into 0 or an empty text, and selecting from RDB$DATABASE
    // yields exactly one row, so campo_int and campo_texto always have a row to read.
    if (com_id_database)
        q.SQL("SELECT COALESCE((SELECT CAST(P2.DS_PARAMETRO AS INTEGER) FROM PARAMETRO P2 WHERE P2.ID_PARAMETRO = "
              "'pID_UNIDADE'),0) AS pIDUNIDADE, COALESCE((SELECT CAST(P2.DS_PARAMETRO AS INTEGER) FROM PARAMETRO P2 WHERE "
              "P2.ID_PARAMETRO = 'pID_UNIDADE_DATABASE'),0) AS pIDUNIDADEDATABASE, COALESCE((SELECT P2.DS_PARAMETRO FROM "
              "PARAMETRO P2 WHERE P2.ID_PARAMETRO = 'pCD_KEY_UNIDADE'),'') AS pCDKEYUNIDADE FROM RDB$DATABASE;");
    else
        q.SQL("SELECT COALESCE((SELECT CAST(P2.DS_PARAMETRO AS INTEGER) FROM PARAMETRO P2 WHERE P2.ID_PARAMETRO = 'pID_UNIDADE'),0) AS pIDUNIDADE, "
              "COALESCE((SELECT P2.DS_PARAMETRO FROM PARAMETRO P2 WHERE P2.ID_PARAMETRO = 'pCD_KEY_UNIDADE'),'') AS pCDKEYUNIDADE "
              "FROM RDB$DATABASE;");
    q.Open();
    id.id_unidade = q.campo_int("pIDUNIDADE");
    // Without com_id_database, id_unidade_database keeps whatever value the caller's datainfo
    // already held.
    if (com_id_database) id.id_unidade_database = q.campo_int("pIDUNIDADEDATABASE");
    id.cd_key_unidade = q.campo_texto("pCDKEYUNIDADE");
    q.Close();
}

datainfo le_identidade_web() {
    datainfo id = le_identidade_estacao();
    // With no data module, the unit's id and key stay at the 0 and empty values
    // le_identidade_estacao left.
    if (dm != nullptr) {
        FechaConexaoAoSair fim{dm->MySQL5};
        dm->conectaire();
        le_identidade_unidade(dm->MySQL5, id);
    }
    return id;
}

json_web envelope_web_unidade(const datainfo& id) {
    json_web j = json_web::object();
    j["ID_UNIDADE"] = id.id_unidade;
    j["CD_KEY_UNIDADE"] = id.cd_key_unidade.toStdString();
    return j;
}

json_web envelope_web(const datainfo& id) {
    // The unit members are added first; ordered_json keeps insertion order, so they lead the
    // request.
    json_web j = envelope_web_unidade(id);
    j["ID_UNIDADE_ESTACAO"] = id.id_unidade_estacao;
    j["CD_KEY_UNIDADE_ESTACAO"] = id.cd_key_unidade_estacao.toStdString();
    j["ID_ESTACAO"] = id.id_estacao.toStdString();
    return j;
}

json_web envelope_web() { return envelope_web(le_identidade_web()); }

QString url_script(const QString& script) { return url_ws() + script; }

QString url_script_raiz(const QString& script) { return url_raiz_ws() + script; }

std::string texto_pedido(const json_web& pedido) {
    // Texts enter the object from QString, so they are valid UTF-8; replace
    // rather than throw should a caller ever put raw bytes in.
    return pedido.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string posta_web(const QString& url, const json_web& pedido) {
    return http_post(url.toStdString(), texto_pedido(pedido));
}

bool resposta_vazia(const std::string& texto) {
    // Blanks and control characters: every byte up to the space.
    for (unsigned char c : texto)
        if (c > 0x20) return false;
    // An empty text also counts as blank, because the loop never runs.
    return true;
}

namespace {

// Whether the text's arrays and objects nest no deeper than the limit,
// counted on the raw text (brackets inside strings do not count), so a
// hostile answer is refused before anything is built from it.
bool profundidade_ok(const std::string& texto) {
    // Counts opening brackets minus closing ones outside strings. An unbalanced text is not
    // refused here; it is left to json_web::parse.
    int nivel = 0;
    bool em_texto = false;
    bool escape = false;
    for (const char c : texto) {
        if (em_texto) {
            // A backslash makes the next character inert, so in "a\"]" the escaped quote does not
            // end the string and the ] inside it is not counted.
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') em_texto = false;
            continue;
        }
        if (c == '"') em_texto = true;
        else if (c == '[' || c == '{') {
            // The check runs on each opening bracket, so 512 nested [ pass and the 513th opening
            // bracket refuses the text.
            if (++nivel > PROFUNDIDADE_MAX_JSON) return false;
        } else if (c == ']' || c == '}') {
            --nivel;
        }
    }
    return true;
}

}  // namespace

std::string mostra_json(const json_web& v) {
    std::string s = v.dump(-1, ' ', false, json_web::error_handler_t::replace);
    if (s.size() <= 40) return s;
    // Cut between characters, never inside one's UTF-8 bytes.
    size_t n = 40;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n) + "...";
}

std::optional<qint64> inteiro_json(const json_web& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Values from 2^63 upward do not fit qint64.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Within +-2^63 and without a fraction.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9223372036854775808.0) return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (v.is_string()) {
        bool ok = false;
        // " 3 " gives 3 after trimming; "3.0" and "" fail toLongLong and fall through to nullopt.
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

qint64 inteiro_json_32(const json_web& v) {
    const std::optional<qint64> n = inteiro_json(v);
    if (!n) throw std::runtime_error("valor não é um inteiro: " + mostra_json(v));
    // For example, 2147483648 is read as an integer but is refused here as out of range.
    if (*n < INT32_MIN || *n > INT32_MAX) throw std::runtime_error("inteiro fora da faixa: " + mostra_json(v));
    return *n;
}

const json_web* primeiro_elemento(const json_web& valor) {
    // A scalar, [] or {} gives nullptr. For an object, begin() yields the value of the first
    // member in text order.
    if ((valor.is_array() || valor.is_object()) && !valor.empty()) return &*valor.begin();
    return nullptr;
}

const json_web& resposta_web::campo(const char* nome) const {
    // An answer object that is not an object fails in the same way as a missing field.
    if (objeto.is_object()) {
        const auto it = objeto.find(nome);
        if (it != objeto.end()) return *it;
    }
    throw std::runtime_error(std::string("Campo ") + nome + " ausente na resposta do servidor");
}

resposta_web le_resposta_web(const std::string& texto, const QString& script) {
    resposta_web r;
    r.texto = texto;
    if (resposta_vazia(texto)) {
        r.falha = falha_web::vazia;
        return r;
    }

    // Runs before parse, so the parser is never handed a text deeper than the limit.
    if (!profundidade_ok(texto)) {
        r.falha = falha_web::json_invalido;
        r.erro_leitura = "JSON com mais de " + std::to_string(PROFUNDIDADE_MAX_JSON) + " níveis";
        return r;
    }
    try {
        r.raiz = json_web::parse(texto);
    } catch (const json_web::parse_error& e) {
        r.falha = falha_web::json_invalido;
        // Only the position: the parser's own text quotes the answer around
        // the fault, and answers carry keys and passwords.
        r.erro_leitura = "JSON inválido no byte " + std::to_string(e.byte);
        return r;
    }

    const json_web* objeto = primeiro_elemento(r.raiz);
    // For the version script, [[{...}]] is walked twice: from the root to its first element, then
    // to that element's first element.
    if (objeto != nullptr && script == QLatin1String(SCRIPT_VERSAO)) objeto = primeiro_elemento(*objeto);
    if (objeto == nullptr) {
        r.falha = falha_web::sem_objeto;
        r.erro_leitura = "resposta sem primeiro elemento";
        return r;
    }
    r.objeto = *objeto;

    // find is only valid on an object; otherwise end() stands for "absent".
    const auto id = r.objeto.is_object() ? r.objeto.find("ID_ERRO") : r.objeto.end();
    // 0, 0.0 and "0" all read as 0.
    const std::optional<qint64> id_erro = id != r.objeto.end() ? inteiro_json(*id) : std::nullopt;
    // For example, "ID_ERRO":"x" or an answer object that is an array ends here with sem_id_erro.
    if (!r.objeto.is_object() || !id_erro) {
        r.falha = falha_web::sem_id_erro;
        r.erro_leitura = "resposta sem ID_ERRO inteiro";
        return r;
    }
    r.id_erro = *id_erro;

    const auto ds = r.objeto.find("DS_ERRO");
    // DS_ERRO is read even when ID_ERRO is 0. A non-text DS_ERRO leaves ds_erro empty.
    if (ds != r.objeto.end() && ds->is_string()) r.ds_erro = QString::fromStdString(ds->get<std::string>());

    r.falha = r.id_erro == 0 ? falha_web::nenhuma : falha_web::id_erro;
    r.ok = r.falha == falha_web::nenhuma;
    return r;
}

resposta_web envia_script(const QString& script, const json_web& pedido) {
    // A failed exchange gives an empty body, which le_resposta_web reports as falha_web::vazia.
    return le_resposta_web(posta_web(url_script(script), pedido), script);
}

resposta_web envia_script_raiz(const QString& script, const json_web& pedido) {
    return le_resposta_web(posta_web(url_script_raiz(script), pedido), script);
}
