/*
 * Runs an HTTP or HTTPS server on a loopback port inside the test process and answers each request
 * from what the test scripted. Both the POST and GET routes build a PedidoWeb from the request and
 * hand it to Impl::atende. Under one mutex, atende records the request, then pops the next queued
 * answer for its key, else calls the key's handler outside the lock, else answers 404. Requests
 * are keyed by chave_do_caminho and test calls by chave_do_script, so "getPassUsr.php" and
 * "/ws/getPassUsr.php" meet on one key. The constructor binds, starts the listening thread and
 * waits for it before exporting the environment; the destructor ends the environment overrides,
 * stops the server and joins the thread.
 */
#include "support/servidor_web.h"

#include <httplib.h>

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "shell/u_ini.h"
#include "support/ambiente.h"

namespace {

// Lowers letters byte by byte. It is used both when headers are stored and when they are looked
// up, so a lookup matches whatever case the client sent. The cast to unsigned char keeps
// std::tolower defined for bytes above 127.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The key under which a path's answers are scripted and its requests found.
std::string chave_do_caminho(const std::string& caminho) {
    // Example: "/ws/getPassUsr.php" gives "getPassUsr.php". "/sendMailRedPassFromDesk.php" comes
    // back whole, and so does "/ws", because it is shorter than the prefix and compare fails.
    static const std::string ws = "/ws/";
    if (caminho.compare(0, ws.size(), ws) == 0) return caminho.substr(ws.size());
    return caminho;
}

// A caller's script name: a bare name lies under /ws/; a leading "/" is a
// whole path.
std::string chave_do_script(const std::string& script) {
    // A leading "/" goes through the same prefix strip as a request path, so "/ws/x.php" and
    // "x.php" name one key; an empty name stays empty.
    if (!script.empty() && script.front() == '/') return chave_do_caminho(script);
    return script;
}

} // namespace

// Finds the name lower-cased, so "Content-Type" finds "content-type". When a header was sent more
// than once, find may return any one of its values.
std::string PedidoWeb::cabecalho(const std::string& nome) const {
    const auto it = cabecalhos.find(minusculas(nome));
    return it == cabecalhos.end() ? std::string() : it->second;
}

// parse throws on a body that is not JSON, and that includes the empty body every GET request is
// recorded with.
nlohmann::ordered_json PedidoWeb::json() const { return nlohmann::ordered_json::parse(corpo); }

// Shared between the test thread and the server's worker threads; every read or write of filas,
// tratadores and pedidos below takes mutex.
struct ServidorWeb::Impl {
    std::unique_ptr<httplib::Server> srv;
    std::thread thread;

    mutable std::mutex mutex;
    // Per key, answers consumed front first, one per request.
    std::map<std::string, std::deque<RespostaScript>> filas;
    // Per key, the answer once its queue is empty; a later trata for the same key replaces it.
    std::map<std::string, TratadorScript> tratadores;
    // Every request in arrival order, including the ones answered 404.
    std::vector<PedidoWeb> pedidos;

    // Environment overrides that live exactly as long as the server.
    std::vector<std::unique_ptr<VariavelAmbiente>> ambiente;

    // The request is recorded before the answer is chosen, so a test sees it even when the answer
    // is a 404. With two answers queued for a key and a handler set, the first two requests get
    // the queued answers in order and the third goes to the handler.
    RespostaScript atende(const PedidoWeb& p) {
        TratadorScript tratador;
        {
            std::lock_guard<std::mutex> trava(mutex);
            pedidos.push_back(p);
            auto fila = filas.find(p.script);
            if (fila != filas.end() && !fila->second.empty()) {
                RespostaScript r = std::move(fila->second.front());
                fila->second.pop_front();
                return r;
            }
            const auto t = tratadores.find(p.script);
            // The handler is copied out so it runs after the lock is released. A handler that
            // called pedidos() or responde() would otherwise block forever on this non-recursive
            // mutex.
            if (t != tratadores.end()) tratador = t->second;
        }
        if (tratador) return tratador(p);
        // Neither a queued answer nor a handler: status 404 with an empty body.
        return RespostaScript{404, std::string(), "text/plain"};
    }
};

