#include "platform/u_sinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int par_sinal[2] = {-1, -1};

// Only async-signal-safe work here: one byte down the pipe; the event loop
// does the rest.
void ao_sinal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(par_sinal[0], &c, 1);
}
}  // namespace

void encerra_por_sinal() {
    if (par_sinal[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par_sinal) != 0) return;
    ::fcntl(par_sinal[0], F_SETFL, O_NONBLOCK);
    auto* aviso = new QSocketNotifier(par_sinal[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
        char buf[16];
        while (::read(par_sinal[1], buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) {}
        QCoreApplication::quit();
        // Before the main loop runs (the start-up message about the
        // database) quit() is ignored: end every loop running, the
        // message's own included.
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = ao_sinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}
