#include "platform/u_http.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// libcurl's global state must be set up once, before any handle, and not
// concurrently; a function-local static gives both.
void garante_curl() {
    static const bool iniciado = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)iniciado;
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, LiberaCurl>;

struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using ListaCurl = std::unique_ptr<curl_slist, LiberaLista>;

Curl novo_curl() {
    garante_curl();
    return Curl(curl_easy_init());
}

size_t junta_texto(char* dados, size_t tamanho, size_t quantos, void* destino) {
    auto* s = static_cast<std::string*>(destino);
    s->append(dados, tamanho * quantos);
    return tamanho * quantos;
}

// Settings shared by every transfer: verification on, no signals (other
// threads use libcurl too), loopback never through a proxy, and the extra CA
// file when the environment names one. The system's CA directory stays in
// use beside that file.
void configura_comum(CURL* c) {
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    const char* ca = std::getenv(HTTP_VAR_CA);
    if (ca != nullptr && *ca != '\0') curl_easy_setopt(c, CURLOPT_CAINFO, ca);
}

void configura_http(CURL* c, const std::string& url, long tempo_conexao_ms, std::string* corpo) {
    configura_comum(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, tempo_conexao_ms);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, HTTP_TEMPO_TOTAL_MS);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, junta_texto);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, corpo);
}

std::string escapa(CURL* c, const std::string& s) {
    char* e = curl_easy_escape(c, s.data(), static_cast<int>(s.size()));
    if (e == nullptr) return {};
    std::string r(e);
    curl_free(e);
    return r;
}

} // namespace

std::string http_post(const std::string& url, const std::string& corpo) {
    Curl c = novo_curl();
    if (!c) return {};
    std::string resposta;
    configura_http(c.get(), url, HTTP_TEMPO_CONEXAO_MS, &resposta);

    // The service reads the raw JSON text although the request is declared
    // a form; "Expect:" keeps larger bodies from waiting on a 100-continue.
    ListaCurl cabecalhos(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    if (!cabecalhos || curl_slist_append(cabecalhos.get(), "Expect:") == nullptr) return {};
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo.data());
    curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));

    if (curl_easy_perform(c.get()) != CURLE_OK) return {};
    return resposta;
}

resposta_http http_get(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& consulta,
                       long tempo_conexao_ms) {
    resposta_http r;
    Curl c = novo_curl();
    if (!c) return r;

    std::string endereco = url;
    char sep = endereco.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [chave, valor] : consulta) {
        endereco += sep;
        endereco += escapa(c.get(), chave) + "=" + escapa(c.get(), valor);
        sep = '&';
    }

    std::string corpo;
    configura_http(c.get(), endereco, tempo_conexao_ms, &corpo);
    curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
    if (curl_easy_perform(c.get()) != CURLE_OK) return r;

    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.status);
    r.ok = true;
    r.corpo = std::move(corpo);
    return r;
}

namespace {

struct ArquivoParcial {
    std::string caminho;
    std::FILE* f = nullptr;
    bool erro_escrita = false;
};

size_t grava_arquivo(char* dados, size_t tamanho, size_t quantos, void* destino) {
    auto* a = static_cast<ArquivoParcial*>(destino);
    if (a->f == nullptr) {
        a->f = std::fopen(a->caminho.c_str(), "wb");
        if (a->f == nullptr) {
            a->erro_escrita = true;
            return 0;
        }
    }
    const size_t n = std::fwrite(dados, tamanho, quantos, a->f);
    if (n != quantos) a->erro_escrita = true;
    return n * tamanho;
}

std::string texto_erro(CURLcode codigo, const char* detalhe) {
    std::string m = curl_easy_strerror(codigo);
    if (detalhe != nullptr && *detalhe != '\0') m += std::string(": ") + detalhe;
    return m;
}

} // namespace

download_ftp ftp_baixa(const std::string& host, const std::string& usuario, const std::string& senha,
                       const std::string& diretorio_remoto, const std::string& arquivo_remoto,
                       const std::string& arquivo_local) {
    download_ftp r;
    Curl c = novo_curl();
    if (!c) {
        r.mensagem = "libcurl indisponível";
        return r;
    }

    // "%2F" makes the directory absolute; SINGLECWD changes into it with one
    // command, as a plain FTP client would.
    std::string url = "ftp://" + host + "/%2F";
    std::string dir = diretorio_remoto;
    while (!dir.empty() && dir.front() == '/') dir.erase(dir.begin());
    size_t inicio = 0;
    while (inicio < dir.size()) {
        size_t fim = dir.find('/', inicio);
        if (fim == std::string::npos) fim = dir.size();
        if (fim > inicio) url += escapa(c.get(), dir.substr(inicio, fim - inicio)) + "/";
        inicio = fim + 1;
    }
    url += escapa(c.get(), arquivo_remoto);

    // The data goes to a side file and replaces the target only when
    // complete, so a broken transfer never leaves half a file behind.
    ArquivoParcial parcial{arquivo_local + ".part"};
    char detalhe[CURL_ERROR_SIZE] = {0};

    configura_comum(c.get());
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c.get(), CURLOPT_USERNAME, usuario.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PASSWORD, senha.c_str());
    curl_easy_setopt(c.get(), CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c.get(), CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // The log-in is protected by TLS whenever the server offers it.
    curl_easy_setopt(c.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, FTP_TEMPO_CONEXAO_MS);
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, FTP_TEMPO_TOTAL_MS);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, grava_arquivo);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &parcial);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detalhe);

    const CURLcode codigo = curl_easy_perform(c.get());
    if (parcial.f == nullptr && codigo == CURLE_OK) {
        // An empty remote file sends no data: still a complete download.
        parcial.f = std::fopen(parcial.caminho.c_str(), "wb");
        if (parcial.f == nullptr) parcial.erro_escrita = true;
    }
    const bool fechou = parcial.f == nullptr || std::fclose(parcial.f) == 0;
    parcial.f = nullptr;

    std::error_code ec;
    if (codigo == CURLE_OK && fechou && !parcial.erro_escrita) {
        std::filesystem::rename(parcial.caminho, arquivo_local, ec);
        if (!ec) {
            r.resultado = resultado_ftp::ok;
            return r;
        }
        r.mensagem = "não foi possível gravar " + arquivo_local + ": " + ec.message();
    } else if (codigo == CURLE_LOGIN_DENIED) {
        r.resultado = resultado_ftp::login_recusado;
        r.mensagem = texto_erro(codigo, detalhe);
    } else if (parcial.erro_escrita || !fechou) {
        r.mensagem = "não foi possível gravar " + arquivo_local;
    } else {
        r.mensagem = texto_erro(codigo, detalhe);
    }
    std::filesystem::remove(parcial.caminho, ec);
    return r;
}
