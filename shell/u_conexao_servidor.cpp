#include "shell/u_conexao_servidor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// The bound on the client library's connect and on its wait for the
// server's answers. The library makes its TCP connect blocking, through the
// process's `connect`; the program defines `connect` itself (the executable
// exports it, so the library's call lands here) and, while a PrazoConexaoTcp
// lives on the calling thread, makes that connect without blocking and waits
// for it until the deadline. Every other connect of the process goes on
// untouched.
//
// The library then waits for each answer of the attach on that socket with
// no limit of its own past the first, and a receive time-out on the socket
// does not end that wait; shutting the socket down does. So each
// connection made under the deadline is handed to a watching thread, which
// shuts it down when its answers' time has run out. The watcher holds a
// duplicate of the library's descriptor, made at the connect and closed only
// when the attach is over: the library may close its own descriptor before
// then and its number be given to another connection of the process, but
// the duplicate still names the library's socket and nothing else, so the
// shutdown can reach no other connection. The attach over, the watcher ends
// before the duplicate is closed, and the socket is left as the library made
// it: no option was set on it.
namespace {

using relogio = std::chrono::steady_clock;
using fn_connect = int (*)(int, const sockaddr*, socklen_t);

thread_local std::optional<relogio::time_point> prazo_conexao;
thread_local PrazoConexaoTcp::Vigilancia* vigilancia_atual = nullptr;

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

struct PrazoConexaoTcp::Vigilancia {
    struct Conexao {
        int copia;  // the watcher's own duplicate of the library's descriptor
        relogio::time_point prazo;
        bool cortada = false;
    };

    std::chrono::milliseconds espera;
    std::mutex m;
    std::condition_variable cv;
    std::vector<Conexao> conexoes;
    bool fim = false;
    bool cortou = false;
    std::thread vigia;

    // Watches the connection on `fd` until `prazo`. Called from `connect`,
    // inside the client library: nothing is thrown from here.
    void vigia_conexao(int fd, relogio::time_point prazo) {
        const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copia < 0) return;
        std::lock_guard<std::mutex> l(m);
        try {
            conexoes.push_back({copia, prazo});
            if (!vigia.joinable()) vigia = std::thread([this] { vigia_ate_o_fim(); });
        } catch (...) {
            // No memory or no thread for the watcher: the connection goes on
            // unwatched, as before there was one.
            if (!conexoes.empty() && conexoes.back().copia == copia) conexoes.pop_back();
            ::close(copia);
            return;
        }
        cv.notify_all();
    }

    void vigia_ate_o_fim() {
        std::unique_lock<std::mutex> l(m);
        while (!fim) {
            std::optional<relogio::time_point> proximo;
            for (const Conexao& c : conexoes)
                if (!c.cortada && (!proximo || c.prazo < *proximo)) proximo = c.prazo;
            if (!proximo) {
                cv.wait(l);
                continue;
            }
            if (relogio::now() < *proximo) {
                cv.wait_until(l, *proximo);
                continue;
            }
            const auto agora = relogio::now();
            for (Conexao& c : conexoes) {
                if (c.cortada || c.prazo > agora) continue;
                ::shutdown(c.copia, SHUT_RDWR);
                c.cortada = true;
                cortou = true;
            }
        }
    }

    // Stops the watcher; the duplicates are closed once it is gone.
    void encerra() {
        if (vigia.joinable()) {
            {
                std::lock_guard<std::mutex> l(m);
                fim = true;
            }
            cv.notify_all();
            vigia.join();
        }
        for (const Conexao& c : conexoes) ::close(c.copia);
        conexoes.clear();
    }
};

PrazoConexaoTcp::PrazoConexaoTcp(relogio::time_point prazo, std::chrono::milliseconds espera_respostas)
    : anterior_(prazo_conexao),
      vigilancia_anterior_(vigilancia_atual),
      vigilancia_(std::make_unique<Vigilancia>()) {
    vigilancia_->espera = espera_respostas;
    prazo_conexao = prazo;
    vigilancia_atual = vigilancia_.get();
}

PrazoConexaoTcp::~PrazoConexaoTcp() {
    prazo_conexao = anterior_;
    vigilancia_atual = vigilancia_anterior_;
    vigilancia_->encerra();
}

bool PrazoConexaoTcp::termina() {
    vigilancia_->encerra();
    return vigilancia_->cortou;
}

extern "C" int connect(int fd, const sockaddr* endereco, socklen_t tamanho) {
    // The next definition after the program's own: the system's.
    static const auto original = reinterpret_cast<fn_connect>(dlsym(RTLD_NEXT, "connect"));
    if (!original) {
        errno = ENOSYS;
        return -1;
    }
    if (!prazo_conexao || !endereco || (endereco->sa_family != AF_INET && endereco->sa_family != AF_INET6))
        return original(fd, endereco, tamanho);
    const int modo = ::fcntl(fd, F_GETFL);
    // A socket its owner already made non-blocking waits in its owner's way.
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
    // The server took it: its answers have their time from now.
    if (r == 0 && vigilancia_atual) vigilancia_atual->vigia_conexao(fd, relogio::now() + vigilancia_atual->espera);
    if (r != 0) errno = erro;
    return r;
}
