#pragma once
// The statements of the sales board and the last-sales grid.
#include <QString>

// The board statement for one kind of freight (0 delivery, 1 pick-up), and
// the statement of one order's tile label (parameter IDPVL).
QString sql_quadro(int tp_frete);
QString sql_quadro_pedido();

// An order's items total, in cents, from the two parts the board
// statements give (VLTOTALREAIS, VLTOTALCENTAVOS).
long double total_bloco_centavos(double reais, double centavos);
// The total as a tile shows it: two decimals after a comma, no thousands
// separator ("1234,50").
QString texto_total_bloco(long double centavos);
// A tile's label: the order number and time (CODVEN) followed by the total
// right-aligned in 10 characters, then the customer's first name. A total
// that fills those characters (one of a million reais or more) takes a line
// of its own, right-aligned where the others end, instead of being cut or
// running into the time.
QString monta_rotulo_bloco(const QString& codven, const QString& total, const QString& nome);

// The page statement of the last-sales grid (parameters REGS and SKIPAR).
QString sql_grid();
