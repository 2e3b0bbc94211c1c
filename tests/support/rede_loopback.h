#pragma once
// Sockets on 127.0.0.1 for tests that need a port nobody answers on or a
// peer of their own: a port refused at once, and a listener that closes,
// holds or reads what connects to it, or never takes it.
#include <QByteArray>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback port that was free a moment ago and has nothing listening: a
// connection to it is refused at once.
int porta_fechada();

// Connection attempts the system dropped so far because a listener's queue
// was full (the kernel's ListenOverflows, counted per network namespace); -1
// when it cannot be read.
long long tentativas_descartadas();

// The web service's address at a loopback port: "https://127.0.0.1:PORT/ws/".
QByteArray url_ws_loopback(int porta);

// A listener at a free loopback port while the object lives.
class OuvinteLoopback {
public:
    enum class Modo {
        // Accepts every connection and closes it at once, so that repeated
        // probes never fill its queue.
        fecha,
        // Accepts every connection and holds it open without a word: what a
        // stopped or hung server looks like to a client.
        cala,
        // Accepts one connection and keeps everything that arrives until the
        // peer closes it (a raw printer port).
        grava,
        // Never takes a connection: its queue holds one of its own that it
        // never accepts, so the system drops every further attempt without
        // a word, as it does for a server machine that is off behind a
        // router or a firewall that drops. A client waits for the system's
        // connect time-out (minutes) unless it bounds the wait itself.
        lotado,
        // Never takes a connection either, but its queue has room for one:
        // the first attempt is taken by the system and left unanswered,
        // every later one dropped, as a server whose process hangs (stopped,
        // deadlocked) looks once the system's queue for it is nearly full.
        uma_vaga,
    };

    explicit OuvinteLoopback(Modo modo);
    ~OuvinteLoopback();
    OuvinteLoopback(const OuvinteLoopback&) = delete;
    OuvinteLoopback& operator=(const OuvinteLoopback&) = delete;

    // 0 when the socket could not be set up.
    int porta() const { return porta_; }
    // Modo::grava: waits for the peer to close its connection and returns
    // the bytes it sent.
    std::string recebido();
    // Stops listening: an attempt still waiting is refused at its next try.
    // Safe from another thread.
    void para_de_ouvir();

private:
    void atende(Modo modo);

    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread thread_;
    std::vector<int> aceitas_;
    std::string recebido_;
};

// Takes connections at `ip`:`porta` (a loopback address of its own, such as
// 127.0.0.2) and carries each one, both ways, to `destino_ip`:`porta`: a
// machine of the shop's network standing in front of the real server, so a
// test can tell which address a station attached through. Or, with the
// second constructor, at a free port of 127.0.0.1 to `destino_ip`:
// `destino_porta`: a server whose answers the test holds back.
class RepassadorTcp {
public:
    RepassadorTcp(const std::string& ip, int porta, const std::string& destino_ip);
    RepassadorTcp(const std::string& destino_ip, int destino_porta);
    ~RepassadorTcp();
    RepassadorTcp(const RepassadorTcp&) = delete;
    RepassadorTcp& operator=(const RepassadorTcp&) = delete;

    // Empty when listening; otherwise why not.
    const std::string& erro() const { return erro_; }
    // Where it listens.
    int porta() const { return porta_; }
    // Connections that carried at least one byte to the server (an attach;
    // a bare check that the address takes a connection carries none).
    int conexoes_com_dados() const { return com_dados_.load(); }

    // From now on each connection passes the server's first `n` answers (an
    // answer: what the server sends after the client last sent something)
    // and holds back everything the server sends after them, keeping the
    // connection open: a server whose network side answered and whose
    // engine then hangs. A connection already past `n` answers passes no
    // more. `n` negative lifts the limit: what was held back goes on.
    void limita_respostas(int n);
    // Answers held back so far, over every connection.
    int respostas_retidas() const { return retidas_.load(); }
    // Ends every connection under way (both sides shut down).
    void corta();

private:
    void atende();
    void repassa(int cliente);

    std::string destino_ip_;
    int porta_ = 0;
    int destino_porta_ = 0;
    int fd_ = -1;
    std::string erro_;
    std::atomic<bool> parar_{false};
    std::atomic<int> com_dados_{0};
    std::atomic<int> limite_respostas_{-1};
    std::atomic<int> retidas_{0};
    std::mutex m_;
    std::vector<int> abertas_;
    std::vector<std::thread> threads_;
    std::thread thread_;
};
