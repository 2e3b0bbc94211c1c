#include "shell/u_conexao_servidor.h"

#include <chrono>

#include "shell/u_transacoes.h"

namespace {

// The client library's own port when the name gives none.
constexpr const char* PORTA_PADRAO = "3050";

struct HostPorta {
    QString host;
    QString porta;
};

HostPorta separa(const QString& host_db) {
    const QString s = host_db.trimmed();
    HostPorta r;
    int resto = 0;
    if (s.startsWith(u'[') && s.indexOf(u']') > 0) {
        const int fecha = s.indexOf(u']');
        r.host = s.mid(1, fecha - 1);
        resto = fecha + 1;
    } else {
        const int barra = s.indexOf(u'/');
        r.host = barra < 0 ? s : s.left(barra);
        resto = barra < 0 ? static_cast<int>(s.size()) : barra;
    }
    if (resto < s.size() && s[resto] == u'/') r.porta = s.mid(resto + 1);
    if (r.porta.isEmpty()) r.porta = QString::fromLatin1(PORTA_PADRAO);
    return r;
}

// As the client library words a server out of reach, the system's reason
// last.
QString falha(const QString& host, const char* frase, const std::string& motivo) {
    return QStringLiteral("Unable to complete network request to host \"%1\". - %2 - %3")
        .arg(host, QString::fromUtf8(frase), QString::fromStdString(motivo));
}

}  // namespace

std::optional<EnderecoTcp> endereco_que_aceita(const QString& host_db, const std::optional<EnderecoTcp>& lembrado,
                                               QString& erro) {
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE);
    const HostPorta hp = separa(host_db);
    std::string motivo;
    if (lembrado) {
        // Half the bound at most: an address that began to drop the attempt
        // must leave the name's other addresses their chance in this attach.
        const auto prazo_lembrado =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(SEGUNDOS_ESPERA_ACEITE * 1000 / 2);
        if (auto e = primeiro_que_aceita({*lembrado}, prazo_lembrado, motivo)) return e;
    }
    const std::vector<EnderecoTcp> enderecos =
        enderecos_tcp(hp.host.toStdString(), hp.porta.toStdString(), prazo, motivo);
    if (enderecos.empty()) {
        erro = falha(hp.host, "Failed to locate host machine.", motivo);
        return std::nullopt;
    }
    std::optional<EnderecoTcp> e = primeiro_que_aceita(enderecos, prazo, motivo);
    if (!e) erro = falha(hp.host, "Failed to establish a connection.", motivo);
    return e;
}

QString host_conexao(const EnderecoTcp& e) {
    const QString ip = QString::fromStdString(e.ip);
    return (e.endereco.ss_family == AF_INET6 ? u'[' + ip + u']' : ip) + u'/' + QString::number(e.porta);
}
