#pragma once
// The statements of the sales board and the last-sales grid.
#include <QString>

// The board statement for one kind of freight (0 delivery, 1 pick-up), and
// the statement of one order's tile label (parameter IDPVL).
QString sql_quadro(int tp_frete);
QString sql_quadro_pedido();
// The page statement of the last-sales grid (parameters REGS and SKIPAR).
QString sql_grid();
