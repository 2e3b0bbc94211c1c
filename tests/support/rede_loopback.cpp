/*
 * Network fixtures for tests on the loopback interface: a port nobody listens on, a kernel counter
 * of dropped connection attempts, a listener whose behaviour Modo chooses, and a TCP relay that
 * can hold back server answers. OuvinteLoopback and RepassadorTcp run their accept loops on
 * threads of their own; their destructors set a stop flag and shut down the listening socket to
 * wake accept before joining. RepassadorTcp starts one thread per connection and keeps the open
 * descriptors under a mutex so corta can shut them all.
 */
#include "support/rede_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fstream>
#include <sstream>
#include <string>

namespace {

sockaddr_in loopback() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;  // any free port
    return a;
}

}  // namespace

int porta_fechada() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Returns 0 when the socket or the bind fails.
    if (s < 0) return 0;
    sockaddr_in a = loopback();
    socklen_t n = sizeof a;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);  // nobody listens there now
    return porta;
}

long long tentativas_descartadas() {
    // Pairs of lines: "TcpExt: name name ...", then "TcpExt: value value ...".
    std::ifstream f("/proc/net/netstat");
    std::string nomes, valores;
    while (std::getline(f, nomes) && std::getline(f, valores)) {
        if (nomes.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream n(nomes), v(valores);
        std::string nome, valor;
        while (n >> nome && v >> valor)
            if (nome == "ListenOverflows") return std::stoll(valor);
    }
    // -1 when the file is unreadable or has no such counter.
    return -1;
}

QByteArray url_ws_loopback(int porta) { return "https://127.0.0.1:" + QByteArray::number(porta) + "/ws/"; }

OuvinteLoopback::OuvinteLoopback(Modo modo) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a = loopback();
    socklen_t n = sizeof a;
    // A queue of no length still holds one connection; the next is dropped.
    const bool sem_aceitar = modo == Modo::lotado || modo == Modo::uma_vaga;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, sem_aceitar ? 0 : 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return;
    // lotado fills the single slot with a connection of its own, so any later connect finds the
    // queue full; the client socket is kept in aceitas_ to be closed with the object.
    if (modo == Modo::lotado) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c < 0) return;
        aceitas_.push_back(c);
        if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        porta_ = ntohs(a.sin_port);
        return;
    }
    porta_ = ntohs(a.sin_port);
    // uma_vaga leaves the one slot free and never accepts, so one client connects and waits.
    if (modo == Modo::uma_vaga) return;
    thread_ = std::thread([this, modo] { atende(modo); });
}

void OuvinteLoopback::para_de_ouvir() {
    // parar_ is set before the shutdown so the woken accept sees it and the loop returns instead
    // of retrying.
    parar_.store(true);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
}

OuvinteLoopback::~OuvinteLoopback() {
    para_de_ouvir();
    if (thread_.joinable()) thread_.join();
    for (int c : aceitas_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
}

std::string OuvinteLoopback::recebido() {
    // Joining waits for grava's single connection to close, so the whole request is in recebido_.
    if (thread_.joinable()) thread_.join();
    return recebido_;
}

void OuvinteLoopback::atende(Modo modo) {
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (parar_.load()) return;
            continue;
        }
        switch (modo) {
            case Modo::fecha:
                ::close(c);
                break;
            // cala keeps the connection open and silent; the destructor closes it.
            case Modo::cala:
                aceitas_.push_back(c);
                break;
            case Modo::lotado:
            case Modo::uma_vaga:
                break;
            case Modo::grava: {
                char buf[4096];
                ssize_t k;
                while ((k = ::read(c, buf, sizeof buf)) > 0) recebido_.append(buf, static_cast<size_t>(k));
                ::close(c);
                return;
            }
        }
    }
}

namespace {

sockaddr_in endereco_ip(const std::string& ip, int porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

}  // namespace

RepassadorTcp::RepassadorTcp(const std::string& ip, int porta, const std::string& destino_ip)
    : destino_ip_(destino_ip), porta_(porta), destino_porta_(porta) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int sim = 1;
    sockaddr_in a = endereco_ip(ip, porta);
    // SO_REUSEADDR lets the fixed port be bound again while old connections to it linger in
    // TIME_WAIT.
    if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim) != 0 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0) {
        erro_ = std::strerror(errno);
        return;
    }
    thread_ = std::thread([this] { atende(); });
}

