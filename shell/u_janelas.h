#pragma once
// Window helpers shared by the windows of every subsystem.
#include <QPointer>

class QWidget;

// Notes the field that has a window's keyboard and, when it ends, gives the
// keyboard back to that field. Qt moves the focus off a field whose window
// is disabled or whose panel is hidden, and does not give it back when they
// return, so without this the clerk's next scan would go nowhere.
class FocoGuardado {
public:
    explicit FocoGuardado(QWidget* janela);
    ~FocoGuardado();
    FocoGuardado(const FocoGuardado&) = delete;
    FocoGuardado& operator=(const FocoGuardado&) = delete;

private:
    QPointer<QWidget> foco_;
};

// Disables a window while work runs on it (a print) and, when the
// work ends however it ends, enables it again with the keyboard back in the
// field that had it.
class JanelaDesabilitada {
public:
    explicit JanelaDesabilitada(QWidget* janela);
    ~JanelaDesabilitada();
    JanelaDesabilitada(const JanelaDesabilitada&) = delete;
    JanelaDesabilitada& operator=(const JanelaDesabilitada&) = delete;

private:
    QPointer<QWidget> janela_;
    // A member: noted before the constructor disables the window, given
    // back after the destructor enables it.
    FocoGuardado foco_;
};

// Keeps a window on the screen it opens on: each time it is shown, its
// frame is limited to that screen's available area and moved onto it. The
// size it was given (saved by an earlier run, or computed from the font) is
// kept wherever it fits, and never made smaller than the window's minimum.
void mantem_na_tela(QWidget* janela);
