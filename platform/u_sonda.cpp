/*
 * Answers two network questions for the rest of the program: whether a TCP connection to a host
 * and port can be opened within a fixed wait, and which of a server's addresses takes a connection
 * before a deadline. sonda_alcanca starts a detached thread running laco_sonda, which resolves the
 * name once and tries its addresses through conecta in rounds, storing the latest answer in an
 * EstadoSonda that both sides share through a shared_ptr; the caller sleeps, reads the answer and
 * sets the stop flag. enderecos_tcp runs getaddrinfo on a detached thread of its own and waits on
 * a condition variable until the deadline. primeiro_que_aceita keeps several non-blocking connects
 * in flight under one poll.
 */
#include "platform/u_sonda.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One per probe, shared by the caller and its thread only.
struct EstadoSonda {
    // Set by the caller once its wait is over; the thread checks it between poll slices and sleep
    // steps and then stops without writing an answer.
    std::atomic<bool> parar{false};
    // Holds the outcome of the latest finished round and is overwritten each round, so a host that
    // stops answering flips it back to false.
    std::atomic<bool> alcancou{false};
};

// Raised by sonda_alcanca before the thread is created and lowered by the thread's cleanup, so a
// thread that is still starting already counts.
std::atomic<int> threads_vivas{0};

// Waits in short slices so that a stopped probe's thread ends soon.
constexpr int FATIA_MS = 50;
// Pause between attempts: a refused or failing connection must not spin the
// processor, and a reachable host is not flooded with connections.
constexpr int PAUSA_MS = 100;

enum class Tentativa { conectou, falhou, interrompida };

// Tries one resolved address with a non-blocking socket. The attempt lasts until the socket
// settles or the probe is stopped, and the socket is closed on every outcome.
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
            // Each poll lasts at most FATIA_MS, so a stop is noticed within about 50 ms even while
            // the connect hangs.
            const int n = ::poll(&p, 1, FATIA_MS);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) continue;
            int erro = 0;
            socklen_t tam = sizeof erro;
            // POLLOUT also fires when the connect failed, so only a zero SO_ERROR counts as
            // connected.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tam) == 0 && erro == 0)
                r = Tentativa::conectou;
            break;
        }
    }
    ::close(fd);
    return r;
}

