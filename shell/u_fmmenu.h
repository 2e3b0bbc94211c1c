#pragma once
#include <QMainWindow>

// The main window: sign-in screen and sales board.
class TfMMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMMenu(QWidget* parent = nullptr);
};

extern TfMMenu* fMMenu;
