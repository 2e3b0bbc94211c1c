#pragma once
// Sums of an order's item amounts that no stored amounts can overflow.
//
// The engine adds an exact numeric column in 64 bits, and an order whose
// items add up past it (an older version took any amount typed as free
// text) would fail the whole statement: the boards, the grid page or the
// comanda. Each amount is split into its whole millions of reais and the
// rest; both parts add up exactly in 64 bits, and the program puts them
// together.
#include <QString>
#include <cstdint>

// The two parts of the sum of `coluna` as SQL expressions.
QString sql_soma_milhoes(const QString& coluna);
QString sql_soma_resto(const QString& coluna);

// The sum in cents from its two parts as read: the millions a whole number,
// the rest in cents. Exact up to 2^64 cents.
long double soma_centavos(double milhoes, int64_t resto_centavos);

// A sum in cents as "#,##0.00" (formata_centavos for sums past 64 bits);
// without the thousands separator when `milhares` is false.
QString formata_soma_centavos(long double centavos, bool milhares = true);
