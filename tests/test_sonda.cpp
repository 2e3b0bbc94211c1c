// Connectivity probe against real sockets on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/u_sonda.h"
#include "shell/u_conexao_servidor.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_transacoes.h"
#include "support/ambiente.h"
#include "support/rede_loopback.h"

namespace {

// Bounded wait for the probe threads to end; not a timing assertion.
int espera_threads_terminarem() {
    for (int i = 0; i < 500 && sonda_threads_vivas() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sonda_threads_vivas();
}

TEST(Sonda, PortaAbertaEFechada) {
    OuvinteLoopback escuta(OuvinteLoopback::Modo::fecha);
    EXPECT_TRUE(sonda_alcanca("127.0.0.1", escuta.porta(), 300));
    // A name with several addresses: the one that answers counts.
    EXPECT_TRUE(sonda_alcanca("localhost", escuta.porta(), 300));
    EXPECT_FALSE(sonda_alcanca("127.0.0.1", porta_fechada(), 300));
    EXPECT_EQ(espera_threads_terminarem(), 0);
}

TEST(Sonda, SondasSeguidasNaoDeixamThreadsNemRespostasVelhas) {
    OuvinteLoopback escuta(OuvinteLoopback::Modo::fecha);
    const int fechada = porta_fechada();
    for (int i = 0; i < 20; ++i) {
        // Each probe starts while the previous one's thread may still be
        // finishing; its answer must be its own.
        const bool aberta = i % 2 == 0;
        EXPECT_EQ(sonda_alcanca("127.0.0.1", aberta ? escuta.porta() : fechada, 400), aberta) << i;
    }
    EXPECT_EQ(espera_threads_terminarem(), 0);
}

TEST(Sonda, TentativaSemRespostaEAbandonada) {
    // A listener that never accepts, its queue filled: further connections
    // hang without an answer until the probe gives up on them.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t tam = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &tam);
    std::vector<int> clientes;
    bool cheia = false;
    for (int i = 0; i < 16 && !cheia; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{c, POLLOUT, 0};
        cheia = ::poll(&p, 1, 200) == 0;
        clientes.push_back(c);
    }
    ASSERT_TRUE(cheia);

    EXPECT_FALSE(sonda_alcanca("127.0.0.1", ntohs(a.sin_port), 200));
    EXPECT_EQ(espera_threads_terminarem(), 0);
    for (int c : clientes) ::close(c);
    ::close(fd);
}

TEST(Sonda, VerificaConexaoWebUsaOHostDoServico) {
    OuvinteLoopback escuta(OuvinteLoopback::Modo::fecha);
    Tdm* const anterior = dm;
    {
        Tdm modulo;
        dm = &modulo;
        modulo.tmr_chkweb.setInterval(200);

        {
            VariavelAmbiente url("ZIRMO_URL_WS", url_ws_loopback(escuta.porta()));
            EXPECT_TRUE(verifica_conexao_web());
            EXPECT_TRUE(web_ok);
            EXPECT_FALSE(checando_web);
        }
        {
            VariavelAmbiente url("ZIRMO_URL_WS", url_ws_loopback(porta_fechada()));
            EXPECT_FALSE(verifica_conexao_web());
            EXPECT_FALSE(web_ok);
            EXPECT_FALSE(checando_web);
        }
    }
    dm = anterior;
    EXPECT_EQ(espera_threads_terminarem(), 0);
}

// Ports on 127.0.0.1 as a server's addresses would behave.
enum class Porta { aceita, recusa, descarta };

struct Portas {
    OuvinteLoopback aceita{OuvinteLoopback::Modo::fecha};
    OuvinteLoopback descarta{OuvinteLoopback::Modo::lotado};
    const int recusa = porta_fechada();
    int de(Porta p) const {
        return p == Porta::aceita ? aceita.porta() : p == Porta::recusa ? recusa : descarta.porta();
    }
};

EnderecoTcp endereco_local(int porta) {
    std::string erro;
    const std::vector<EnderecoTcp> r = enderecos_tcp("127.0.0.1", std::to_string(porta),
                                                     std::chrono::steady_clock::now() + std::chrono::seconds(5), erro);
    EXPECT_EQ(r.size(), 1u) << erro;
    return r.empty() ? EnderecoTcp{} : r[0];
}

TEST(Sonda, TheFirstAddressToTakeTheConnectionWinsAndOneThatDropsCostsTheNextOnlyTheInterval) {
    Portas portas;
    ASSERT_GT(portas.aceita.porta(), 0);
    ASSERT_GT(portas.descarta.porta(), 0);
    const struct {
        const char* nome;
        std::vector<Porta> enderecos;
        int vencedor;              // index into enderecos; -1: none
        const char* erro;          // the system's words when none
        int prazo_ms;
    } casos[] = {
        {"the first drops, the second takes it", {Porta::descarta, Porta::aceita}, 1, "", 10000},
        {"the first refuses, the second takes it", {Porta::recusa, Porta::aceita}, 1, "", 10000},
        {"the first takes it, the second drops", {Porta::aceita, Porta::descarta}, 0, "", 10000},
        {"two that drop, past the bound", {Porta::descarta, Porta::descarta}, -1, "Connection timed out", 1500},
        {"two that refuse", {Porta::recusa, Porta::recusa}, -1, "Connection refused", 10000},
        {"a refusal and a drop, past the bound", {Porta::recusa, Porta::descarta}, -1, "Connection timed out", 1500},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<EnderecoTcp> enderecos;
        for (Porta p : c.enderecos) enderecos.push_back(endereco_local(portas.de(p)));
        std::string erro;
        QElapsedTimer relogio;
        relogio.start();
        const std::optional<EnderecoTcp> r = primeiro_que_aceita(
            enderecos, std::chrono::steady_clock::now() + std::chrono::milliseconds(c.prazo_ms), erro);
        const qint64 ms = relogio.elapsed();
        if (c.vencedor < 0) {
            EXPECT_FALSE(r.has_value());
            EXPECT_EQ(erro, c.erro);
            // Dropped attempts are waited for until the bound, not past it.
            if (std::string(c.erro) == "Connection timed out") {
                EXPECT_GE(ms, c.prazo_ms - 50);
                EXPECT_LT(ms, c.prazo_ms + 2000);
            } else {
                EXPECT_LT(ms, 2000);
            }
            continue;
        }
        ASSERT_TRUE(r.has_value()) << erro;
        EXPECT_EQ(r->porta, portas.de(c.enderecos[static_cast<size_t>(c.vencedor)]));
        EXPECT_EQ(r->ip, "127.0.0.1");
        // An address that drops holds the next one back by the interval
        // alone, far from the bound.
        EXPECT_LT(ms, INTERVALO_TENTATIVAS_MS + 2000);
    }
}

std::chrono::steady_clock::time_point prazo_de_um_attach() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE);
}