RepassadorTcp::RepassadorTcp(const std::string& destino_ip, int destino_porta)
    : destino_ip_(destino_ip), destino_porta_(destino_porta) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback();
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        erro_ = std::strerror(errno);
        return;
    }
    porta_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { atende(); });
}

RepassadorTcp::~RepassadorTcp() {
    parar_.store(true);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    // corta runs after the accept thread has stopped, so no new relay threads start; shutting the
    // open sockets ends each relay loop so the joins return.
    corta();
    for (std::thread& t : threads_) t.join();
    if (fd_ >= 0) ::close(fd_);
}

void RepassadorTcp::limita_respostas(int n) { limite_respostas_.store(n); }

void RepassadorTcp::corta() {
    std::lock_guard<std::mutex> l(m_);
    for (int c : abertas_) ::shutdown(c, SHUT_RDWR);
}

void RepassadorTcp::atende() {
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (parar_.load()) return;
            // Out of descriptors, say: wait rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::lock_guard<std::mutex> l(m_);
        threads_.emplace_back([this, c] { repassa(c); });
    }
}

namespace {

// Everything of `dados` to `fd`; false when the peer is gone.
bool envia_tudo(int fd, const char* dados, size_t n) {
    for (size_t feito = 0; feito < n;) {
        // A peer gone is the end of this connection, not a signal that ends
        // the test program.
        const ssize_t w = ::send(fd, dados + feito, n - feito, MSG_NOSIGNAL);
        if (w <= 0) return false;
        feito += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

void RepassadorTcp::repassa(int cliente) {
    const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = endereco_ip(destino_ip_, destino_porta_);
    if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (servidor >= 0) ::close(servidor);
        ::close(cliente);
        return;
    }
    {
        std::lock_guard<std::mutex> l(m_);
        abertas_.push_back(cliente);
        abertas_.push_back(servidor);
    }
    // contou makes com_dados_ count each connection once, at its first client bytes.
    bool contou = false;
    // The server's answers so far, and whether the client spoke last (what
    // the server sends next is then a new answer).
    int respostas = 0;
    bool cliente_por_ultimo = true;
    std::string retido;
    bool retendo = false;
    pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    char buf[16384];
    bool fim = false;
    while (!parar_.load() && !fim) {
        const int limite = limite_respostas_.load();
        // Held data is released once the limit is lifted (-1) or raised to cover the answers so
        // far: held at limit 1 with respostas 2, it goes out after limita_respostas(2).
        if (retendo && (limite < 0 || respostas <= limite)) {
            retendo = false;
            fim = !envia_tudo(cliente, retido.data(), retido.size());
            retido.clear();
            if (fim) break;
        }
        // The 200 ms timeout makes the loop recheck parar_ and the limit even when neither side
        // sends.
        if (::poll(p, 2, 200) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2 && !fim; ++i) {
            if (p[i].revents == 0) continue;
            const ssize_t k = ::read(p[i].fd, buf, sizeof buf);
            if (k <= 0) {
                fim = true;
                break;
            }
            if (i == 0) {
                if (!contou) {
                    contou = true;
                    com_dados_.fetch_add(1);
                }
                cliente_por_ultimo = true;
                fim = !envia_tudo(servidor, buf, static_cast<size_t>(k));
                continue;
            }
            // Server bytes after client bytes open a new answer; more server bytes before the
            // client speaks again belong to the same answer.
            const bool nova = cliente_por_ultimo;
            if (nova) ++respostas;
            cliente_por_ultimo = false;
            const int lim = limite_respostas_.load();
            // Once holding, everything later is held too, which keeps the byte order to the
            // client. Example: limit 1 lets answer 1 through; answer 2 is held and counted once in
            // retidas_.
            if (retendo || (lim >= 0 && respostas > lim)) {
                if (nova || !retendo) retidas_.fetch_add(1);
                retendo = true;
                retido.append(buf, static_cast<size_t>(k));
                continue;
            }
            fim = !envia_tudo(cliente, buf, static_cast<size_t>(k));
        }
    }
    // Both descriptors are shut and closed under m_ and removed from abertas_, so corta never
    // touches a number reused by a new socket.
    std::lock_guard<std::mutex> l(m_);
    for (int fd : {cliente, servidor}) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        std::erase(abertas_, fd);
    }
}
