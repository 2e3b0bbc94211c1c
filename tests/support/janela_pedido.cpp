/*
 * Copies the inputs into the pv_ values the window reads and resets its flags before loading the
 * order.
 */
#include "support/janela_pedido.h"

void carrega_pedido(TfPedVen& j, const entradas_pedido& e) {
    pv_id_pedven = e.id_pedven;
    pv_id_clifor = e.id_clifor;
    pv_tp_frete = e.tp_frete;
    pv_op_status = e.op_status;
    pv_op_status_atend = e.op_status_atend;
    pv_id_tabpreco = e.id_tabpreco;
    pv_alterou = false;
    pv_fechou = false;
    pv_desatualizado = false;
    j.load_dados_pedven();
}
