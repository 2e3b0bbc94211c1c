#pragma once
// Key-event formatters that turn plain edits into masked entry fields while
// the clerk types: money, dates, CPF and CNPJ numbers, phones and CEP.
//
// Each formatter is a plain function of what a key handler sees of the edit
// (its text and selection) and the typed character; it returns the edit as
// the handler leaves it and whether the key is swallowed. A key that is not
// swallowed then goes into the edit as in any plain edit (aplica_tecla).
// liga_formatador attaches one of them to a QLineEdit.
#include <QChar>
#include <QString>

class QLineEdit;

// An edit's text and selection. With no selection the caret stands at
// sel_inicio; a selection always starts at sel_inicio, whichever way the
// clerk dragged it.
struct estado_edit {
    QString texto;
    int sel_inicio = 0;
    int sel_tamanho = 0;
    bool operator==(const estado_edit&) const = default;
};

struct resultado_tecla {
    estado_edit edit;       // the edit after the handler, before the key goes in
    bool engolida = false;  // the key never reaches the edit
};

// The character a key-press handler receives for Backspace.
inline constexpr char16_t TECLA_BACKSPACE = u'\b';

// Money-entry state. The program keeps one for the whole process
// (valor_dec): only the edit that has the focus uses it, and entering or
// clicking a money edit starts it afresh.
struct valor_dec_t {
    QString texto_valor_dec;           // the edit's text at entry, trimmed
    QString digitos_valor_dec;         // digits typed since entry, at most 9
    QString decimais_valor_dec = QStringLiteral("00");  // typed-comma decimals
    int estado_valor_dec = 0;          // typed-comma position, 0..3
};
extern valor_dec_t valor_dec;

// Entry into a money edit: resets the state and selects the edit's value.
estado_edit inicia_valor_dec(valor_dec_t& v, const estado_edit& e);
// Implied cents: digits shift in from the right (1, 2, 3 -> 1,23); every key
// is swallowed.
resultado_tecla formata_valor_centavos(valor_dec_t& v, const estado_edit& e, QChar tecla);
// Typed comma, at most two decimals; every key is swallowed.
resultado_tecla formata_valor_virgula(valor_dec_t& v, const estado_edit& e, QChar tecla);

// dd/mm/yyyy, the "/" put in for the clerk.
resultado_tecla formata_data_kp(const estado_edit& e, QChar tecla);
// Key release on a date edit: Up and "+" one day later, Down and "-" one day
// earlier, the whole text then selected. tecla is a Qt::Key. A text that is
// not a date is left alone.
estado_edit incrementa_data_ku(const estado_edit& e, int tecla);

// ddd.ddd.ddd-dd
resultado_tecla formata_cpf_kp(const estado_edit& e, QChar tecla);
// dd.ddd.ddd/dddd-dd
resultado_tecla formata_cnpj_kp(const estado_edit& e, QChar tecla);
// (dd) dddd-dddd, or (dd) ddddd-dddd with an eleventh digit.
resultado_tecla formata_telefone_kp(const estado_edit& e, QChar tecla);
// ddddd-ddd
resultado_tecla formata_cep_kp(const estado_edit& e, QChar tecla);

// What a plain edit does with a key that went through: Backspace deletes the
// selection or the character before the caret; any other character replaces
// the selection.
estado_edit aplica_tecla(const estado_edit& e, QChar tecla);

enum class formatador { valor_centavos, valor_virgula, data, cpf, cnpj, telefone, cep };

// Routes the edit's key presses (and, for a date, its key releases; for
// money, its focus-in and clicks) through the chosen formatter, using the
// process-wide money state. Return, Esc, Tab, Delete and the movement keys
// always reach the edit; other control keys (Ctrl+H, cut, undo) change
// nothing. Pasted text (Ctrl+V, Shift+Insert, the context menu) is typed
// through the formatter; dropped text and the middle button's paste are
// refused. Attaching again replaces the previous formatter.
void liga_formatador(QLineEdit* edit, formatador tipo);
// Back to a plain edit.
void desliga_formatador(QLineEdit* edit);

// The longest text the formatter lets a clerk type, as typing nines into
// it gives: "(99) 99999-9999", "999.999.999-99", "99.999.999/9999-99",
// "99999-999", "99/99/9999", and for money "9.999.999,99" (cents implied)
// or "999.999.999,99" (the comma typed).
QString texto_mais_longo(formatador tipo);
// The width the edit needs, at its font, to show whole every text the
// formatter lets a clerk type, whichever digits he types.
int largura_para_formatador(const QLineEdit* edit, formatador tipo);
