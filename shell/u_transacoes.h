#pragma once
// The parameters every database transaction of the program starts with.
#include <QString>

// How long a statement waits for a row that another station's transaction
// holds before it fails (seconds).
inline constexpr int SEGUNDOS_ESPERA_BLOQUEIO = 5;

// Shown ahead of the database's own text when a row was held or changed by
// another station.
inline constexpr const char* MSG_REGISTRO_EM_USO =
    "Registro em uso por outra estação; tente novamente em instantes.";

// Whether a database message tells of a row held or changed by another
// transaction (a lock wait that timed out, an update conflict, a deadlock).
bool eh_conflito_bloqueio(const QString& texto_banco);
// Only the update conflict: the other transaction is over (committed), so
// the statement may run again at once; a lock time-out is not.
bool eh_conflito_atualizacao(const QString& texto_banco);