TEST(Sonda, TheServersAddressIsFoundFromHostDbAndTheRememberedOneOnlyWhileTheNameGivesIt) {
    Portas portas;
    ASSERT_GT(portas.aceita.porta(), 0);
    const QString aceita = QString::number(portas.aceita.porta());
    const QString recusa = QString::number(portas.recusa);
    const std::optional<EnderecoTcp> nenhum;
    const std::optional<EnderecoTcp> lembrado_que_recusa = endereco_local(portas.recusa);
    const std::optional<EnderecoTcp> lembrado_que_aceita = endereco_local(portas.aceita.porta());
    const QString recusada =
        "Unable to complete network request to host \"127.0.0.1\". - Failed to establish a connection. - "
        "Connection refused";
    const struct {
        const char* nome;
        QString host_db;
        const std::optional<EnderecoTcp>& lembrado;
        QString host;  // of the connection string; empty: none
        QString erro;
    } casos[] = {
        {"an address and port", "127.0.0.1/" + aceita, nenhum, "127.0.0.1/" + aceita, ""},
        {"a name whose other address refuses", "localhost/" + aceita, nenhum, "127.0.0.1/" + aceita, ""},
        {"the remembered address, which the name still gives", "127.0.0.1/" + aceita, lembrado_que_aceita,
         "127.0.0.1/" + aceita, ""},
        // The server's name now gives another machine, where nobody listens:
        // the machine the name gave before is not reached, though it is on.
        {"a remembered address the name no longer gives, still taking connections", "127.0.0.1/" + recusa,
         lembrado_que_aceita, "", recusada},
        {"a remembered address that refuses now", "localhost/" + aceita, lembrado_que_recusa,
         "127.0.0.1/" + aceita, ""},
        {"nobody listening", "127.0.0.1/" + recusa, nenhum, "", recusada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        const std::optional<EnderecoTcp> r = endereco_que_aceita(c.host_db, c.lembrado, prazo_de_um_attach(), erro);
        EXPECT_EQ(r ? host_conexao(*r) : QString(), c.host);
        EXPECT_EQ(erro, c.erro);
    }
}

// The address the last attach went through now drops the attempt (the old
// machine's card or route gone) and the name gives another address: the
// remembered one holds the attach back not at all; the name's address is
// reached at once, refuses at once, or, when it drops as well, fails the
// attach at the bound, not past it. (Where the name still gives the dropping
// address beside another, the staggered race gives the other its chance: the
// server-by-name tests of the stations show that.)
TEST(Sonda, ARememberedAddressThatNowDropsTheAttemptLeavesTheNameItsChanceWithinTheBound) {
    Portas portas;
    ASSERT_GT(portas.aceita.porta(), 0);
    ASSERT_GT(portas.descarta.porta(), 0);
    const std::optional<EnderecoTcp> lembrado = endereco_local(portas.descarta.porta());
    const qint64 limite_ms = SEGUNDOS_ESPERA_ACEITE * 1000;
    const struct {
        const char* nome;
        Porta do_nome;
        QString host;  // of the connection string; empty: none
        const char* motivo;
    } casos[] = {
        {"the name's address takes it", Porta::aceita, "127.0.0.1/" + QString::number(portas.aceita.porta()), ""},
        {"the name's address refuses", Porta::recusa, "", "Connection refused"},
        {"the name's address drops too", Porta::descarta, "", "Connection timed out"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        QElapsedTimer relogio;
        relogio.start();
        const std::optional<EnderecoTcp> r = endereco_que_aceita(
            "127.0.0.1/" + QString::number(portas.de(c.do_nome)), lembrado, prazo_de_um_attach(), erro);
        const qint64 ms = relogio.elapsed();
        EXPECT_EQ((r ? host_conexao(*r) : QString()).toStdString(), c.host.toStdString()) << erro.toStdString();
        const std::string esperado =
            c.host.isEmpty() ? std::string("Unable to complete network request to host \"127.0.0.1\". - Failed to "
                                           "establish a connection. - ") + c.motivo
                             : std::string();
        EXPECT_EQ(erro.toStdString(), esperado);
        EXPECT_LT(ms, limite_ms + 2000);
        // The name no longer gives the remembered address: it holds the
        // attach back not at all.
        if (std::string(c.motivo) != "Connection timed out") {
            EXPECT_LT(ms, 2000) << "the remembered address held the attach";
        }
    }
}

}  // namespace

namespace {

// A blocking TCP connect to 127.0.0.1:porta, as the database client library
// makes it, under the attach's deadline when `prazo_ms` is not negative:
// its result, its errno, the time it took and whether the socket was left
// blocking.
struct ResultadoConexao {
    int r = 0;
    int erro = 0;
    qint64 ms = 0;
    bool bloqueante = false;
};

ResultadoConexao conecta_com_prazo(int porta, int prazo_ms, bool nao_bloqueante = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nao_bloqueante ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ResultadoConexao res;
    QElapsedTimer relogio;
    relogio.start();
    {
        std::optional<PrazoConexaoTcp> limite;
        if (prazo_ms >= 0)
            limite.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(prazo_ms),
                           std::chrono::seconds(SEGUNDOS_ESPERA_CONEXAO));
        res.r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        res.erro = res.r == 0 ? 0 : errno;
    }
    res.ms = relogio.elapsed();
    res.bloqueante = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
    ::close(fd);
    return res;
}

}  // namespace

