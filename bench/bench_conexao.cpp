// The cost of one attach to the shop's server, as every operation of the
// program pays it (conectaire, then desconectaire): the server named by its
// address and by a name, on loopback, beside the embedded engine opening the
// same kind of file. Each attach finds the address that takes the connection
// (the name looked up afresh each time), then the client library attaches
// under the attach's deadline.
//
// The server is the one ZIRMO_FB_HOST, ZIRMO_FB_SENHA and ZIRMO_FB_PASTA
// name, or else a private one started for the run (scripts/fbserver.sh).
// Run: build/bench/zirmo_bench_conexao [attaches per case, default 200]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "banco_servidor.h"
#include "semeadura.h"
#include "shell/u_dm.h"
#include "shell/u_ini.h"

namespace {

struct Figuras {
    double minimo = 0, mediana = 0, p90 = 0, maximo = 0;
};

Figuras mede(const QString& host, const QString& banco, const QString& senha, int vezes) {
    dm->configura_conexao(host, banco, senha);
    // The first attach loads what the client library loads once.
    dm->conectaire();
    dm->desconectaire();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(vezes));
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        dm->conectaire();
        dm->desconectaire();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const ServidorFirebird& servidor = servidor_do_bench();
    QTemporaryDir pasta;
    define_caminho_ini(pasta.filePath("bench.ini"));
    const QString embutido = pasta.filePath("bench.fdb");
    copia_banco_modelo(embutido);
    const QString remoto = cria_banco_no_servidor(servidor);
    dm = new Tdm();
    const QString porta = servidor.host.section('/', 1);
    const struct {
        const char* nome;
        QString host;
        QString banco;
        QString senha;
    } casos[] = {
        {"server by address", servidor.host, remoto, servidor.senha},
        {"server by name (localhost)", QStringLiteral("localhost/") + porta, remoto, servidor.senha},
        {"embedded engine", QString(), embutido, QString()},
    };
    std::printf("%d attaches each; ms per attach       min   median      p90      max\n", vezes);
    for (const auto& c : casos) {
        const Figuras f = mede(c.host, c.banco, c.senha, vezes);
        std::printf("%-30s %8.2f %8.2f %8.2f %8.2f\n", c.nome, f.minimo, f.mediana, f.p90, f.maximo);
    }
    delete dm;
    return 0;
}
