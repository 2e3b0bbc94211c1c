#include "support/rede_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    return -1;
}

QByteArray url_ws_loopback(int porta) { return "https://127.0.0.1:" + QByteArray::number(porta) + "/ws/"; }

OuvinteLoopback::OuvinteLoopback(Modo modo) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a = loopback();
    socklen_t n = sizeof a;
    // A queue of no length still holds one connection; the next is dropped.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, modo == Modo::lotado ? 0 : 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return;
    if (modo == Modo::lotado) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c < 0) return;
        aceitas_.push_back(c);
        if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        porta_ = ntohs(a.sin_port);
        return;
    }
    porta_ = ntohs(a.sin_port);
    thread_ = std::thread([this, modo] { atende(modo); });
}

void OuvinteLoopback::para_de_ouvir() {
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
            case Modo::cala:
                aceitas_.push_back(c);
                break;
            case Modo::lotado:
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
