#include "shell/u_partida.h"

#include <QApplication>
#include <QTimer>

#include "shell/u_dm.h"
#include "shell/u_fmmenu.h"

int executa_programa(QApplication& app, const std::function<void()>& ao_carregar_motor) {
    dm = new Tdm(&app);
    // The message about a missing database must give way to a shutdown too.
    dm->antes_aviso_sem_base = ao_carregar_motor;
    const bool base_ok = dm->DataModuleCreate();
    if (ao_carregar_motor) ao_carregar_motor();

    fMMenu = new TfMMenu();
    fMMenu->show();
    // After a failed database test the loop ends at its first turn: the
    // sign-in screen is never used.
    if (!base_ok) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    delete fMMenu;
    return rc;
}
