// Document checks, conversions, rounding, the Brazilian number and date
// texts, and the device identifier.
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/u_dispositivo.h"
#include "shell/u_funcoes.h"

namespace {

// One row of a yes/no table: the input text and whether the check under test should accept it. The
// CPF, CNPJ and e-mail tests all use this row type.
struct CasoTexto {
    const char* texto;
    bool esperado;
};

// ---- CPF, CNPJ, e-mail -------------------------------------------------------

TEST(FuncoesDocumentos, Cpf) {
    // Each row goes through QString::fromUtf8, and its text is streamed into the failure message,
    // so a failing row names itself.
    const CasoTexto casos[] = {
        {"111.444.777-35", true},
        {"11144477735", true},
        {"111 444 777 35", true},    // blanks are separators for a CPF
        {"111.444.777-36", false},   // wrong second check digit
        {"111.444.777-45", false},   // wrong first check digit
        {"1114447773", false},       // ten digits
        {"111444777350", false},     // twelve digits
        {"111.444.777/35", false},   // "/" is not a CPF separator
        {"111.444.777-3a", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(valida_cpf(QString::fromUtf8(c.texto)), c.esperado) << c.texto;

    // Eleven equal digits pass the check-digit arithmetic and must still fail.
    for (char d = '0'; d <= '9'; ++d) {
        // QString(11, QChar(d)) repeats digit d eleven times, for example "00000000000" for d =
        // '0'.
        const QString s = QString(11, QChar(d));
        EXPECT_FALSE(valida_cpf(s)) << s.toStdString();
        // The same digits are rebuilt in the xxx.xxx.xxx-xx mask. This checks that the equal-digit
        // rule still applies after the separators are accepted, not only on the bare eleven
        // digits.
        const QString com_mascara = s.left(3) + '.' + s.mid(3, 3) + '.' + s.mid(6, 3) + '-' + s.mid(9);
        EXPECT_FALSE(valida_cpf(com_mascara)) << com_mascara.toStdString();
    }
}

// Blanks separate a CPF but make a CNPJ invalid, so the two checks accept different sets of
// separators.
TEST(FuncoesDocumentos, Cnpj) {
    const CasoTexto casos[] = {
        {"11.222.333/0001-81", true},
        {"11222333000181", true},
        {"11.222.333/0001-82", false},
        {"11.222.333/0001-91", false},
        {"11 222 333 0001 81", false},   // blanks are not CNPJ separators
        {"00.000.000/0000-00", false},
        {"1122233300018", false},        // thirteen digits
        {"11.222.333/0001-8x", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(valida_cnpj(QString::fromUtf8(c.texto)), c.esperado) << c.texto;

    // Fourteen equal digits, the CNPJ length, are each expected to fail. Unlike the CPF loop, no
    // masked form is tried here.
    for (char d = '0'; d <= '9'; ++d) EXPECT_FALSE(valida_cnpj(QString(14, QChar(d)))) << d;
}

TEST(FuncoesDocumentos, Email) {
    const CasoTexto casos[] = {
        {"a@bc.d", true},      // "." is the third character after "@"
        {"a@b.cd", false},     // "." is the second character after "@"
        {"a@.bc", false},
        {"a@bcd", false},      // no "." after "@"
        {"a@bc.", true},       // "." third and last after "@"
        {"@bc.d", false},
        {"a@", false},
        {"abc", false},
        {"", false},
        {" \t a@bc.d \r\n", true},
        {"a@@c.d", true},      // the second "@" is an ordinary character
        {"A@BC.D", true},
        {"Joao.Silva@mail.com.br", true},
    };
    for (const auto& c : casos) EXPECT_EQ(valida_email(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
}

TEST(FuncoesConversoes, TelefoneBooleanosIif) {
    // Parentheses, blanks and hyphens are dropped, while digits, "+" and letters stay: "+55
    // (11)-3x" becomes "+55113x".
    EXPECT_EQ(limpa_telefone("(11) 98765-4321"), "11987654321");
    EXPECT_EQ(limpa_telefone("+55 (11)-3x"), "+55113x");
    EXPECT_EQ(limpa_telefone(""), "");

    EXPECT_EQ(bool_para_int(true), 1);
    EXPECT_EQ(bool_para_int(false), 0);
    // Any nonzero value counts as true, negatives included.
    EXPECT_TRUE(int_para_bool(2));
    EXPECT_TRUE(int_para_bool(-1));
    EXPECT_FALSE(int_para_bool(0));

    // The second argument is chosen when the condition is true and the third when it is false. The
    // result is a QVariant and is read back with toString.
    EXPECT_EQ(iif_variant(true, "registro", "registros").toString(), "registro");
    EXPECT_EQ(iif_variant(false, "registro", "registros").toString(), "registros");
}

// ---- arredonda ---------------------------------------------------------------

TEST(FuncoesConversoes, MinusculasSoDeAaZ) {
    // Accented capitals and every other character stay as typed: the web
    // service and the database lower them by their own rules.
    EXPECT_EQ(minusculas_ascii(QString::fromUtf8("Caixa@Demo.COM.br")), "caixa@demo.com.br");
    // Only A to Z are lowered, so "ÁGUA" becomes "Água". "[" and "`", which sit next to the ASCII
    // letters, are left alone.
    EXPECT_EQ(minusculas_ascii(QString::fromUtf8("ÁGUA Ção ÿ 09_@[`")), QString::fromUtf8("Água Ção ÿ 09_@[`"));
    // An empty input gives an empty result.
    EXPECT_EQ(minusculas_ascii(QString()), QString());
}

// Exact ties go to the even digit: 0.125 gives 0.12, 0.375 gives 0.38, 2.5 gives 2 and 3.5 gives
// 4. Negative values mirror the positive ones.
TEST(FuncoesArredonda, EmpatesParaOParEPrecisaoEstendida) {
    struct Caso {
        int casas;
        double x;  // amounts reach the routine as doubles
        // Each result is compared with EXPECT_EQ against a long double literal, so it must equal
        // the nearest long double to, say, 0.12, not just print the same.
        long double esperado;
    };
    const Caso casos[] = {
        {2, 0.125, 0.12L},   // exact tie: to the even cent
        {2, 0.375, 0.38L},
        {2, 0.015, 0.01L},   // the double lies just below the half
        {2, 1.005, 1.00L},
        {2, -0.125, -0.12L},
        {2, -0.375, -0.38L},
        {2, -1.005, -1.00L},
        {2, 10.0 / 3.0, 3.33L},
        {2, 2.0 / 3.0, 0.67L},
        {2, 87.5, 87.5L},
        {0, 2.5, 2.0L},
        {0, 3.5, 4.0L},
        {0, -2.5, -2.0L},
        {1, 0.25, 0.2L},
    };
    for (const auto& c : casos)
        EXPECT_EQ(arredonda(c.casas, c.x), c.esperado) << c.casas << " " << c.x;
}

// ---- Brazilian texts under any machine locale ---------------------------------

// Every case runs under the C locale and under the Brazilian one, with the
// Qt default locale following, so no host setting leaks into the texts.
class FuncoesFormatosLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // setlocale returns a pointer to storage that the next call may overwrite. Copying it into
        // a std::string keeps the previous name for TearDown.
        anterior_ = std::setlocale(LC_ALL, nullptr);
        localidade_anterior_ = QLocale();
        // A locale that is not installed on the host makes the test skip rather than fail.
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale not installed: " << GetParam();
        // "C" maps to QLocale::c(), and the other parameter maps to Brazilian Portuguese. This
        // keeps Qt's default in step with the C locale for each run.
        QLocale::setDefault(std::string(GetParam()) == "C" ? QLocale::c()
                                                            : QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override {
        // Both locales are restored, so later tests do not inherit the parameter's locale.
        std::setlocale(LC_ALL, anterior_.c_str());
        QLocale::setDefault(localidade_anterior_);
    }
    std::string anterior_;
    QLocale localidade_anterior_;
};

// Every row is checked both ways: integer cents are formatted with "." every three digits and ","
// before two decimals, and the text parses back to the same cents. 123456 gives "1.234,56".
TEST_P(FuncoesFormatosLocale, DinheiroDeCentavos) {
    const struct {
        int64_t centavos;
        const char* texto;
    } casos[] = {
        {0, "0,00"},
        {5, "0,05"},
        {100, "1,00"},
        {99999, "999,99"},
        {123456, "1.234,56"},
        {100000000, "1.000.000,00"},
        {999999999, "9.999.999,99"},
        {123456789012, "1.234.567.890,12"},
        {-5, "-0,05"},
        {-123456, "-1.234,56"},
        {-100000000, "-1.000.000,00"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(formata_centavos(c.centavos), c.texto);
        EXPECT_EQ(le_centavos(c.texto), c.centavos) << c.texto;
    }
    EXPECT_EQ(formata_moeda_centavos(1250), "R$ 12,50");
    // The currency prefix comes before the sign: -1230 gives "R$ -12,30".
    EXPECT_EQ(formata_moeda_centavos(-1230), "R$ -12,30");
    EXPECT_EQ(formata_inteiro(0), "0");
    EXPECT_EQ(formata_inteiro(999), "999");
    EXPECT_EQ(formata_inteiro(1234567), "1.234.567");
    EXPECT_EQ(formata_inteiro(-1000), "-1.000");
}

TEST_P(FuncoesFormatosLocale, DinheiroDeValor) {
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0.0, "0,00"},
        {1234.5, "1.234,50"},
        {0.125, "0,13"},           // half away from zero, unlike arredonda
        {1.005, "1,00"},           // the double is below the half
        {0.1 + 0.2, "0,30"},
        {-1234.567, "-1.234,57"},
        {1e6, "1.000.000,00"},
        {12345678.9, "12.345.678,90"},
        {-0.001, "0,00"},
        {100.0 - 87.5, "12,50"},
    };
    for (const auto& c : casos) EXPECT_EQ(formata_valor(c.valor), c.texto) << c.valor;
    // The arredonda result feeds straight into formatting, and the repeating third decimal of
    // 3.333... is gone.
    EXPECT_EQ(formata_valor(arredonda(2, 10.0L / 3.0L)), "3,33");
    EXPECT_EQ(formata_moeda(42.5), "R$ 42,50");
    // Cents come out as a signed integer, so -12.345 gives -1235.
    EXPECT_EQ(centavos_de_valor(-12.345), -1235);
}

// An optional sign, digits and a single "," are accepted. Any "." is treated as a thousands
// separator, so "12.50" is 1250 reais, which is 125000 cents. Blanks inside the number, a currency
// prefix, a second comma, a bare sign or comma, and a twenty-digit amount all give nullopt.
TEST_P(FuncoesFormatosLocale, LeituraDeDinheiro) {
    const struct {
        const char* texto;
        std::optional<int64_t> centavos;
    } casos[] = {
        {"12,5", 1250},
        {"12", 1200},
        {"12,", 1200},
        {",5", 50},
        {" 0,01 ", 1},
        {"+5", 500},
        {"1,005", 101},        // third decimal rounds half away from zero
        {"1,004", 100},
        {"-1,005", -101},
        {"12.50", 125000},     // full stops are thousands, whatever they look like
        {"", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"abc", std::nullopt},
        {"12,3,4", std::nullopt},
        {"1 234,00", std::nullopt},
        {"R$ 12,50", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(le_centavos(c.texto), c.centavos) << c.texto;

    // le_decimal takes only the comma as the decimal mark and rejects any "." at all. le_valor
    // accepts thousands stops and surrounding blanks.
    EXPECT_EQ(le_decimal("12,5"), 12.5);
    EXPECT_EQ(le_decimal("-0,25"), -0.25);
    EXPECT_EQ(le_decimal("7"), 7.0);
    EXPECT_EQ(le_decimal("1.234,5"), std::nullopt);  // no thousands separator here
    EXPECT_EQ(le_decimal("12.5"), std::nullopt);
    EXPECT_EQ(le_decimal(""), std::nullopt);
    EXPECT_EQ(le_valor("1.234,5"), 1234.5);
    EXPECT_EQ(le_valor(" 87,50 "), 87.5);
}

TEST_P(FuncoesFormatosLocale, Datas) {
    const QDate d(2024, 12, 31);
    const QDateTime dh(QDate(2024, 1, 5), QTime(8, 5, 3));
    // Brazilian texts use two-digit fields, dd/MM/yyyy and HH:mm:ss. "1/2/2024", an ISO date, 31
    // February and hour 25 all give an invalid result. An invalid QDate formats as an empty
    // string.
    EXPECT_EQ(formata_data(d), "31/12/2024");
    EXPECT_EQ(formata_data_hora(dh), "05/01/2024 08:05:03");
    EXPECT_EQ(le_data("31/12/2024"), d);
    EXPECT_EQ(le_data_hora("05/01/2024 08:05:03"), dh);
    EXPECT_FALSE(le_data("31/02/2024").isValid());
    EXPECT_FALSE(le_data("1/2/2024").isValid());
    EXPECT_FALSE(le_data("2024-12-31").isValid());
    EXPECT_FALSE(le_data_hora("05/01/2024 25:00:00").isValid());
    EXPECT_EQ(formata_data(QDate()), "");

    // Web texts are yyyy-MM-dd. Reading also accepts single-digit month and day. The date-time
    // reader accepts a bare date, read as midnight, or a time without seconds, but it rejects
    // fractional seconds.
    EXPECT_EQ(formata_data_web(d), "2024-12-31");
    EXPECT_EQ(formata_data_hora_web(dh), "2024-01-05 08:05:03");
    EXPECT_EQ(le_data_web("2024-12-31"), d);
    EXPECT_EQ(le_data_web("2024-1-5"), QDate(2024, 1, 5));
    EXPECT_EQ(le_data_hora_web("2024-01-05 08:05:03"), dh);
    EXPECT_EQ(le_data_hora_web("2024-01-05"), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(le_data_hora_web("2024-01-05 08:05"), QDateTime(QDate(2024, 1, 5), QTime(8, 5)));
    EXPECT_FALSE(le_data_web("31/12/2024").isValid());
    EXPECT_FALSE(le_data_web("2024-13-01").isValid());
    EXPECT_FALSE(le_data_hora_web("2024-01-05 08:05:03.123").isValid());
}

TEST_P(FuncoesFormatosLocale, DecimaisDeRequisicao) {
    // Request decimals always use "." with no grouping in either locale, and two places by
    // default.
    EXPECT_EQ(decimal_web_centavos(123456), "1234.56");
    EXPECT_EQ(decimal_web_centavos(-5), "-0.05");
    EXPECT_EQ(decimal_web_centavos(0), "0.00");
    EXPECT_EQ(decimal_web(12.5), "12.50");
    EXPECT_EQ(decimal_web(0.125), "0.13");
    EXPECT_EQ(decimal_web(1234567.891, 2), "1234567.89");
    EXPECT_EQ(decimal_web(3.14159, 3), "3.142");
    // With zero places, -2.5 gives "-3", so ties here go away from zero.
    EXPECT_EQ(decimal_web(-2.5, 0), "-3");
    EXPECT_EQ(decimal_web(7, 0), "7");
}

INSTANTIATE_TEST_SUITE_P(Locales, FuncoesFormatosLocale, ::testing::Values("C", "pt_BR.UTF-8"),
                         [](const auto& info) {
                             // Test parameter names may contain only letters, digits and
                             // underscores, so "pt_BR.UTF-8" becomes "pt_BR".
                             return std::string(info.param) == "C" ? std::string("C")
                                                                   : std::string("pt_BR");
                         });

// ---- device identifier ---------------------------------------------------------

TEST(FuncoesDispositivo, DerivadoDoSerialDaMaquina) {
    // Each case writes its content into a file in a throwaway directory and passes that path to
    // id_dispositivo. The result is either nine digits grouped 3.3.3 or "*err*". Content that is
    // too short, holds non-hex characters or is empty gives "*err*", and so does a missing file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A failed open is only an EXPECT, so the case still runs. The QFile closes when it leaves
    // scope, so the content is flushed before id_dispositivo reads the path.
    auto arquivo = [&](const char* nome, const QByteArray& conteudo) {
        const QString caminho = dir.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    };
    const struct {
        const char* nome;
        QByteArray conteudo;
        const char* esperado;
    } casos[] = {
        {"normal", "3d1219c7c4c5404aaa1f6d2a48adfda4\n", "349.402.652"},
        {"maximo", "ffffffff00000000000000000000000\n", "526.429.799"},
        {"curto", "00000001c4c5404aaa1f6d2a48adfda4\n", "100.000.000"},  // padded with zeros
        {"medio", "0000ffff", "556.003.500"},
        {"pequeno", "abc\n", "*err*"},
        {"invalido", "zz1219c7c4c5404aaa1f6d2a48adfda4\n", "*err*"},
        {"vazio", "", "*err*"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(id_dispositivo(arquivo(c.nome, c.conteudo)), c.esperado) << c.nome;
    EXPECT_EQ(id_dispositivo(dir.filePath("nao_existe")), "*err*");

    // This machine: either the identifier's shape or the error text, and
    // the same every time.
    const QString id = id_dispositivo();
    EXPECT_TRUE(id == "*err*" ||
                QRegularExpression("^[0-9]{3}\\.[0-9]{3}\\.[0-9]{3}$").match(id).hasMatch())
        << id.toStdString();
    // A second call must give the same text as the first.
    EXPECT_EQ(id_dispositivo(), id);
}

}  // namespace
