#pragma once
// Small look-and-feel helpers shared by the windows.
#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// Colour and weight of a label's text (message lines: red errors, blue hints).
void pinta_rotulo(QLabel* rotulo, const QColor& cor, bool negrito);
// A borderless panel carrying the name tests and callers find it by.
QFrame* painel_nomeado(const QString& nome, QWidget* pai);

// Every label of the program shows its text as plain text. Names, messages
// and descriptions come from the database and the web service; read as
// markup, a text such as "<img src=...>" would make a label load a file.
// Installed once on the application, before any window is created.
void rotulos_sem_marcacao();
