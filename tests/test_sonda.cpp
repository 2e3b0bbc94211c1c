// Connectivity probe against real sockets on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/u_sonda.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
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

}  // namespace
