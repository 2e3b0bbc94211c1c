#pragma once
// A real FTP server on loopback for the tests: Debian's pyftpdlib serving a
// temporary folder to one user. Files are placed under the folder before the
// module fetches them; every accepted log-in is counted.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class ServidorFtp {
public:
    // Starts the server on a free loopback port; throws std::runtime_error
    // when it does not come up.
    ServidorFtp(const QString& usuario, const QString& senha);
    ~ServidorFtp();
    ServidorFtp(const ServidorFtp&) = delete;
    ServidorFtp& operator=(const ServidorFtp&) = delete;

    int porta() const { return porta_; }
    QString host() const; // "127.0.0.1:PORT"
    QString raiz() const { return raiz_; }
    // Writes `conteudo` to `caminho` under the served folder ("/00012/logo.png").
    void poe_arquivo(const QString& caminho, const QByteArray& conteudo);
    // Accepted log-ins so far.
    int logins() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString raiz_;
    QString log_;
    QProcess proc_;
    int porta_ = 0;
};
