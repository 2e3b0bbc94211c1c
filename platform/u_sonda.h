#pragma once
// Connectivity probe: can a TCP connection to host:port be opened? Stands in
// for the operating system's reachability check of the web service. Also
// finds which address of a server takes a connection, within a bound.
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Keeps trying to connect to host:porta on a thread of its own while the
// caller waits espera_ms, then returns the answer of the last attempt that
// finished within the wait (false when none did). Blocks the caller for the
// whole wait, so a slow network cannot stretch or shorten it. Each call has
// its own state: an attempt still under way when the wait ends is abandoned
// and its answer never reaches this or any later call.
bool sonda_alcanca(const std::string& host, int porta, int espera_ms);

// Probe threads still running (for diagnostics and tests).
int sonda_threads_vivas();

// One address of a TCP service, as the system's name look-up gives it.
struct EnderecoTcp {
    sockaddr_storage endereco{};
    socklen_t tamanho = 0;
    std::string ip;  // numeric: "192.168.0.10", "2001:db8::10"
    int porta = 0;
};

// The addresses of `host` (a name or a numeric address) for the TCP port or
// service `servico`, in the order the system prefers them. The look-up runs
// on a thread of its own and is waited for until `prazo` only: a name server
// that never answers would hold the caller for its own waits (seconds per
// server, attempt and search domain); a look-up still under way then ends on
// its own. Empty when none was found in time, with the reason in `erro`.
std::vector<EnderecoTcp> enderecos_tcp(const std::string& host, const std::string& servico,
                                       std::chrono::steady_clock::time_point prazo, std::string& erro);

// The first of `enderecos` to take a TCP connection before `prazo`; the
// connection is closed again at once. Each address gets its chance: the
// attempts start in the given order, each INTERVALO_TENTATIVAS_MS after the
// one before, or at once when every attempt under way has failed, and all
// of them go on until one is taken or `prazo` passes. So an address that
// drops the attempt (a firewall, a machine that is off) costs the next one
// only that interval. Nothing when none was taken, with the system's words
// for the last failure in `erro`.
inline constexpr int INTERVALO_TENTATIVAS_MS = 250;
std::optional<EnderecoTcp> primeiro_que_aceita(const std::vector<EnderecoTcp>& enderecos,
                                               std::chrono::steady_clock::time_point prazo, std::string& erro);
