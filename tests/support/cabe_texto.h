#pragma once
// Whether a control shows its whole text with the font it has: labels
// against their contents rectangle, buttons against their width, grid cells
// and titles against their column.
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

// Empty when the label's text fits, else what is cut.
QString rotulo_cortado(const QLabel* l);
// Empty when the button's caption (and picture) fit, else what is cut.
QString botao_cortado(const QAbstractButton* b);
// Empty when the edit shows its whole text as it stands with the caret at
// its end (where typing leaves it), else what is cut: the text with the
// caret is wider than the room inside the edit's frame and margins, or the
// edit scrolled it. The caret and selection are put back afterwards.
QString edit_cortado(QLineEdit* e);
// One entry per cell or column title that does not fit.
QStringList celulas_cortadas(const QTableWidget* t);
// The named controls of `janela` as a clerk must see them: each one found,
// visible, inside the window and clear of the others. One entry per fault.
QStringList controles_mal_postos(const QWidget* janela, const QStringList& nomes);
// Every visible label and button with a text inside `janela`, and the cells
// of every visible grid: one entry per text that does not fit.
QStringList textos_cortados(const QWidget* janela);
