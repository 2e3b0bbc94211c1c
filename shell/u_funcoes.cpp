/*
 * Free routines, most of them pure; only the connectivity probe touches state, the globals web_ok
 * and checando_web. The document checks strip punctuation, refuse repeated digits and wrong
 * lengths, then recompute both check digits. Money is handled as whole cents: escala_arredondada
 * turns a floating amount into a scaled integer through its 18-digit decimal text, and the display
 * and web writers only split that integer into digits. Readers return an empty optional or an
 * invalid date instead of throwing.
 */
#include "shell/u_funcoes.h"

#include "platform/u_sonda.h"
#include "shell/u_dm.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <limits>

// arredonda relies on the x87 extended format: the product x * 10^n must
// keep a 64-bit mantissa so that ties fall where the amounts expect them.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended type");

bool verifica_conexao_web() {
    const int espera = dm->tmr_chkweb.interval();
    // web_ok reads false for the whole probe, and checando_web is true only while it runs.
    web_ok = false;
    checando_web = true;
    // The service's own host; a port written in the address (a test or demo
    // service) is honoured, otherwise the HTTPS port.
    const QUrl url(url_ws());
    // QUrl::port returns 443 only when the address names no port.
    const bool ok = sonda_alcanca(url.host().toStdString(), url.port(443), espera);
    checando_web = false;
    web_ok = ok;
    return web_ok;
}

QString limpa_telefone(const QString& telefone) {
    QString s = telefone;
    s.remove(u'(');
    s.remove(u')');
    s.remove(u'-');
    s.remove(u' ');
    return s;
}

bool valida_email(const QString& texto) {
    // Only blanks and control characters are cut, as a plain Trim does.
    qsizetype ini = 0;
    qsizetype fim = texto.size();
    while (ini < fim && texto.at(ini).unicode() <= 32) ++ini;
    while (fim > ini && texto.at(fim - 1).unicode() <= 32) --fim;
    const QString s = texto.mid(ini, fim - ini);

    const qsizetype arroba = s.indexOf(u'@');
    if (arroba <= 0) return false;
    const QString resto = s.mid(arroba + 1);
    if (resto.isEmpty()) return false;
    const qsizetype ponto = resto.indexOf(u'.');
    // Counted from 0: the "." may be neither the first nor the second
    // character after the "@".
    return ponto >= 2;
}

int bool_para_int(bool valor) { return valor ? 1 : 0; }

bool int_para_bool(int valor) { return valor != 0; }

namespace {

// ASCII 0 to 9 only; other Unicode digits are refused.
bool digito_ascii(QChar c) { return c >= u'0' && c <= u'9'; }

// Ten equal digits and the like are well-formed but no one's number.
bool digitos_iguais(const QString& s, qsizetype tamanho) {
    // The size test comes first, so at(0) is never reached on an empty text; a wrong length
    // returns false here and is refused by the caller's own length check.
    if (s.size() != tamanho || !digito_ascii(s.at(0))) return false;
    for (QChar c : s)
        if (c != s.at(0)) return false;
    return true;
}

bool so_digitos(const QString& s) {
    for (QChar c : s)
        if (!digito_ascii(c)) return false;
    return true;
}

// Positions count from 1; the callers' length checks keep every position inside the text.
int valor_digito(const QString& s, qsizetype pos1) { return s.at(pos1 - 1).unicode() - u'0'; }

}  // namespace

