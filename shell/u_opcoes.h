#pragma once
// The rows of the unit's and the users' options (PARAMETRO_UNI,
// PARAMETRO_USR) as every reader and writer of them takes them.
//
// The web service gives a replacing row a new id and a removal never reaches
// the station, so an older station may hold two rows of one option: every
// reader takes the row of the highest id, the one the web service added
// last. A writer that stores an option under an id removes the other rows
// of that option in the same unit of work, so that one row is left.
#include <QString>

// The value of a user's option as a scalar subselect: `chave` and `usuario`
// are SQL expressions (a parameter such as ":OPPUS", or a literal the
// program wrote).
QString sql_opcao_usuario(const QString& chave, const QString& usuario);
// The value of a unit's option (or `expressao` over its row PU) as a
// scalar subselect; `chave` a literal the program wrote.
QString sql_opcao_unidade(const char* chave, const QString& expressao = QStringLiteral("PU.DS_PARAMETRO_UNI"));

// The removal of the other rows of the option just stored under :IDPU.
inline constexpr const char* SQL_APAGA_OUTRAS_OPCOES_USUARIO =
    "DELETE FROM PARAMETRO_USR WHERE ((ID_USUARIO_UNIDADE = :IDUU) AND (OP_PARAMETRO_USR = :OPPAR) AND "
    "(ID_PARAMETRO_USR <> :IDPU));";
inline constexpr const char* SQL_APAGA_OUTRAS_OPCOES_UNIDADE =
    "DELETE FROM PARAMETRO_UNI WHERE ((OP_PARAMETRO_UNI = :OPPAR) AND (ID_PARAMETRO_UNI <> :IDPU));";

// The clerk's money-entry option ("op_ValAuto") from its stored text, the
// same in every reader: a whole number as it is; anything else (an empty
// text, a word, a decimal) as no row at all, 2.
int modo_valor_digitado(const QString& texto);
inline constexpr int MODO_VALOR_DIGITADO_PADRAO = 2;
