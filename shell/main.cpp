#include <QApplication>
#include <QFileInfo>

#include "platform/u_instancia.h"
#include "platform/u_sinais.h"
#include "shell/u_partida.h"
#include "shell/u_visual.h"

int main(int argc, char** argv) {
    // The guard is named after the executable's file name, so a copy under
    // another name is another instance.
    const QString nome = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "ZIRMOAtend")).completeBaseName();
    if (ja_executando(nome.toStdString())) return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(nome);
    prepara_aplicacao();
    traducoes_qt_ptbr();

    return executa_programa(app, encerra_por_sinal);
}
