#pragma once
// Sums of an order's item amounts that no stored amounts can overflow.
//
// The engine adds an exact numeric column in 64 bits, and an order whose
// items add up past it (an older version took any amount typed as free
// text) would fail the whole statement: the boards, the grid page or the
// comanda. Each amount is split into its whole millions of reais and the
// rest; both parts add up exactly in 64 bits, and the program puts them
// together. A statement gives the two parts as the columns VLTOTALMILHOES
// and VLTOTALRESTO.
#include <QString>
#include <cstdint>

class TConsulta;

// The two columns as aggregates of `coluna` over the statement's groups.
QString sql_colunas_total(const QString& coluna);
// The two columns as subselects over the final totals of the items of the
// order `id_pedven` (an SQL expression).
QString sql_colunas_total_itens(const QString& id_pedven);

// The sum in cents from its two parts as read: the millions a whole number,
// the rest in cents. Exact up to 2^64 cents.
long double soma_centavos(double milhoes, int64_t resto_centavos);
// The same from the two columns of the query's current row.
long double le_total_centavos(const TConsulta& q);

// A sum in cents as "#,##0.00" (formata_centavos for sums past 64 bits);
// without the thousands separator when `milhares` is false.
QString formata_soma_centavos(long double centavos, bool milhares = true);
