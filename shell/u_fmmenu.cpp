#include "shell/u_fmmenu.h"

TfMMenu* fMMenu = nullptr;

TfMMenu::TfMMenu(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fMMenu");
    setWindowTitle("ZIRMO Atendimento");
}
