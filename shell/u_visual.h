#pragma once
// Small look-and-feel helpers shared by the windows.
#include <QColor>
#include <QString>

class QFontMetrics;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QTranslator;
class QWidget;

// Colour and weight of a label's text (message lines: red errors, blue hints).
void pinta_rotulo(QLabel* rotulo, const QColor& cor, bool negrito);
// The message line of an input window: shows the text in the colour and
// weight given and restarts the timer that hides it again.
void mostra_linha_msg(QLabel* lbl_msg, QTimer& timer, const QString& texto, const QColor& cor, bool negrito);
// What that timer does: stops itself and hides the message line.
void esconde_linha_msg(QLabel* lbl_msg, QTimer& timer);
// Called once when the window is built: the message line keeps its room
// while hidden, and a long message never widens its row, so showing or
// hiding a message moves no button under the clerk's pointer.
void reserva_linha_msg(QLabel* lbl_msg);
// Whether a label or a button shows its whole text in the room it has (a
// label against its contents rectangle, wrapped when it wraps; a button
// against its width, picture and margins included).
bool texto_cabe(const QWidget* w);
// A control with a fixed place calls this after each new text: from the
// size its font was designed with, the font shrinks until the text fits,
// so a value is never cut or elided whatever face the desktop gives.
void encaixa_fonte(QWidget* w);
// The width an edit needs to show `texto` whole at its font: the text and
// the caret after it, the 2 pixels the edit keeps between its frame and its
// text on each side, its text margins and its frame as the style draws it.
int largura_edit_para(const QLineEdit* e, const QString& texto);
// `modelo` with every digit replaced by the widest digit of the font, so a
// width taken from it holds every value of that shape.
QString com_digito_mais_largo(const QString& modelo, const QFontMetrics& fm);

// The system's colour of an inactive window's border, in the colours of the
// desktop's palette (the background of an inactive window there).
QColor cor_borda_inativa();
// A borderless panel carrying the name tests and callers find it by.
QFrame* painel_nomeado(const QString& nome, QWidget* pai);

// Every label of the program shows its text as plain text. Names, messages
// and descriptions come from the database and the web service; read as
// markup, a text such as "<img src=...>" would make a label load a file.
// Installed once on the application, before any window is created.
void rotulos_sem_marcacao();

// Qt's own texts (the OK and Cancel of input dialogs, the Yes and No of
// questions, edit menus) in Brazilian Portuguese, from the translations the
// system installs with Qt. Returns the translator installed on the
// application, or nullptr when the files are not there (English remains).
QTranslator* traducoes_qt_ptbr();

// What every start sets up once the application object exists and before
// any window: labels as plain text, and Brazilian Portuguese as the locale
// every date, number and Qt control is formatted with, whatever the
// machine's own locale is (a demo's or a server's is often C). The
// program, the test suite and the test stations all start through here.
void prepara_aplicacao();
