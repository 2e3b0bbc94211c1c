#pragma once
// Conventions shared by every exchange with the web service: the identity
// members that open a request (envelope_web), posting a request to a script,
// finding the answer object and reading ID_ERRO / DS_ERRO.
//
// A request is one JSON object whose members keep the order in which the
// sender adds them; it goes out as UTF-8 text. The answer is the body as
// received, whatever the HTTP status; a failed exchange gives an empty body.
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Member order matters to the web service and to "the first member".
using json_web = nlohmann::ordered_json;

// The version script: its answer object lies one level deeper.
inline constexpr const char* SCRIPT_VERSAO = "infoVersion.php";

class TConsulta;

// Identity of unit and station for the web requests. A sender outside the
// synchronisation fills the first six it needs just before its request; the
// last two are the synchronisation's own.
struct datainfo {
    qint64 id_unidade = 0;          // PARAMETRO pID_UNIDADE, 0 when missing
    qint64 id_unidade_estacao = 0;  // settings [InfoDispositivo] ID_UNIDADE_ESTACAO, default 0
    qint64 id_unidade_database = 0; // PARAMETRO pID_UNIDADE_DATABASE, 0 when missing
    QString cd_key_unidade;         // PARAMETRO pCD_KEY_UNIDADE, empty when missing
    QString cd_key_unidade_estacao; // settings [InfoDispositivo] CD_KEY_UNIDADE_ESTACAO, default empty
    QString id_estacao;             // id_dispositivo()
    QString nm_estacao;             // settings [InfoDispositivo] NM_ESTACAO
    QString dt_last_updt;           // PARAMETRO pDT_LAST_UPDT, "yyyy-mm-dd hh:nn:ss"
};

// The two station values from the settings file and the device identifier;
// the unit's id and key are left at 0 / empty for the sender to fill with
// le_identidade_unidade.
datainfo le_identidade_estacao();
// The unit's id and key from PARAMETRO into `id`, with one statement on `q`
// (which opens the connection if it is closed and is closed again after);
// with `com_id_database` the database's id too. A stored id that is not an
// integer fails the statement.
void le_identidade_unidade(TConsulta& q, datainfo& id, bool com_id_database = false);
// Station and unit together, on MySQL5; opens and closes the connection.
datainfo le_identidade_web();

// ID_UNIDADE, CD_KEY_UNIDADE, ID_UNIDADE_ESTACAO, CD_KEY_UNIDADE_ESTACAO,
// ID_ESTACAO, in that order; the sender appends its own members after them.
json_web envelope_web(const datainfo& id);
// The same, reading the identity now (le_identidade_web).
json_web envelope_web();
// Only ID_UNIDADE and CD_KEY_UNIDADE (the day refresh and the day upload).
json_web envelope_web_unidade(const datainfo& id);

// A script's address under url_ws(), and at the host's root (url_raiz_ws()).
QString url_script(const QString& script);
QString url_script_raiz(const QString& script);

// The request as it goes on the wire: compact JSON text, UTF-8, no escaping
// of characters outside ASCII.
std::string texto_pedido(const json_web& pedido);

// Sends the request and returns the answer body as received (empty when the
// exchange failed).
std::string posta_web(const QString& url, const json_web& pedido);

// Whether the answer counts as empty: only blanks and control characters
// (checked on a trimmed copy; the answer itself is parsed untrimmed).
bool resposta_vazia(const std::string& texto);

// The deepest nesting of arrays and objects an answer may have. The module's
// own answers are a few levels deep; a deeper one is unreadable, never walked.
inline constexpr int PROFUNDIDADE_MAX_JSON = 512;

// A value of an answer as a message shows it: its JSON text, cut short.
std::string mostra_json(const json_web& v);

// The integer a JSON value holds as the web service may send it: a number
// with an integral value (3 and 3.0) or a text holding an integer ("3").
// nullopt for anything else.
std::optional<qint64> inteiro_json(const json_web& v);
// The same within the 32-bit range of the database's integer columns;
// throws std::runtime_error naming the value otherwise.
qint64 inteiro_json_32(const json_web& v);

// Why an answer is not usable, in the order the checks run.
enum class falha_web {
    nenhuma,       // ID_ERRO is 0
    vazia,         // empty answer: the exchange failed or the service sent blanks
    json_invalido, // not JSON (an error page, a truncated body)
    sem_objeto,    // the root (or, for the version script, its first element) has no first element
    sem_id_erro,   // the answer object is not an object or has no integer ID_ERRO
    id_erro        // ID_ERRO other than 0
};

struct resposta_web {
    bool ok = false;                       // true only when falha == nenhuma
    falha_web falha = falha_web::vazia;
    std::string texto;                     // the answer as received
    json_web raiz;                         // the parsed answer (null when not parsed)
    json_web objeto;                       // the answer object (null when not found)
    qint64 id_erro = -1;                   // ID_ERRO when read, else -1
    QString ds_erro;                       // DS_ERRO when present as a text, else empty
    std::string erro_leitura;              // why json_invalido / sem_objeto / sem_id_erro; never quotes the answer

    // A field of the answer object; throws when the object lacks it (a
    // missing field is an error of the exchange, as the caller decides).
    const json_web& campo(const char* nome) const;
};

// The first element of a value: element 0 of an array, the value of the
// first member of an object; nullptr when there is none.
const json_web* primeiro_elemento(const json_web& valor);

// Reads an answer text by the conventions: blank test, parse, answer object
// (one level deeper for the version script), ID_ERRO, DS_ERRO. Never throws.
resposta_web le_resposta_web(const std::string& texto, const QString& script);

// Posts `pedido` to url_ws() + script and reads the answer.
resposta_web envia_script(const QString& script, const json_web& pedido);
// Posts `pedido` to the host root + script (password recovery) and reads the answer.
resposta_web envia_script_raiz(const QString& script, const json_web& pedido);
