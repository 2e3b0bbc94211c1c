#pragma once
// Transport to the outside world over libcurl: the POST that carries every
// exchange with the web service, a plain GET (postal-code look-up) and the
// download of one file by FTP (unit parameter files).
//
// Certificates and host names are always verified. The system's trusted
// authorities are used; when the environment variable ZIRMO_CA_FILE names a
// PEM file, the authorities in it are trusted as well (a test or demo web
// service with a certificate of its own).
//
// Request and answer bodies are never logged: they carry the unit's keys.
#include <string>
#include <utility>
#include <vector>

// Time-outs of the web service POST: establishing the connection (TCP and
// TLS) may take up to 10 s, the whole exchange up to 60 s; after either the
// answer is empty.
inline constexpr long HTTP_TEMPO_CONEXAO_MS = 10000;
inline constexpr long HTTP_TEMPO_TOTAL_MS = 60000;
// The GET's connect time-out unless the caller gives another; the whole GET
// is bounded by HTTP_TEMPO_TOTAL_MS.
inline constexpr long HTTP_GET_TEMPO_CONEXAO_MS = 3000;
// FTP: connection (including log-in) and whole transfer.
inline constexpr long FTP_TEMPO_CONEXAO_MS = 10000;
inline constexpr long FTP_TEMPO_TOTAL_MS = 300000;

// Environment variable naming an extra trusted CA file (PEM).
inline constexpr const char* HTTP_VAR_CA = "ZIRMO_CA_FILE";

// POSTs `corpo` (raw UTF-8 JSON text) to `url` with the content type
// "application/x-www-form-urlencoded" and returns the answer body whatever
// the HTTP status. Any failure of the exchange itself (no connection, name
// not resolved, TLS or certificate failure, time-out) gives an empty text.
std::string http_post(const std::string& url, const std::string& corpo);

struct resposta_http {
    bool ok = false;   // the exchange completed (any HTTP status)
    long status = 0;   // HTTP status; 0 when the exchange failed
    std::string corpo; // body as received; empty when the exchange failed
};

// GETs `url` with the query built from `consulta` (each key and value
// percent-encoded, joined with "&", appended after "?").
resposta_http http_get(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& consulta,
                       long tempo_conexao_ms = HTTP_GET_TEMPO_CONEXAO_MS);

enum class resultado_ftp {
    ok,             // the file was received and written to the local path
    login_recusado, // the server refused the user name or password
    falha           // anything else: no connection, no such directory or file, local write error
};

struct download_ftp {
    resultado_ftp resultado = resultado_ftp::falha;
    std::string mensagem; // why it failed, for the run log; empty on success
};

// Downloads `diretorio_remoto`/`arquivo_remoto` (absolute directory, e.g.
// "/00012") in binary mode, passive, from `host` ("name" or "name:port")
// into `arquivo_local`. The local file is replaced only when the whole file
// arrived; after a failure an earlier file of that name is left untouched.
download_ftp ftp_baixa(const std::string& host, const std::string& usuario, const std::string& senha,
                       const std::string& diretorio_remoto, const std::string& arquivo_remoto,
                       const std::string& arquivo_local);
