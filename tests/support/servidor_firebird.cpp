/*
 * Provides one Firebird server per test process, either one named by environment variables or a
 * private one started here. servidor_firebird fills the process-wide g_servidor only on its first
 * call (g_iniciado). In the private case the folder, process and port live in a heap-allocated
 * Privado, which the static g_parada tears down at exit. sobe launches scripts/fbserver.sh and
 * polls the port until it accepts; termina stops the process and drops it. The stop, start and
 * suspend helpers act only on the private server, and inicia reuses the port chosen the first
 * time.
 */
#include "support/servidor_firebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Privado {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> proc;
    int porta = 0;
};

ServidorFirebird g_servidor;
Privado* g_privado = nullptr;
bool g_iniciado = false;

sockaddr_in endereco_local(int porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    return a;
}

// Binds port 0 so the system picks a free port, reads it back with getsockname and closes the
// socket at once, so the port is known to be free only at the time of the call; 0 on any failure.
int porta_livre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a = endereco_local(0);
    socklen_t n = sizeof a;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

// A blocking connect: true only when something accepts, so a port with nothing listening gives
// false at once.
bool porta_atende(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    const sockaddr_in a = endereco_local(porta);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

QString senha_aleatoria() {
    static const char* const letras = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    // Each of the 20 characters is drawn from the system's random source as an index below 57 into
    // `letras`.
    for (int i = 0; i < 20; ++i) s += QChar(letras[QRandomGenerator::system()->bounded(57)]);
    return s;
}

// Starts the private server on its port; false when it does not answer.
bool sobe(Privado& p, QString* erro) {
    // A fresh QProcess each time, so sobe can run again after termina has reset the previous one.
    p.proc = std::make_unique<QProcess>();
    p.proc->setProcessChannelMode(QProcess::MergedChannels);
    // The output is appended to servidor.log, so what earlier starts of the server wrote stays in
    // the file across restarts.
    p.proc->setStandardOutputFile(p.dir->filePath("servidor.log"), QIODevice::Append);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_PASSWORD", g_servidor.senha);
    p.proc->setProcessEnvironment(env);
    // The server goes with this process, whatever way it ends.
    p.proc->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.proc->start("bash", {QStringLiteral(ZIRMO_SOURCE_DIR "/scripts/fbserver.sh"), p.dir->path(),
                           QString::number(p.porta)});
    if (!p.proc->waitForStarted(5000)) {
        *erro = "fbserver.sh did not start: " + p.proc->errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms for up to 15 s; a process that leaves the Running state fails at once
    // instead of waiting out the time.
    while (t.elapsed() < 15000) {
        if (p.proc->state() != QProcess::Running) {
            *erro = "the Firebird server ended at start; see " + p.dir->filePath("servidor.log");
            return false;
        }
        if (porta_atende(p.porta)) return true;
        QThread::msleep(50);
    }
    *erro = "the Firebird server did not answer on its port";
    return false;
}

void termina(Privado& p) {
    if (!p.proc) return;
    // Asks the process to end and gives it 10 s, then kills it and waits 5 s more. The QProcess is
    // reset in every case, and a null proc is how the other helpers tell a stopped server from a
    // running one.
    if (p.proc->state() != QProcess::NotRunning) {
        p.proc->terminate();
        if (!p.proc->waitForFinished(10000)) {
            p.proc->kill();
            p.proc->waitForFinished(5000);
        }
    }
    p.proc.reset();
}

struct Parada {
    // Runs at static destruction, so a private server still running at a normal exit is ended and
    // its Privado freed.
    ~Parada() {
        if (g_privado) {
            termina(*g_privado);
            delete g_privado;
            g_privado = nullptr;
        }
    }
} g_parada;

}  // namespace

const ServidorFirebird& servidor_firebird() {
    // Later calls return the first result unchanged, a stored error included, so a failed start is
    // never tried again.
    if (g_iniciado) return g_servidor;
    g_iniciado = true;
    const QString host = qEnvironmentVariable("ZIRMO_FB_HOST");
    // With ZIRMO_FB_HOST set nothing is started and proprio stays false; the folder falls back to
    // the system's temporary path.
    if (!host.isEmpty()) {
        g_servidor.host = host;
        g_servidor.senha = qEnvironmentVariable("ZIRMO_FB_SENHA");
        g_servidor.pasta = qEnvironmentVariable("ZIRMO_FB_PASTA", QDir::tempPath());
        return g_servidor;
    }
    g_privado = new Privado;
    g_privado->dir = std::make_unique<QTemporaryDir>();
    if (!g_privado->dir->isValid()) {
        g_servidor.erro = "no temporary folder for the Firebird server";
        return g_servidor;
    }
    g_servidor.senha = senha_aleatoria();
    g_servidor.pasta = g_privado->dir->filePath("dados");
    QDir().mkpath(g_servidor.pasta);
    // Another process may take the free port before the server binds it.
    QString erro;
    // Up to three tries, each on a newly picked port, with termina between them.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        g_privado->porta = porta_livre();
        if (g_privado->porta && sobe(*g_privado, &erro)) {
            g_servidor.host = QStringLiteral("127.0.0.1/%1").arg(g_privado->porta);
            g_servidor.proprio = true;
            return g_servidor;
        }
        termina(*g_privado);
    }
    // erro stays empty only when no try found a port, and the port message is used in that case.
    g_servidor.erro = erro.isEmpty() ? QStringLiteral("no free port for the Firebird server") : erro;
    return g_servidor;
}

QString cria_banco_servidor(const QString& arquivo) {
    const ServidorFirebird& s = servidor_firebird();
    if (!s.ok()) return s.erro;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", s.senha);
    p.setProcessEnvironment(env);
    // Runs create_db.sh against the chosen host with the SYSDBA credentials in its environment,
    // and kills it after 60 s.
    p.start("bash", {QStringLiteral(ZIRMO_SOURCE_DIR "/db/create_db.sh"), "--host", s.host, arquivo});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return "create_db.sh did not end";
    }
    // A crash or a non-zero exit returns the script's merged output, trimmed; success returns an
    // empty string.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAll()).trimmed();
    return {};
}

bool para_servidor_firebird() {
    // False when there is no private server or it is already stopped.
    if (!g_privado || !g_privado->proc) return false;
    termina(*g_privado);
    return true;
}

bool inicia_servidor_firebird() {
    if (!g_privado) return false;
    // A server that is already running counts as started.
    if (g_privado->proc) return true;
    QString erro;
    // The same port: the stations' settings name it.
    QElapsedTimer t;
    t.start();
    // Retries on the same port every 200 ms for up to 10 s, ending each failed start before the
    // next.
    while (t.elapsed() < 10000) {
        if (sobe(*g_privado, &erro)) return true;
        termina(*g_privado);
        QThread::msleep(200);
    }
    return false;
}

bool suspende_servidor_firebird(bool suspenso) {
    // Only a running private server can be suspended or resumed. SIGSTOP freezes the process while
    // its listening socket stays open, and SIGCONT lets it go on.
    if (!g_privado || !g_privado->proc || g_privado->proc->state() != QProcess::Running) return false;
    // fbserver.sh hands its process over to the server itself.
    return ::kill(static_cast<pid_t>(g_privado->proc->processId()), suspenso ? SIGSTOP : SIGCONT) == 0;
}
