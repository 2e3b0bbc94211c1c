#pragma once
// The sales order window opened as the main window opens it: its inputs set
// and the order loaded, without showing it.
#include "sales/u_fpedven.h"

struct entradas_pedido {
    int id_pedven = 0;        // 0: a new order
    int id_clifor = 1;
    int tp_frete = 0;         // 0 delivery, 1 pick-up
    int op_status = 1;
    int op_status_atend = 1;
    int id_tabpreco = 0;      // the window replaces it with the customer class's table
};

// Sets the pv_* inputs, clears what an earlier window left in pv_alterou,
// pv_fechou and pv_desatualizado, and loads the order into `j`.
void carrega_pedido(TfPedVen& j, const entradas_pedido& e = {});