bool valida_cnpj(const QString& texto) {
    QString s = texto;
    s.remove(u'.');
    s.remove(u'/');
    s.remove(u'-');
    if (digitos_iguais(s, 14)) return false;
    if (s.size() != 14) return false;
    if (!so_digitos(s)) return false;

    // Weights run 2..9 from the right and start again at 2.
    auto digito = [&](int ultimo) {
        int soma = 0;
        int peso = 2;
        for (int i = ultimo; i >= 1; --i) {
            soma += valor_digito(s, i) * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int r = soma % 11;
        return r < 2 ? 0 : 11 - r;
    };
    // The first check digit comes from the first 12 digits; the second also weighs the first check
    // digit.
    return digito(12) == valor_digito(s, 13) && digito(13) == valor_digito(s, 14);
}

bool valida_cpf(const QString& texto) {
    QString s = texto;
    s.remove(u'.');
    s.remove(u'-');
    s.remove(u' ');
    if (digitos_iguais(s, 11)) return false;
    if (s.size() != 11) return false;
    if (!so_digitos(s)) return false;

    auto digito = [&](int ultimo) {
        int soma = 0;
        // Weights fall from ultimo+1 to 2: for ultimo 9, the first digit weighs 10 and the ninth
        // weighs 2.
        for (int i = 1; i <= ultimo; ++i) soma += valor_digito(s, i) * (ultimo + 2 - i);
        // Remainders 0 and 1 give 11 and 10, both written as 0; remainder 4 gives 7.
        const int d = 11 - soma % 11;
        return d >= 10 ? 0 : d;
    };
    return digito(9) == valor_digito(s, 10) && digito(10) == valor_digito(s, 11);
}

QVariant iif_variant(bool condicao, const QVariant& se_verdadeiro, const QVariant& se_falso) {
    return condicao ? se_verdadeiro : se_falso;
}

long double arredonda(int n, long double x) {
    // A negative n rounds to tens, hundreds and so on: n = -1 makes f = 0.1.
    const long double f = std::pow(10.0L, static_cast<long double>(n));
    const long double y = x * f;
    // Ties to even, written out so that it does not hang on the current
    // floating-point rounding mode.
    long double r = std::round(y);
    // std::round takes ties away from zero, so an odd result on an exact half steps one back
    // towards zero: -12.5 rounds to -13, then becomes -12.
    if (std::fabs(y - std::trunc(y)) == 0.5L && std::fmod(r, 2.0L) != 0.0L)
        r -= std::copysign(1.0L, y);
    return static_cast<long double>(static_cast<int64_t>(r)) / f;
}

// ---- Brazilian number and date texts ---------------------------------------

namespace {

// |valor| * 10^casas rounded half away from zero. The value is first reduced
// to 18 significant digits, so that binary noise far below the cent (0.1 as
// 0.1000000000000000055...) never decides a rounding.
int64_t escala_arredondada(long double valor, int casas) {
    // Infinite, NaN and zero amounts all scale to 0.
    if (!std::isfinite(valor) || valor == 0.0L) return 0;
    char buf[64];
    // Precision 17 in scientific form gives 18 significant digits, so the mantissa below stays
    // under 10^18 and fits int64_t.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(valor),
                                   std::chars_format::scientific, 17);
    *res.ptr = '\0';
    // "d.ddddddddddddddddde+XX"
    int64_t mantissa = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + (*p - '0');
    const int expoente = *p == 'e' ? std::atoi(p + 1) : 0;

    // The value is mantissa × 10^(expoente − 17), scaled by 10^casas. Example: 0.125 at 2 places
    // gives mantissa 125000000000000000, k = -16, quotient 12, remainder 5×10^15, and rounds up to
    // 13.
    const int k = expoente - 17 + casas;
    __int128 r;
    if (k >= 0) {
        r = mantissa;
        // Multiplying stops once r passes the int64_t maximum, so the 128-bit value cannot
        // overflow before the clamp below.
        for (int i = 0; i < k && r <= std::numeric_limits<int64_t>::max(); ++i) r *= 10;
    } else if (k < -18) {
        r = 0;
    } else {
        int64_t div = 1;
        for (int i = 0; i < -k; ++i) div *= 10;
        r = mantissa / div;
        // Half away from zero on the magnitude; the sign is applied at the end.
        if ((mantissa % div) * 2 >= div) ++r;
    }
    if (r > std::numeric_limits<int64_t>::max()) r = std::numeric_limits<int64_t>::max();
    const int64_t v = static_cast<int64_t>(r);
    return valor < 0 ? -v : v;
}

// Magnitude of a whole number with a full stop between thousands.
QString agrupa_milhares(uint64_t valor) {
    const QString digitos = QString::number(valor);
    QString s;
    s.reserve(digitos.size() + digitos.size() / 3);
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // A full stop goes before each digit that leaves a multiple of three after it: 1234567
        // becomes "1.234.567".
        if (i > 0 && (digitos.size() - i) % 3 == 0) s += u'.';
        s += digitos.at(i);
    }
    return s;
}

uint64_t magnitude(int64_t v) {
    // Negated in unsigned arithmetic, so INT64_MIN gives 9223372036854775808 without signed
    // overflow.
    return v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

QString dois_digitos(uint64_t v) { return QString::number(v).rightJustified(2, u'0'); }

}  // namespace

QString formata_centavos(int64_t centavos) {
    const uint64_t m = magnitude(centavos);
    const QString s = agrupa_milhares(m / 100) + u',' + dois_digitos(m % 100);
    // The sign goes on the whole text: -123456 becomes "-1.234,56", and -5 becomes "-0,05".
    return centavos < 0 ? u'-' + s : s;
}

QString formata_valor(long double valor) { return formata_centavos(centavos_de_valor(valor)); }

QString formata_moeda_centavos(int64_t centavos) {
    return QStringLiteral("R$ ") + formata_centavos(centavos);
}

QString formata_moeda(long double valor) { return QStringLiteral("R$ ") + formata_valor(valor); }

QString formata_inteiro(int64_t valor) {
    const QString s = agrupa_milhares(magnitude(valor));
    return valor < 0 ? u'-' + s : s;
}

int64_t centavos_de_valor(long double valor) { return escala_arredondada(valor, 2); }

