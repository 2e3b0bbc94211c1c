#include "shell/u_conexao_servidor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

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
                                               std::chrono::steady_clock::time_point prazo, QString& erro) {
    const HostPorta hp = separa(host_db);
    std::string motivo;
    std::vector<EnderecoTcp> enderecos = enderecos_tcp(hp.host.toStdString(), hp.porta.toStdString(), prazo, motivo);
    if (enderecos.empty()) {
        erro = falha(hp.host, "Failed to locate host machine.", motivo);
        return std::nullopt;
    }
    // The address that answered last time goes first, so an address of the
    // name that drops the attempt costs nothing while that one answers.
    if (lembrado) {
        const auto mesmo = [&lembrado](const EnderecoTcp& e) {
            return e.ip == lembrado->ip && e.porta == lembrado->porta;
        };
        if (const auto it = std::find_if(enderecos.begin(), enderecos.end(), mesmo); it != enderecos.end())
            std::rotate(enderecos.begin(), it, it + 1);
    }
    std::optional<EnderecoTcp> e = primeiro_que_aceita(enderecos, prazo, motivo);
    if (!e) erro = falha(hp.host, "Failed to establish a connection.", motivo);
    return e;
}

QString host_conexao(const EnderecoTcp& e) {
    const QString ip = QString::fromStdString(e.ip);
    return (e.endereco.ss_family == AF_INET6 ? u'[' + ip + u']' : ip) + u'/' + QString::number(e.porta);
}

// The bound on the client library's connect. The library makes its TCP
// connect blocking, through the process's `connect`; the program defines
// `connect` itself (the executable exports it, so the library's call lands
// here) and, while a PrazoConexaoTcp lives on the calling thread, makes that
// connect without blocking and waits for it until the deadline. Every other
// connect of the process goes on untouched.
namespace {

using relogio = std::chrono::steady_clock;
using fn_connect = int (*)(int, const sockaddr*, socklen_t);

thread_local std::optional<relogio::time_point> prazo_conexao;

// Waits for a connect under way on `fd` until `prazo`: 0 when the server took
// it, otherwise the error the connect ends with (ETIMEDOUT past `prazo`).
int espera_aceite(int fd, relogio::time_point prazo) {
    for (;;) {
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(prazo - relogio::now()).count();
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, falta > 0 ? static_cast<int>(falta) : 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return ETIMEDOUT;
        int erro = 0;
        socklen_t n = sizeof erro;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) != 0) return errno;
        return erro;
    }
}

}  // namespace

PrazoConexaoTcp::PrazoConexaoTcp(relogio::time_point prazo) : anterior_(prazo_conexao) { prazo_conexao = prazo; }
PrazoConexaoTcp::~PrazoConexaoTcp() { prazo_conexao = anterior_; }

extern "C" int connect(int fd, const sockaddr* endereco, socklen_t tamanho) {
    // The next definition after the program's own: the system's.
    static const auto original = reinterpret_cast<fn_connect>(dlsym(RTLD_NEXT, "connect"));
    if (!original) {
        errno = ENOSYS;
        return -1;
    }
    if (!prazo_conexao || !endereco || (endereco->sa_family != AF_INET && endereco->sa_family != AF_INET6))
        return original(fd, endereco, tamanho);
    // A socket its owner already made non-blocking waits in its owner's way.
    const int modo = ::fcntl(fd, F_GETFL);
    if (modo < 0 || (modo & O_NONBLOCK) || ::fcntl(fd, F_SETFL, modo | O_NONBLOCK) != 0)
        return original(fd, endereco, tamanho);
    int r = original(fd, endereco, tamanho);
    int erro = r == 0 ? 0 : errno;
    if (r != 0 && (erro == EINPROGRESS || erro == EINTR)) {
        erro = espera_aceite(fd, *prazo_conexao);
        r = erro == 0 ? 0 : -1;
    }
    // The library reads and writes the socket blocking, as it made it.
    ::fcntl(fd, F_SETFL, modo);
    if (r != 0) errno = erro;
    return r;
}
