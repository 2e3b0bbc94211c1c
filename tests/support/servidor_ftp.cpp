/*
 * Runs a pyftpdlib FTP server as a child Python process that serves a temporary folder. The
 * constructor learns the server's port from the first line the script prints, and `logins` counts
 * the lines the script appends to a log file. Files written with `poe_arquivo` land under the
 * served root, and the destructor kills the process.
 */
#include "support/servidor_ftp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

const char* const SCRIPT = R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, pw, log = sys.argv[1:5]
logging.basicConfig(level=logging.CRITICAL)
a = DummyAuthorizer()
a.add_user(user, pw, root, perm="elr")
class H(FTPHandler):
    authorizer = a
    def on_login(self, username):
        with open(log, "a") as f:
            f.write("LOGIN\n")
s = FTPServer(("127.0.0.1", 0), H)
print(s.address[1], flush=True)
s.serve_forever()
)PY";

// The distribution's interpreter, which has the distribution's pyftpdlib.
QString interpretador() {
    return QFileInfo::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QString("python3");
}

} // namespace

ServidorFtp::ServidorFtp(const QString& usuario, const QString& senha) : dir_(std::make_unique<QTemporaryDir>()) {
    if (!dir_->isValid()) throw std::runtime_error("no temporary folder for the FTP server");
    raiz_ = dir_->filePath("raiz");
    QDir().mkpath(raiz_);
    log_ = dir_->filePath("logins.txt");
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start(interpretador(), {"-c", SCRIPT, raiz_, usuario, senha, log_});
    if (!proc_.waitForStarted(5000)) throw std::runtime_error("FTP server did not start");
    QByteArray linha;
    // Reads stdout until a whole line has arrived, since the port may come in pieces. 10 s without
    // output kills the process and throws with its stderr.
    while (!linha.contains('\n')) {
        if (!proc_.waitForReadyRead(10000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
            throw std::runtime_error("FTP server gave no port: " + proc_.readAllStandardError().toStdString());
        }
        linha += proc_.readAllStandardOutput();
    }
    // A line that is not a number gives toInt 0, which throws below.
    porta_ = linha.trimmed().toInt();
    if (porta_ <= 0) throw std::runtime_error("FTP server gave no port");
}

ServidorFtp::~ServidorFtp() {
    proc_.kill();
    proc_.waitForFinished(5000);
}

QString ServidorFtp::host() const { return QString("127.0.0.1:%1").arg(porta_); }

void ServidorFtp::poe_arquivo(const QString& caminho, const QByteArray& conteudo) {
    const QString destino = raiz_ + "/" + caminho;
    QDir().mkpath(QFileInfo(destino).path());
    QFile f(destino);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(conteudo);
}

int ServidorFtp::logins() const {
    QFile f(log_);
    // Before the first log-in the file does not exist, which counts as 0.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().count("LOGIN");
}
