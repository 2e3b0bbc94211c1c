#pragma once
// Window helpers shared by the windows of every subsystem.
#include <QPointer>

class QWidget;

// Disables a window while work runs on it (a print) and, when the
// work ends however it ends, enables it again and gives the keyboard back to
// the field that had it. Qt takes the focus away from a window that is
// disabled and does not give it back, so without this the clerk's next scan
// would go nowhere.
class JanelaDesabilitada {
public:
    explicit JanelaDesabilitada(QWidget* janela);
    ~JanelaDesabilitada();
    JanelaDesabilitada(const JanelaDesabilitada&) = delete;
    JanelaDesabilitada& operator=(const JanelaDesabilitada&) = delete;

private:
    QPointer<QWidget> janela_;
    QPointer<QWidget> foco_;
};

// Keeps a window on the screen it opens on: each time it is shown, its
// frame is limited to that screen's available area and moved onto it. The
// size it was given (saved by an earlier run, or computed from the font) is
// kept wherever it fits, and never made smaller than the window's minimum.
void mantem_na_tela(QWidget* janela);