// The client library's own connect, after the data module found the address
// taking connections: a server that drops it now (its queue full, its
// process hung, its machine gone off) is given up at the attach's deadline.
TEST(Sonda, AConnectUnderTheAttachsDeadlineIsGivenUpAtItAndOneTakenGoesOnAsItWas) {
    Portas portas;
    ASSERT_GT(portas.aceita.porta(), 0);
    ASSERT_GT(portas.descarta.porta(), 0);
    const struct {
        const char* nome;
        Porta porta;
        bool nao_bloqueante;
        int r;
        int erro;
        bool ate_o_prazo;  // waited until the deadline
    } casos[] = {
        {"a server that drops the attempt", Porta::descarta, false, -1, ETIMEDOUT, true},
        {"a server that takes it", Porta::aceita, false, 0, 0, false},
        {"a server that refuses it", Porta::recusa, false, -1, ECONNREFUSED, false},
        {"a socket its owner made non-blocking", Porta::descarta, true, -1, EINPROGRESS, false},
        {"a deadline already past", Porta::descarta, false, -1, ETIMEDOUT, false},
    };
    const int prazo_ms = 1500;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool ja_passou = std::string(c.nome) == "a deadline already past";
        const ResultadoConexao res = conecta_com_prazo(portas.de(c.porta), ja_passou ? 0 : prazo_ms, c.nao_bloqueante);
        EXPECT_EQ(res.r, c.r);
        EXPECT_EQ(res.erro, c.erro) << std::strerror(res.erro);
        // The socket is left as its owner made it.
        EXPECT_EQ(res.bloqueante, !c.nao_bloqueante);
        if (c.ate_o_prazo) {
            EXPECT_GE(res.ms, prazo_ms - 50);
            EXPECT_LT(res.ms, prazo_ms + 1000);
        } else {
            EXPECT_LT(res.ms, 500);
        }
    }
}