std::optional<int64_t> le_centavos(const QString& texto) {
    QString s = texto.trimmed();
    // Full stops are dropped wherever they stand, not only between thousands.
    s.remove(u'.');
    bool negativo = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negativo = s.at(0) == u'-';
        s.remove(0, 1);
    }
    const qsizetype virgula = s.indexOf(u',');
    const QString inteiros = virgula < 0 ? s : s.left(virgula);
    const QString decimais = virgula < 0 ? QString() : s.mid(virgula + 1);
    // A lone sign or a lone "," is refused; "12," and ",5" pass, because so_digitos accepts an
    // empty text.
    if (inteiros.isEmpty() && decimais.isEmpty()) return std::nullopt;
    if (!so_digitos(inteiros) || !so_digitos(decimais)) return std::nullopt;

    int64_t reais = 0;
    for (QChar c : inteiros) {
        // This bound keeps reais × 100, plus 99 cents and one for rounding, within int64_t.
        if (reais > (std::numeric_limits<int64_t>::max() / 100 - 9) / 10) return std::nullopt;
        reais = reais * 10 + (c.unicode() - u'0');
    }
    int64_t centavos = reais * 100;
    if (decimais.size() >= 1) centavos += (decimais.at(0).unicode() - u'0') * 10;
    if (decimais.size() >= 2) centavos += decimais.at(1).unicode() - u'0';
    // Only the third decimal counts: "1,235" gives 124 and "0,1249" gives 12. Negation comes
    // afterwards, so ties go away from zero.
    if (decimais.size() >= 3 && decimais.at(2) >= u'5') ++centavos;
    return negativo ? -centavos : centavos;
}

std::optional<double> le_decimal(const QString& texto) {
    // Takes "12", "12,", "12,5" and ",5", each with an optional sign; full stops and a bare ","
    // are refused.
    static const QRegularExpression forma(QStringLiteral("^[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)$"));
    QString s = texto.trimmed();
    if (!forma.match(s).hasMatch()) return std::nullopt;
    s.replace(u',', u'.');
    bool ok = false;
    // The C locale reads the "." independently of the machine's locale.
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> le_valor(const QString& texto) {
    QString s = texto;
    s.remove(u'.');
    return le_decimal(s);
}

QString formata_data(const QDate& data) {
    return data.isValid() ? data.toString(u"dd/MM/yyyy") : QString();
}

QString formata_data_hora(const QDateTime& data_hora) {
    return data_hora.isValid() ? data_hora.toString(u"dd/MM/yyyy hh:mm:ss") : QString();
}

namespace {

int campo(const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); }

QDateTime monta_data_hora(const QDate& d, int h, int mi, int s) {
    const QTime t(h, mi, s);
    // Out-of-range fields such as 25:00:00 or 31/02 give an invalid QDateTime.
    if (!d.isValid() || !t.isValid()) return QDateTime();
    return QDateTime(d, t);
}

}  // namespace

QDate le_data(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})$"));
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return QDate();
    // Captures are day, month, year; an impossible date gives an invalid QDate.
    return QDate(campo(m, 3), campo(m, 2), campo(m, 1));
}

QDateTime le_data_hora(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral(
        "^([0-9]{2})/([0-9]{2})/([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return QDateTime();
    return monta_data_hora(QDate(campo(m, 3), campo(m, 2), campo(m, 1)), campo(m, 4),
                           campo(m, 5), campo(m, 6));
}

QString formata_data_web(const QDate& data) {
    return data.isValid() ? data.toString(u"yyyy-MM-dd") : QString();
}

QString formata_data_hora_web(const QDateTime& data_hora) {
    return data_hora.isValid() ? data_hora.toString(u"yyyy-MM-dd hh:mm:ss") : QString();
}

QDate le_data_web(const QString& texto) {
    static const QRegularExpression forma(
        QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return QDate();
    return QDate(campo(m, 1), campo(m, 2), campo(m, 3));
}

QDateTime le_data_hora_web(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral(
        "^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"
        "(?: ([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const auto m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return QDateTime();
    // Missing time groups capture empty text, which toInt reads as 0, giving midnight or zero
    // seconds.
    return monta_data_hora(QDate(campo(m, 1), campo(m, 2), campo(m, 3)), campo(m, 4),
                           campo(m, 5), campo(m, 6));
}

QString decimal_web_centavos(int64_t centavos) {
    const uint64_t m = magnitude(centavos);
    const QString s = QString::number(m / 100) + u'.' + dois_digitos(m % 100);
    return centavos < 0 ? u'-' + s : s;
}

QString decimal_web(long double valor, int casas) {
    // Any casas at or below zero rounds to whole units.
    if (casas <= 0) return QString::number(escala_arredondada(valor, 0));
    const int64_t escalado = escala_arredondada(valor, casas);
    uint64_t div = 1;
    for (int i = 0; i < casas; ++i) div *= 10;
    const uint64_t m = magnitude(escalado);
    const QString s = QString::number(m / div) + u'.' +
                      QString::number(m % div).rightJustified(casas, u'0');
    return escalado < 0 ? u'-' + s : s;
}

QString minusculas_ascii(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return r;
}
