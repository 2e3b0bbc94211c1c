#pragma once
// A person at the keyboard: keys pressed and released on the real widgets
// through QTest, with Shift held for capitals and shifted symbols, so that
// every press, release and modifier reaches the window as it would from a
// keyboard (shortcuts included).
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace teclado {

// Types each character of the text: Shift down, key down, key up, Shift up
// for capitals and for "@", "_", "%" and the other shifted symbols.
void digita(QWidget* w, const QString& texto);
// One key pressed and released with its modifiers (each modifier's own
// press and release around it).
void tecla(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier);
// The key's character as the keyboard gives it with that key (Backspace is
// "\b", Ctrl+H is "\x08", Ctrl+V is "\x16").
QString texto_da_tecla(Qt::Key k, Qt::KeyboardModifiers m);
// Lets the event loop run until the condition holds or a second has
// passed; a button's Alt+letter clicks it a moment later, as on screen.
bool espera(const std::function<bool()>& condicao);
// Shows the window and makes it the active one, as a clerk's window is, so
// that window shortcuts apply to it.
void ativa(QWidget* janela);

}  // namespace teclado
