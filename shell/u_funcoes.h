#pragma once
// Plain routines shared by every window and the synchronisation engine:
// document and address checks, small conversions, money rounding, the
// connectivity probe, and the one place where numbers and dates are written
// and read in the Brazilian form, whatever the machine's locale says.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// Probes the web service's host (as the data module's timer says, for
// `dm->tmr_chkweb.interval()` milliseconds, blocking the caller) and leaves
// the answer in `web_ok`.
bool verifica_conexao_web();

// Removes every "(", ")", "-" and " "; everything else stays.
QString limpa_telefone(const QString& telefone);
// Lower case of the letters A to Z only: e-mails go to the web service that
// way, and the customer search leaves accented capitals to the database.
QString minusculas_ascii(const QString& s);
// Shape test only: something before the first "@", and after it a "." that
// is neither its first nor its second character.
bool valida_email(const QString& texto);
int bool_para_int(bool valor);
bool int_para_bool(int valor);
bool valida_cnpj(const QString& texto);
bool valida_cpf(const QString& texto);
QVariant iif_variant(bool condicao, const QVariant& se_verdadeiro, const QVariant& se_falso);
// x rounded to n decimal places in extended precision, ties to the even
// neighbour (0.125 -> 0.12, 0.375 -> 0.38).
long double arredonda(int n, long double x);

// ---- Brazilian number and date texts ---------------------------------------

// "#,##0.00": full stops between thousands, comma before the cents.
QString formata_centavos(int64_t centavos);
// A floating-point amount in "#,##0.00", rounded half away from zero at the
// cent after reducing it to 18 significant digits.
QString formata_valor(long double valor);
// "R$ " followed by the amount.
QString formata_moeda_centavos(int64_t centavos);
QString formata_moeda(long double valor);
// "#,##0" for counts.
QString formata_inteiro(int64_t valor);
// The amount in whole cents, rounded as formata_valor rounds.
int64_t centavos_de_valor(long double valor);

// A typed amount: blanks trimmed, full stops dropped, comma before the
// decimals ("1.234,5" -> 123450). More than two decimals are rounded half
// away from zero. Nothing when the text is not a number.
std::optional<int64_t> le_centavos(const QString& texto);
// A number with a decimal comma and no thousands separator ("12,5").
std::optional<double> le_decimal(const QString& texto);
// A money text read as floating point: full stops dropped, then le_decimal.
std::optional<double> le_valor(const QString& texto);

// "dd/mm/yyyy" and "dd/mm/yyyy hh:nn:ss"; reading gives an invalid value
// for any other text.
QString formata_data(const QDate& data);
QString formata_data_hora(const QDateTime& data_hora);
QDate le_data(const QString& texto);
QDateTime le_data_hora(const QString& texto);

// The web service's "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss". Reading also
// takes one-digit months, days and time fields, and a date-time without its
// time (midnight) or without its seconds.
QString formata_data_web(const QDate& data);
QString formata_data_hora_web(const QDateTime& data_hora);
QDate le_data_web(const QString& texto);
QDateTime le_data_hora_web(const QString& texto);

// Decimals in requests: a full stop before the decimals, no thousands
// separator ("1234.50").
QString decimal_web_centavos(int64_t centavos);
QString decimal_web(long double valor, int casas = 2);