// Takes the host by value and the state by shared_ptr, because the caller may have returned long
// before this thread ends.
void laco_sonda(const std::string host, const int porta, std::shared_ptr<EstadoSonda> estado) {
    struct Recursos {
        addrinfo* lista = nullptr;
        // Runs on every return, including the early ones after a stop, so the address list is
        // freed and the counter lowered exactly once.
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
        // Tries the addresses in the order getaddrinfo gives them, and the round ends at the first
        // one that connects; an empty or failed list leaves ok false.
        for (const addrinfo* a = rec.lista; a && !ok; a = a->ai_next) {
            const Tentativa t = conecta(a, *estado);
            // A stop in the middle of a connect ends the thread without storing the answer of an
            // unfinished round.
            if (t == Tentativa::interrompida) return;
            ok = t == Tentativa::conectou;
        }
        // An answer that arrives after the caller stopped waiting is dropped.
        if (estado->parar.load()) return;
        estado->alcancou.store(ok);

        // Sleeps in 10 ms steps, ten of them for the 100 ms pause, and checks the stop flag at
        // each step.
        for (int esperado = 0; esperado < PAUSA_MS && !estado->parar.load(); esperado += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// With espera_ms at zero or below there is no wait, so the thread has almost surely not finished a
// round and the answer is false.
bool sonda_alcanca(const std::string& host, int porta, int espera_ms) {
    auto estado = std::make_shared<EstadoSonda>();
    threads_vivas.fetch_add(1);
    try {
        std::thread(laco_sonda, host, porta, estado).detach();
    } catch (...) {
        // Undoes the count taken for a thread that never started.
        threads_vivas.fetch_sub(1);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms > 0 ? espera_ms : 0));
    // From here on the thread's answers belong to no one.
    const bool ok = estado->alcancou.load();
    // The stop is set only after the read, so the answer returned is the last round that finished
    // inside the wait.
    estado->parar.store(true);
    return ok;
}

int sonda_threads_vivas() { return threads_vivas.load(); }

namespace {

using relogio = std::chrono::steady_clock;

// Shared by a look-up's caller and its thread; whoever ends last frees it.
struct BuscaNome {
    std::mutex m;
    std::condition_variable cv;
    bool feita = false;
    // Stays EAI_AGAIN until the thread writes it, and it is read only once feita is true.
    int resultado = EAI_AGAIN;
    // Holds errno as it stood right after getaddrinfo; it is used only when the result is
    // EAI_SYSTEM.
    int erro_sistema = 0;
    std::vector<EnderecoTcp> enderecos;
};

std::vector<EnderecoTcp> le_lista(const addrinfo* lista) {
    std::vector<EnderecoTcp> r;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        // Keeps only IPv4 and IPv6 entries, and skips any entry whose length would not fit in
        // sockaddr_storage for the memcpy below.
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        EnderecoTcp e;
        std::memcpy(&e.endereco, a->ai_addr, a->ai_addrlen);
        e.tamanho = a->ai_addrlen;
        char ip[NI_MAXHOST];
        char porta[NI_MAXSERV];
        // The numeric flags make getnameinfo format the address and port without a reverse
        // look-up; an entry it cannot format is dropped.
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, ip, sizeof ip, porta, sizeof porta,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            continue;
        e.ip = ip;
        e.porta = std::atoi(porta);
        r.push_back(std::move(e));
    }
    return r;
}

}  // namespace

std::vector<EnderecoTcp> enderecos_tcp(const std::string& host, const std::string& servico,
                                       relogio::time_point prazo, std::string& erro) {
    auto busca = std::make_shared<BuscaNome>();
    try {
        // Captures copies of host and servico and a share of busca, because the thread may outlive
        // this call when the wait times out.
        std::thread([busca, host, servico] {
            addrinfo dica{};
            dica.ai_family = AF_UNSPEC;
            dica.ai_socktype = SOCK_STREAM;
            addrinfo* lista = nullptr;
            const int r = ::getaddrinfo(host.c_str(), servico.c_str(), &dica, &lista);
            // Read at once, before any other call can change errno.
            const int erro_sistema = errno;
            std::vector<EnderecoTcp> enderecos = r == 0 ? le_lista(lista) : std::vector<EnderecoTcp>{};
            if (lista) ::freeaddrinfo(lista);
            std::lock_guard<std::mutex> l(busca->m);
            busca->resultado = r;
            busca->erro_sistema = erro_sistema;
            busca->enderecos = std::move(enderecos);
            busca->feita = true;
            busca->cv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        erro = e.what();
        return {};
    }
    std::unique_lock<std::mutex> l(busca->m);
    // The predicate is checked under the lock, so an answer given before the wait began is not
    // missed and spurious wake-ups are ignored.
    if (!busca->cv.wait_until(l, prazo, [&busca] { return busca->feita; })) {
        erro = "The name look-up gave no answer in time.";
        return {};
    }
    if (busca->resultado != 0) {
        // EAI_SYSTEM puts the reason in errno, so the saved errno is turned into words; every
        // other code has its own text from gai_strerror.
        erro = busca->resultado == EAI_SYSTEM ? std::strerror(busca->erro_sistema) : ::gai_strerror(busca->resultado);
        return {};
    }
    // A look-up that succeeded but has no usable address left after le_lista's filtering still
    // returns empty, with this reason.
    if (busca->enderecos.empty()) erro = "The name has no address for a TCP connection.";
    return std::move(busca->enderecos);
}

std::optional<EnderecoTcp> primeiro_que_aceita(const std::vector<EnderecoTcp>& enderecos, relogio::time_point prazo,
                                               std::string& erro) {
    std::vector<pollfd> em_curso;
    std::vector<size_t> de_qual;  // the address of each attempt under way
    std::optional<EnderecoTcp> r;
    int ultimo_erro = ETIMEDOUT;
    size_t proximo = 0;
    relogio::time_point proxima_partida = relogio::now();
    while (!r) {
        const relogio::time_point agora = relogio::now();
        if (agora >= prazo) {
            // When attempts were still pending, the deadline becomes the reason; when none were
            // pending, the last real failure is kept.
            if (!em_curso.empty()) ultimo_erro = ETIMEDOUT;
            break;
        }
        // Starts the next address when nothing is in flight or its interval has passed. For
        // example, with the 250 ms interval a second address starts 250 ms after the first, unless
        // the first failed sooner.
        if (proximo < enderecos.size() && (em_curso.empty() || agora >= proxima_partida)) {
            const EnderecoTcp& e = enderecos[proximo++];
            const int fd = ::socket(e.endereco.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                ultimo_erro = errno;
                // A start that fails leaves proxima_partida unchanged, so the next address is
                // tried on the next pass without waiting.
                continue;
            }
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&e.endereco), e.tamanho) == 0) {
                ::close(fd);
                r = e;
                break;
            }
            if (errno != EINPROGRESS) {
                ultimo_erro = errno;
                ::close(fd);
                continue;
            }
            em_curso.push_back({fd, POLLOUT, 0});
            de_qual.push_back(proximo - 1);
            proxima_partida = agora + std::chrono::milliseconds(INTERVALO_TENTATIVAS_MS);
            continue;
        }
        // Every address was tried and every attempt failed.
        if (em_curso.empty()) break;
        const relogio::time_point ate = proximo < enderecos.size() ? std::min(prazo, proxima_partida) : prazo;
        // Rounded up so that, say, 0.4 ms left waits 1 ms instead of 0 ms, which would spin until
        // the time is reached.
        const auto falta = std::chrono::ceil<std::chrono::milliseconds>(ate - agora).count();
        const int n = ::poll(em_curso.data(), em_curso.size(), static_cast<int>(std::max<decltype(falta)>(falta, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ultimo_erro = errno;
            break;
        }
        // On a failure the entry is erased from both vectors and i stays the same, so the next
        // entry moves into place and de_qual stays aligned with em_curso.
        for (size_t i = 0; i < em_curso.size() && !r;) {
            if (em_curso[i].revents == 0) {
                ++i;
                continue;
            }
            int e = 0;
            socklen_t tam = sizeof e;
            if (::getsockopt(em_curso[i].fd, SOL_SOCKET, SO_ERROR, &e, &tam) != 0) e = errno;
            if (e == 0) {
                // The socket that connected stays in em_curso and is closed with the rest after
                // the loop.
                r = enderecos[de_qual[i]];
                break;
            }
            ultimo_erro = e;
            ::close(em_curso[i].fd);
            em_curso.erase(em_curso.begin() + static_cast<std::ptrdiff_t>(i));
            de_qual.erase(de_qual.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const pollfd& p : em_curso) ::close(p.fd);
    if (!r) erro = std::strerror(ultimo_erro);
    return r;
}
