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
