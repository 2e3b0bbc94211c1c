#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "platform/u_instancia.h"
#include "platform/u_sinais.h"
#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"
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

    dm = new Tdm(&app);
    // The message about a missing database must give way to a shutdown too.
    dm->antes_aviso_sem_base = encerra_por_sinal;
    const bool base_ok = dm->DataModuleCreate();
    encerra_por_sinal();

    fMMenu = new TfMMenu();
    fMMenu->show();
    // After a failed database test the loop ends at its first turn: the
    // sign-in screen is never used.
    if (!base_ok) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    delete fMMenu;
    return rc;
}
