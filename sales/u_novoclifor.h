#pragma once
// Hand-off from the customer search to the registration of a new customer:
// the default class, the empty customer document the registration window
// starts from, and the new customer's id and class for the sale.
#include <QString>

class QWidget;

// ID_CLIFOR of the customer just registered, and the class chosen for it.
// Both keep their previous values when no registration is stored.
extern int nc_id_clifor;
extern int nc_id_clifor_class_tp;

// ID_CLIFOR_CLASS_TP of the active class (OP_STATUS 1) marked as default
// (OP_DEFAULT 1), the highest id when several are, 0 when none is. Opens and
// closes the connection; a database error propagates.
int id_clifor_class_tp_padrao();

// The customer document (json_clifor) of an empty new customer of the given
// class: one JSON object, members in the order the registration window
// expects them, numbers as JSON integers, empty texts as "".
QString json_clifor_novo(int id_clifor_class_tp);

// Whether a new customer can be registered from this station; the search
// dialog shows its new-customer command only when it can.
bool cadastro_clifor_disponivel();

// Registers a new customer through the registration window, opened with
// `dono` as owner at (left, top). True when a customer was registered and
// stored; nc_id_clifor and nc_id_clifor_class_tp then describe it. A
// database error while reading the default class propagates and no window
// opens.
bool cadastra_novo_clifor(QWidget* dono, int left, int top);