// The deadline is the attaching thread's alone: a connect another thread
// makes meanwhile (the connectivity probe's, a web request's) waits as it
// always did.
TEST(Sonda, TheAttachsDeadlineBoundsNoConnectOfAnotherThread) {
    OuvinteLoopback descarta(OuvinteLoopback::Modo::lotado);
    ASSERT_GT(descarta.porta(), 0);
    std::atomic<bool> terminou{false};
    ResultadoConexao outra;
    std::thread t([&] {
        outra = conecta_com_prazo(descarta.porta(), -1);
        terminou.store(true);
    });
    const ResultadoConexao esta = conecta_com_prazo(descarta.porta(), 300);
    EXPECT_EQ(esta.erro, ETIMEDOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(terminou.load()) << "the other thread's connect was bounded too: " << std::strerror(outra.erro);
    // Refused at its next attempt, a second or two on.
    descarta.para_de_ouvir();
    t.join();
    EXPECT_EQ(outra.erro, ECONNREFUSED) << std::strerror(outra.erro);
    EXPECT_GE(outra.ms, 900);
}

namespace {

// A server at a free loopback port that takes one connection and, while the
// object lives, holds it: silent, or sending one byte `apos_ms` after taking
// it.
class ServidorDeUmaResposta {
public:
    explicit ServidorDeUmaResposta(int apos_ms) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        t_ = std::thread([this, apos_ms] {
            aceita_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            aceitou_.store(true);
            if (aceita_ < 0 || apos_ms < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(apos_ms));
            ::send(aceita_, "x", 1, MSG_NOSIGNAL);
        });
    }
    ~ServidorDeUmaResposta() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        if (t_.joinable()) t_.join();
        if (aceita_ >= 0) ::close(aceita_);
        if (fd_ >= 0) ::close(fd_);
    }
    int porta() const { return porta_; }
    // Waits (a while at most) for the connection to be taken; whether it was.
    bool espera_aceitar() const {
        for (int i = 0; i < 200 && !aceitou_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return aceitou_.load();
    }

private:
    int fd_ = -1;
    int porta_ = 0;
    int aceita_ = -1;
    std::atomic<bool> aceitou_{false};
    std::thread t_;
};

int conecta_loopback(int fd, int porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// A blocking read of one byte, as the client library waits for an answer:
// what it read ('x'; 0 when the connection was shut down; -1 on an error or,
// past the socket's own receive time-out, when it was not) and when it ended.
struct Leitura {
    int r;
    qint64 ms;
};
Leitura le_um(int fd, const QElapsedTimer& desde) {
    char c = 0;
    const ssize_t k = ::recv(fd, &c, 1, 0);
    return {k == 1 ? c : static_cast<int>(k), desde.elapsed()};
}

// The socket's own receive time-out, so a read the bound fails to end ends
// the test instead of hanging it.
void limita_leitura_do_teste(int fd) {
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

// A server that takes the client library's connection and then lets an
// answer of the attach wait: the connection is shut down when its time for
// answers, counted from the moment it was taken, has run out, whichever
// answer the server falls silent after; the library's read then ends as on
// a connection lost. One that answers in time is read as it was.
TEST(Sonda, AConnectionUnderTheAttachsDeadlineIsShutDownWhenItsServerLetsAnAnswerWaitPastTheBound) {
    const int espera_ms = 600;
    const struct {
        const char* nome;
        int resposta_ms;  // when the server sends its one answer; never when negative
        int le;           // how many reads the attach makes
        int ultima;       // what the last read gives
        bool cortou;
    } casos[] = {
        {"a server that never answers", -1, 1, 0, true},
        {"a server that answers in time", 150, 1, 'x', false},
        {"a server that answers once and then falls silent", 150, 2, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorDeUmaResposta servidor(c.resposta_ms);
        ASSERT_GT(servidor.porta(), 0);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        limita_leitura_do_teste(fd);
        QElapsedTimer relogio;
        relogio.start();
        Leitura l{};
        bool cortou = false;
        {
            PrazoConexaoTcp limite(std::chrono::steady_clock::now() + std::chrono::seconds(2),
                                   std::chrono::milliseconds(espera_ms));
            ASSERT_EQ(conecta_loopback(fd, servidor.porta()), 0) << std::strerror(errno);
            for (int i = 0; i < c.le; ++i) l = le_um(fd, relogio);
            cortou = limite.termina();
        }
        EXPECT_EQ(l.r, c.ultima);
        EXPECT_EQ(cortou, c.cortou);
        if (c.cortou) {
            EXPECT_GE(l.ms, espera_ms - 50);
            EXPECT_LT(l.ms, espera_ms + 1000);
        } else {
            EXPECT_LT(l.ms, espera_ms);
        }
        ::close(fd);
    }
}

// Once the attach is over, the connection is as the client library made it:
// a statement whose answer takes longer than the attach's bound gets it.
TEST(Sonda, NothingOfTheAnswersBoundIsLeftOnTheConnectionOnceTheAttachIsOver) {
    const int espera_ms = 300;
    ServidorDeUmaResposta servidor(3 * espera_ms);
    ASSERT_GT(servidor.porta(), 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QElapsedTimer relogio;
    relogio.start();
    {
        PrazoConexaoTcp limite(std::chrono::steady_clock::now() + std::chrono::seconds(2),
                               std::chrono::milliseconds(espera_ms));
        ASSERT_EQ(conecta_loopback(fd, servidor.porta()), 0) << std::strerror(errno);
    }
    const Leitura l = le_um(fd, relogio);
    EXPECT_EQ(l.r, 'x');
    EXPECT_GE(l.ms, 3 * espera_ms - 50);
    // No option was left on the socket.
    timeval tv{-1, -1};
    socklen_t n = sizeof tv;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &n), 0);
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

// The client library may close its socket before the bound, and the number
// then go to another connection of the process (here another thread's): the
// bound shuts down the library's socket, never the connection that took its
// number.
TEST(Sonda, TheAnswersBoundShutsDownNoConnectionThatTookTheNumberOfTheLibrarysClosedSocket) {
    const int espera_ms = 300;
    ServidorDeUmaResposta da_biblioteca(-1);
    ServidorDeUmaResposta outro(-1);
    ASSERT_GT(da_biblioteca.porta(), 0);
    ASSERT_GT(outro.porta(), 0);
    int numero = -1;
    int seguinte = -1;
    {
        PrazoConexaoTcp limite(std::chrono::steady_clock::now() + std::chrono::seconds(2),
                               std::chrono::milliseconds(espera_ms));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(conecta_loopback(fd, da_biblioteca.porta()), 0) << std::strerror(errno);
        numero = fd;
        // The server's own descriptor for it made first, so the number goes
        // to the other thread's socket.
        ASSERT_TRUE(da_biblioteca.espera_aceitar());
        // The other thread's connection takes the number as the library's
        // socket is closed: dup2 does both at once, so no descriptor another
        // thread of the test opens meanwhile can take the number first.
        std::thread([&] {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (conecta_loopback(s, outro.porta()) != 0) ADD_FAILURE() << std::strerror(errno);
            seguinte = ::dup2(s, numero);
            ::close(s);
        }).join();
        ASSERT_EQ(seguinte, numero) << std::strerror(errno);
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * espera_ms));
        EXPECT_TRUE(limite.termina());
    }
    // Still open both ways: nothing to read yet, and a write goes.
    char c = 0;
    EXPECT_EQ(::recv(seguinte, &c, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(::send(seguinte, "y", 1, MSG_NOSIGNAL), 1) << std::strerror(errno);
    ::close(seguinte);
}
