#pragma once
// The statements of the sales board and the last-sales grid.
#include <QString>

// The board statement for one kind of freight (0 delivery, 1 pick-up), and
// the statement of one order's tile label (parameter IDPVL).
QString sql_quadro(int tp_frete);
QString sql_quadro_pedido();

// The board and grid statements give an order's items total in two parts,
// VLTOTALMILHOES and VLTOTALRESTO (u_soma_valores).
// A tile's label: the order number and time (CODVEN) followed by the total
// right-aligned in 10 characters, then the customer's first name. A total
// that fills those characters (one of a million reais or more) takes a line
// of its own, right-aligned where the others end, instead of being cut or
// running into the time.
QString monta_rotulo_bloco(const QString& codven, const QString& total, const QString& nome);

// The page statement of the last-sales grid (parameters REGS and SKIPAR).
QString sql_grid();
