#include "platform/u_sonda.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// One per probe, shared by the caller and its thread only.
struct EstadoSonda {
    std::atomic<bool> parar{false};
    std::atomic<bool> alcancou{false};
};

std::atomic<int> threads_vivas{0};

// Waits in short slices so that a stopped probe's thread ends soon.
constexpr int FATIA_MS = 50;
// Pause between attempts: a refused or failing connection must not spin the
// processor, and a reachable host is not flooded with connections.
constexpr int PAUSA_MS = 100;

enum class Tentativa { conectou, falhou, interrompida };

Tentativa conecta(const addrinfo* a, const EstadoSonda& estado) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            a->ai_protocol);
    if (fd < 0) return Tentativa::falhou;
    Tentativa r = Tentativa::falhou;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        r = Tentativa::conectou;
    } else if (errno == EINPROGRESS) {
        for (;;) {
            if (estado.parar.load()) {
                r = Tentativa::interrompida;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, FATIA_MS);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) continue;
            int erro = 0;
            socklen_t tam = sizeof erro;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tam) == 0 && erro == 0)
                r = Tentativa::conectou;
            break;
        }
    }
    ::close(fd);
    return r;
}

void laco_sonda(const std::string host, const int porta, std::shared_ptr<EstadoSonda> estado) {
    struct Recursos {
        addrinfo* lista = nullptr;
        ~Recursos() {
            if (lista) ::freeaddrinfo(lista);
            threads_vivas.fetch_sub(1);
        }
    } rec;
    const std::string servico = std::to_string(porta);

    while (!estado->parar.load()) {
        bool ok = false;
        // The name is resolved once; a failed resolution counts as an
        // unreachable host and is tried again on the next round.
        if (!rec.lista) {
            addrinfo dica{};
            dica.ai_family = AF_UNSPEC;
            dica.ai_socktype = SOCK_STREAM;
            if (::getaddrinfo(host.c_str(), servico.c_str(), &dica, &rec.lista) != 0)
                rec.lista = nullptr;
        }
        for (const addrinfo* a = rec.lista; a && !ok; a = a->ai_next) {
            const Tentativa t = conecta(a, *estado);
            if (t == Tentativa::interrompida) return;
            ok = t == Tentativa::conectou;
        }
        // An answer that arrives after the caller stopped waiting is dropped.
        if (estado->parar.load()) return;
        estado->alcancou.store(ok);

        for (int esperado = 0; esperado < PAUSA_MS && !estado->parar.load(); esperado += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool sonda_alcanca(const std::string& host, int porta, int espera_ms) {
    auto estado = std::make_shared<EstadoSonda>();
    threads_vivas.fetch_add(1);
    try {
        std::thread(laco_sonda, host, porta, estado).detach();
    } catch (...) {
        threads_vivas.fetch_sub(1);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms > 0 ? espera_ms : 0));
    // From here on the thread's answers belong to no one.
    const bool ok = estado->alcancou.load();
    estado->parar.store(true);
    return ok;
}

int sonda_threads_vivas() { return threads_vivas.load(); }
