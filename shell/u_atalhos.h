#pragma once
// Keys of a window that Qt would otherwise give to someone else: a menu bar
// title and a button sharing one Alt+letter, and the window's own shortcuts
// that an edit field with the focus would take for itself (Ctrl+X cuts).
class QAbstractButton;
class QWidget;

// The button's Alt+letter clicks it while it is shown and enabled, also
// where `outro_dono` (a menu bar title with the same letter) claims the key;
// with the button hidden or disabled the key is the other owner's again.
void acelerador_do_botao(QAbstractButton* botao, QWidget* outro_dono);

// The enabled and visible commands of the window (its actions' shortcuts)
// come before the editing keys of its fields: Ctrl+X in a field cancels the
// order instead of cutting text. Fields without such a command keep their
// keys. Applies to the fields that exist when it is called.
void atalhos_da_janela_primeiro(QWidget* janela);
