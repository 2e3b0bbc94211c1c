#pragma once
// One refresh step of a run: everything the web service changed within one
// day window is copied into the local tables, one matching upsert per row
// under the web ids, each committed at once. Rows may arrive before the rows
// they name (there are no foreign keys), so nothing here checks references.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <nlohmann/json.hpp>

// Posts the day window to the refresh script and stores every section of
// the answer. Skipped (false, nothing sent) when the error flag is already
// set (executa_passo clears it for each step of a run); otherwise true
// exactly when the flag is still clear at the end.
// The unit's parameter files come by FTP from the server named in the
// settings file, section [FTP], keys Host ("name" or "name:port"), Usuario
// and Senha.
bool refresha_dia_w2l(qint64 id_unidade, const QString& cd_key_unidade, const QString& dt_movimento,
                      const QString& hr_from, const QString& hr_to, int nr_passada);

// ---- value rules of the refresh's rows ---------------------------------------
// Each throws std::runtime_error (with a message for the run log) when the
// value is missing, null or does not convert.

using json_refresh = nlohmann::ordered_json;

// A JSON integer or a text holding one.
qint64 valor_inteiro(const json_refresh& v);
// A text, or a number written as text.
QString valor_texto(const json_refresh& v);
// "yyyy-mm-dd hh:nn:ss" (a date alone is midnight), whatever the locale.
QDateTime valor_data_hora(const json_refresh& v);
// "yyyy-mm-dd".
QDate valor_data(const json_refresh& v);
// "hh:nn:ss" or "hh:nn".
QTime valor_hora(const json_refresh& v);
// A decimal with a comma before the decimals ("12,50"); a full stop is refused.
double valor_decimal(const json_refresh& v);

// The parameter file's name as a plain name inside the download folder;
// empty when the name could reach another folder (separators, "..", a drive).
QString nome_arquivo_seguro(const QString& nome);
