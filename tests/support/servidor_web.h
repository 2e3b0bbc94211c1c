#pragma once
// The web service stand-in: an HTTPS server on loopback inside the test
// process. Scripts lie under "/ws/", the password recovery at the host's
// root. Each request is recorded (method, path, headers, body) and answered
// from what the test scripted for that script: a queue of answers played in
// order, then a handler for every further request; with neither, 404 and an
// empty body (an empty answer to the module).
//
// While the object lives, ZIRMO_URL_WS points the module at it and
// ZIRMO_CA_FILE makes the module trust its test CA; both are restored when
// it goes.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/base_teste.h"
#include "support/ca_teste.h"

struct PedidoWeb {
    std::string metodo;  // "POST", "GET"
    std::string caminho; // "/ws/getPassUsr.php", "/sendMailRedPassFromDesk.php"
    std::string script;  // the name under /ws/ ("getPassUsr.php"), else the whole path
    std::string consulta;                              // the query after "?", as sent
    std::multimap<std::string, std::string> cabecalhos; // header names in lower case
    std::string corpo;                                 // body bytes as received

    // A header's value, empty when absent (name in any case).
    std::string cabecalho(const std::string& nome) const;
    // The body parsed as JSON, members in the order sent; throws when not JSON.
    nlohmann::ordered_json json() const;
};

struct RespostaScript {
    int status = 200;
    std::string corpo;
    std::string tipo = "application/json; charset=utf-8";
};

using TratadorScript = std::function<RespostaScript(const PedidoWeb&)>;

struct OpcoesServidorWeb {
    bool https = true;
    // Point ZIRMO_URL_WS and ZIRMO_CA_FILE at this server while it lives.
    bool exporta_ambiente = true;
    // Authority that signs the server certificate; nullptr: CaTeste::padrao().
    CaTeste* ca = nullptr;
    // Names the server certificate is valid for.
    std::vector<std::string> nomes = {"localhost", "127.0.0.1"};
};

class ServidorWeb {
public:
    // Starts listening on a free loopback port; throws std::runtime_error
    // when it cannot.
    explicit ServidorWeb(OpcoesServidorWeb opcoes = {});
    ~ServidorWeb();
    ServidorWeb(const ServidorWeb&) = delete;
    ServidorWeb& operator=(const ServidorWeb&) = delete;

    int porta() const { return porta_; }
    std::string url_base() const;  // "https://localhost:PORT/"
    std::string url_ws() const;    // url_base() + "ws/"
    std::string arquivo_ca() const; // PEM of the authority that signed the server (https)

    // `script` is a name under /ws/ ("getPassUsr.php") or, starting with
    // "/", a whole path ("/sendMailRedPassFromDesk.php").
    void responde(const std::string& script, RespostaScript r);
    void responde(const std::string& script, int status, std::string corpo);
    void responde_json(const std::string& script, const nlohmann::ordered_json& j, int status = 200);
    // Answers every request to the script once its queue is empty.
    void trata(const std::string& script, TratadorScript f);
    // Forgets scripted answers and recorded requests.
    void limpa();

    std::vector<PedidoWeb> pedidos() const;
    std::vector<PedidoWeb> pedidos(const std::string& script) const;
    // The last request to the script; fails the test (and returns an empty
    // record) when there was none.
    PedidoWeb ultimo(const std::string& script) const;
    size_t conta(const std::string& script) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    int porta_ = 0;
    OpcoesServidorWeb opcoes_;
    std::string arquivo_ca_;
};

// BaseTeste with the web service running for the length of each test.
class BaseWebTeste : public BaseTeste {
protected:
    void SetUp() override;
    void TearDown() override;

    // The unit's identity rows in PARAMETRO and the station's keys in the
    // settings file, as envelope_web reads them.
    void define_identidade(qint64 id_unidade, const QString& cd_key_unidade, qint64 id_unidade_estacao,
                           const QString& cd_key_unidade_estacao);

    std::unique_ptr<ServidorWeb> web;
};