ServidorWeb::ServidorWeb(OpcoesServidorWeb opcoes) : d_(std::make_unique<Impl>()), opcoes_(std::move(opcoes)) {
    if (opcoes_.https) {
        // With no authority in the options the shared default one signs. emite issues a
        // certificate for opcoes_.nomes, and arquivo_ca_ keeps the authority's file for
        // arquivo_ca() and the exported environment.
        CaTeste& ca = opcoes_.ca != nullptr ? *opcoes_.ca : CaTeste::padrao();
        const CaTeste::Certificado cert = ca.emite(opcoes_.nomes);
        arquivo_ca_ = ca.arquivo_ca();
        d_->srv = std::make_unique<httplib::SSLServer>(cert.arquivo_cert.c_str(), cert.arquivo_chave.c_str());
    } else {
        d_->srv = std::make_unique<httplib::Server>();
    }
    // An SSL server whose certificate or key did not load reports itself invalid here, before any
    // port is bound.
    if (!d_->srv->is_valid()) throw std::runtime_error("test web service: invalid server setup");

    // Headers and body go out in separate writes; without this each answer
    // would wait on the client's delayed acknowledgement.
    d_->srv->set_tcp_nodelay(true);

    Impl* impl = d_.get();
    // Shared by both routes: builds the record, lets atende choose the answer and copies its
    // status, body and content type into the response. It captures the Impl pointer, which lives
    // until the destructor has joined the server thread.
    auto registra = [impl](const httplib::Request& req, const std::string& corpo, httplib::Response& res) {
        PedidoWeb p;
        p.metodo = req.method;
        p.caminho = req.path;
        p.script = chave_do_caminho(req.path);
        // The query is cut from the raw target so consulta holds it as sent:
        // "/web_cep.php?cep=13010000&formato=json" gives "cep=13010000&formato=json", and a target
        // with no "?" leaves it empty.
        const size_t q = req.target.find('?');
        if (q != std::string::npos) p.consulta = req.target.substr(q + 1);
        // emplace into the multimap keeps every copy of a repeated header.
        for (const auto& [nome, valor] : req.headers) p.cabecalhos.emplace(minusculas(nome), valor);
        p.corpo = corpo;
        const RespostaScript r = impl->atende(p);
        res.status = r.status;
        res.set_content(r.corpo, r.tipo.c_str());
    };
    // Bodies are read through a content reader: it hands over the raw bytes
    // and skips the library's form decoding (and its small size limit for
    // form-typed bodies), since the module sends JSON under a form type.
    d_->srv->Post(".*", [registra](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& leitor) {
        std::string corpo;
        // Appends each chunk as it arrives; returning true keeps the reader going until the whole
        // body is in.
        leitor([&corpo](const char* dados, size_t n) {
            corpo.append(dados, n);
            return true;
        });
        registra(req, corpo, res);
    });
    // GET requests are recorded with an empty body.
    d_->srv->Get(".*", [registra](const httplib::Request& req, httplib::Response& res) { registra(req, std::string(), res); });

    // bind_to_any_port lets the system pick a free port and returns it, or a negative value when
    // no bind succeeded.
    porta_ = d_->srv->bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) throw std::runtime_error("test web service: no free port");
    httplib::Server* srv = d_->srv.get();
    // The listen loop blocks, so it runs on its own thread for the server's life.
    d_->thread = std::thread([srv] { srv->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // url_ws() needs porta_, so the environment can only be exported after the bind.
    if (opcoes_.exporta_ambiente) {
        d_->ambiente.push_back(
            std::make_unique<VariavelAmbiente>("ZIRMO_URL_WS", QByteArray::fromStdString(url_ws())));
        // The authority's file is exported only for HTTPS, the only case where arquivo_ca_ is set.
        if (opcoes_.https)
            d_->ambiente.push_back(
                std::make_unique<VariavelAmbiente>("ZIRMO_CA_FILE", QByteArray::fromStdString(arquivo_ca_)));
    }
}

// The overrides are removed newest first, the reverse of the order they were made in. stop() ends
// listen_after_bind on the worker thread and join waits for it, while the server object and Impl
// are still alive.
ServidorWeb::~ServidorWeb() {
    while (!d_->ambiente.empty()) d_->ambiente.pop_back();
    d_->srv->stop();
    if (d_->thread.joinable()) d_->thread.join();
}

std::string ServidorWeb::url_base() const {
    return std::string(opcoes_.https ? "https" : "http") + "://localhost:" + std::to_string(porta_) + "/";
}

std::string ServidorWeb::url_ws() const { return url_base() + "ws/"; }

std::string ServidorWeb::arquivo_ca() const { return arquivo_ca_; }

// Appends to the key's queue, so answers given for one key are played in the order they were
// scripted.
void ServidorWeb::responde(const std::string& script, RespostaScript r) {
    std::lock_guard<std::mutex> trava(d_->mutex);
    d_->filas[chave_do_script(script)].push_back(std::move(r));
}

void ServidorWeb::responde(const std::string& script, int status, std::string corpo) {
    // Fields left unset keep RespostaScript's defaults, among them the JSON content type.
    RespostaScript r;
    r.status = status;
    r.corpo = std::move(corpo);
    responde(script, std::move(r));
}

void ServidorWeb::responde_json(const std::string& script, const nlohmann::ordered_json& j, int status) {
    // dump() gives compact JSON with members in the order j holds them.
    responde(script, status, j.dump());
}

void ServidorWeb::trata(const std::string& script, TratadorScript f) {
    std::lock_guard<std::mutex> trava(d_->mutex);
    d_->tratadores[chave_do_script(script)] = std::move(f);
}

// The server keeps running on the same port; only scripts and recorded requests go.
void ServidorWeb::limpa() {
    std::lock_guard<std::mutex> trava(d_->mutex);
    d_->filas.clear();
    d_->tratadores.clear();
    d_->pedidos.clear();
}

std::vector<PedidoWeb> ServidorWeb::pedidos() const {
    std::lock_guard<std::mutex> trava(d_->mutex);
    // Returns a copy, so the caller can read it while new requests keep arriving.
    return d_->pedidos;
}

// The key is built before locking; the filter keeps arrival order, so back() is the latest
// request.
std::vector<PedidoWeb> ServidorWeb::pedidos(const std::string& script) const {
    const std::string chave = chave_do_script(script);
    std::lock_guard<std::mutex> trava(d_->mutex);
    std::vector<PedidoWeb> r;
    for (const PedidoWeb& p : d_->pedidos)
        if (p.script == chave) r.push_back(p);
    return r;
}

PedidoWeb ServidorWeb::ultimo(const std::string& script) const {
    const std::vector<PedidoWeb> lista = pedidos(script);
    if (lista.empty()) {
        // ADD_FAILURE fails the test but lets it go on; the caller gets an empty record, whose
        // json() throws.
        ADD_FAILURE() << "no request reached " << script;
        return {};
    }
    return lista.back();
}

// Counts through a filtered copy of the record.
size_t ServidorWeb::conta(const std::string& script) const { return pedidos(script).size(); }

// ---------------------------------------------------------------- BaseWebTeste

void BaseWebTeste::SetUp() {
    BaseTeste::SetUp();
    // A fatal failure in the base setup leaves web null and skips the server.
    if (HasFatalFailure()) return;
    // ASSERT_NO_THROW turns a constructor exception (bad certificate, no free port) into a fatal
    // failure of this test.
    ASSERT_NO_THROW(web = std::make_unique<ServidorWeb>());
}

void BaseWebTeste::TearDown() {
    // The server and its environment overrides go first, before the base teardown runs.
    web.reset();
    BaseTeste::TearDown();
}

void BaseWebTeste::define_identidade(qint64 id_unidade, const QString& cd_key_unidade, qint64 id_unidade_estacao,
                                     const QString& cd_key_unidade_estacao) {
    // Each call connects, upserts one PARAMETRO row matched on ID_PARAMETRO, commits and
    // disconnects. A repeated call therefore replaces the value instead of adding a row.
    const auto grava = [](const char* id, const QString& valor) {
        dm->conectaire();
        dm->MySQL1.Close();
        dm->MySQL1.SQL("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES (:IDPAR, :DSPAR) MATCHING (ID_PARAMETRO);");
        dm->MySQL1.bind_texto("IDPAR", id);
        dm->MySQL1.bind_texto("DSPAR", valor);
        dm->MySQL1.ExecSQL();
        dm->MySQL1.Commit();
        dm->MySQL1.Close();
        dm->desconectaire();
    };
    grava("pID_UNIDADE", QString::number(id_unidade));
    grava("pCD_KEY_UNIDADE", cd_key_unidade);
    // The station's id and key go to the settings file, not to the database.
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", QString::number(id_unidade_estacao));
    grava_ini("InfoDispositivo", "CD_KEY_UNIDADE_ESTACAO", cd_key_unidade_estacao);
}
