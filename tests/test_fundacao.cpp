// The data module, the local schema's behaviour and the settings file.
#include <QDate>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/u_instancia.h"
#include "shell/u_fmmenu.h"
#include "shell/u_fshowlog.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_partida.h"
#include "shell/u_transacoes.h"
#include "support/ambiente.h"
#include "support/base_teste.h"
#include "support/rede_loopback.h"
#include "support/servidor_firebird.h"

using Schema = BaseTeste;

// The insert never names OP_STATUS, so the 1 read back at the end comes from the schema itself.
// The id comes from the RETURNING row.
TEST_F(Schema, NewOrderGetsActiveStatusAndItsIdBack) {
    dm->conectaire();
    // With RETURNING the insert yields a row, so it is run with Open and read like a one-row query
    // rather than with ExecSQL.
    dm->MySQL2.SQL("INSERT INTO PEDVEN (TP_FRETE, ID_CLIFOR, OP_STATUS_ATEND) VALUES (:TPF, :IDC, 1) RETURNING ID_PEDVEN_L;");
    dm->MySQL2.bind_int("TPF", 0);
    dm->MySQL2.bind_int("IDC", 7);
    dm->MySQL2.Open();
    ASSERT_FALSE(dm->MySQL2.eof());
    const int id = dm->MySQL2.campo_int("ID_PEDVEN_L");
    dm->MySQL2.Close();
    // The connection is closed before valor checks the stored row, and valor itself is not tied to
    // the pair's open statement.
    dm->desconectaire();
    EXPECT_GT(id, 0);
    EXPECT_EQ(valor(QString("SELECT OP_STATUS FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);
}

TEST_F(Schema, AnInsertWithReturningIsCommittedBeforeTheNextStatementOfAnotherPair) {
    // Insert, read the new id, commit the pair, copy the id on another pair:
    // the copy must find the row.
    dm->MySQL2.SQL("INSERT INTO PEDVEN (TP_FRETE) VALUES (0) RETURNING ID_PEDVEN_L;");
    // Open runs the insert and fetches the single RETURNING row in one step.
    dm->MySQL2.Open();
    ASSERT_FALSE(dm->MySQL2.eof());
    const int id = dm->MySQL2.campo_int("ID_PEDVEN_L");
    // Committing here makes the row visible to MySQL4's separate statement below; otherwise the
    // UPDATE could find nothing to change.
    dm->MySQL2.Commit();
    // The field is named in lower case here, so the lookup by name must ignore case. The fetched
    // row must also outlive the commit.
    EXPECT_EQ(dm->MySQL2.campo_int("id_pedven_l"), id) << "the returned row stays readable";
    // One named parameter, ID, appears twice and is bound once; both places take the same value.
    dm->MySQL4.SQL("UPDATE PEDVEN SET ID_PEDVEN_LPK = :ID WHERE ID_PEDVEN_L = :ID;");
    dm->MySQL4.bind_int("ID", id);
    dm->MySQL4.ExecSQL();
    dm->MySQL4.Commit();
    // RETURNING gives exactly one row, so a single Next reaches the end.
    dm->MySQL2.Next();
    EXPECT_TRUE(dm->MySQL2.eof());
    dm->desconectaire();
    EXPECT_EQ(valor(QString("SELECT ID_PEDVEN_LPK FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), id);

    // Inside a transaction the insert still waits for the transaction.
    {
        // The TTransacao object is left without commit, so the insert in this block is undone. The
        // count of 1 below is the row from the first half.
        TTransacao t(dm);
        dm->MySQL2.SQL("INSERT INTO PEDVEN (TP_FRETE) VALUES (1) RETURNING ID_PEDVEN_L;");
        dm->MySQL2.Open();
        // The new id is already larger than the committed one, even though this row is later
        // rolled back.
        EXPECT_GT(dm->MySQL2.campo_int("ID_PEDVEN_L"), id);
    }
    dm->desconectaire();
    EXPECT_EQ(conta("PEDVEN"), 1);
}

// The two rows are inserted with their dates in reverse order. Ordering by id must therefore
// follow insertion: the first row read is the one with OP_SENTIDO 1.
TEST_F(Schema, SyncStepsGetAscendingIdsAndStartPending) {
    sql("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO) VALUES (5, 1, 1, '2026-01-02')");
    sql("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO) VALUES (5, 0, 1, '2026-01-01')");
    dm->conectaire();
    // A raw QSqlQuery on the module's connection shows the stored columns directly. OP_ATIVO and
    // OP_EFETIVADO are never given by the inserts, so their 1 and 0 come from the schema.
    QSqlQuery q(dm->Conn());
    ASSERT_TRUE(q.exec("SELECT ID_SYNC_PATH, OP_ATIVO, OP_EFETIVADO, OP_SENTIDO FROM SYNC_PATH ORDER BY ID_SYNC_PATH"));
    ASSERT_TRUE(q.next());
    const int primeiro = q.value(0).toInt();
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_EQ(q.value(3).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.value(0).toInt(), primeiro);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 0);
    // finish releases the result set before the connection is closed under it.
    q.finish();
    dm->desconectaire();
}

TEST_F(Schema, UpsertMatchingOnWebIdKeepsOneRowWithTheLatestValues) {
    // Both passes use id 35. The first inserts the row and the second matches it through MATCHING
    // (ID_CIDADE) and updates it, leaving one row named "Segundo".
    for (const char* nome : {"Primeiro", "Segundo"}) {
        dm->MySQL2.SQL("UPDATE OR INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (:ID, 1, :DS) MATCHING (ID_CIDADE);");
        dm->MySQL2.bind_int("ID", 35);
        dm->MySQL2.bind_texto("DS", nome);
        dm->MySQL2.ExecSQL();
        // Each pass commits, so the second pass sees the first pass's row.
        dm->MySQL2.Commit();
    }
    dm->desconectaire();
    EXPECT_EQ(conta("CIDADE"), 1);
    EXPECT_EQ(valor("SELECT DS_CIDADE FROM CIDADE WHERE ID_CIDADE = 35").toString(), "Segundo");
}

// CONTAINING with "MINERAL" must match "Mineral" in the stored name, so the search ignores letter
// case.
TEST_F(Schema, ContainingIgnoresLetterCase) {
    sql("INSERT INTO PRODSERV (ID_PRODSERV, NM_PRODSERV_L) VALUES (1, 'Água Mineral Sem Gás')");
    dm->MySQL1.SQL("SELECT ID_PRODSERV FROM PRODSERV WHERE NM_PRODSERV_L CONTAINING :P;");
    dm->MySQL1.bind_texto("P", "MINERAL");
    dm->MySQL1.Open();
    ASSERT_FALSE(dm->MySQL1.eof());
    EXPECT_EQ(dm->MySQL1.campo_int("ID_PRODSERV"), 1);
    dm->desconectaire();
}

TEST_F(Schema, PaymentMethodsComeWithTheDatabase) {
    // The order window shows these names and the finishing writes these ids.
    const char* const nomes[] = {"Dinheiro",      "PIX",   "Cartão Débito", "Cartão Crédito à Vista",
                                 "Cartão Crédito Parcelado", "Vale Refeição", "Cheque", "Prazo",
                                 "Permuta",       "Cortesia", "Outros"};
    // Ids run 1 to 11 and map to nomes[id - 1]; for example, id 2 must read "PIX" and id 11
    // "Outros". The streamed id labels which row failed.
    EXPECT_EQ(conta("FORMAPAGTO"), 11);
    for (int id = 1; id <= 11; ++id)
        EXPECT_EQ(valor(QString("SELECT DS_FORMAPAGTO FROM FORMAPAGTO WHERE ID_FORMAPAGTO = %1").arg(id)).toString(),
                  QString::fromUtf8(nomes[id - 1]))
            << id;
}

// Three rows make sure the read is still mid-way after Open, with rows left to fetch when the
// connection goes away.
TEST_F(Schema, ADisconnectionInTheMiddleOfARowsReadIsAnErrorNotTheEndOfTheRows) {
    sql("INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (1, 1, 'A')");
    sql("INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (2, 1, 'B')");
    sql("INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (3, 1, 'C')");
    dm->MySQL1.SQL("SELECT ID_CIDADE FROM CIDADE ORDER BY 1;");
    dm->MySQL1.Open();
    ASSERT_FALSE(dm->MySQL1.eof());
    // An inner operation brackets itself and closes the connection.
    EXPECT_EQ(dm->veire_parametro("pID_UNIDADE", ""), "1");
    // The interrupted read must raise ErroBanco; quietly reporting eof would look like a short but
    // complete result.
    EXPECT_THROW(dm->MySQL1.Next(), ErroBanco);

    // A read that ran to its end, or a fresh statement, is not affected.
    dm->MySQL1.SQL("SELECT ID_CIDADE FROM CIDADE ORDER BY 1;");
    dm->MySQL1.Open();
    int lidas = 0;
    while (!dm->MySQL1.eof()) {
        ++lidas;
        dm->MySQL1.Next();
    }
    EXPECT_EQ(lidas, 3);
    dm->desconectaire();
    // This read already ran to its end before the disconnect, so a further Next has nothing to
    // fetch and must not throw.
    EXPECT_NO_THROW(dm->MySQL1.Next());
}

// Every WIN1252 character: printable ASCII, the 27 of 0x80-0x9F and 0xA0-0xFF.
QString todos_win1252() {
    QString t;
    // 0x20 to 0x7E gives the 95 printable ASCII characters; 0x7F is left out.
    for (char16_t c = 0x20; c < 0x7F; ++c) t += QChar(c);
    // In WIN1252 the bytes 0x80 to 0x9F stand for these Unicode characters, not for U+0080 to
    // U+009F, so they are listed by their characters.
    t += QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    // 0xA0 to 0xFF are the same code points in WIN1252 and Unicode, 96 characters. The total is 95
    // + 27 + 96 = 218.
    for (char16_t c = 0xA0; c <= 0xFF; ++c) t += QChar(c);
    return t;
}

// One case of stored text: nome becomes the test's name, entrada is the bound text, and gravado is
// what the database must hold afterwards.
struct CasoTexto {
    const char* nome;
    QString entrada;
    QString gravado;
};

// Google Test prints a parameter through PrintTo. Printing only the name keeps failure output
// short even for the 218-character case.
void PrintTo(const CasoTexto& c, std::ostream* os) { *os << c.nome; }

// Each instance gets the same database fixture as the Schema tests, plus one CasoTexto.
class TextoGravado : public BaseTeste, public ::testing::WithParamInterface<CasoTexto> {};

// Whatever the text, the statement is carried out and the database holds
// what the workstation's code-page conversion would have written.
TEST_P(TextoGravado, StoredAsTheWorkstationsCodePageWouldWriteIt) {
    const CasoTexto& c = GetParam();
    // The conversion is checked on its own first, so a mismatch there is told apart from one in
    // binding or storage.
    EXPECT_EQ(texto_win1252(c.entrada), c.gravado);
    dm->MySQL2.SQL("INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES (:ID, :DS);");
    dm->MySQL2.bind_texto("ID", QStringLiteral("pTESTE"));
    dm->MySQL2.bind_texto("DS", c.entrada);
    ASSERT_NO_THROW(dm->MySQL2.ExecSQL());
    // The pair's connection is closed before the lookup, which opens and closes its own
    // connection.
    dm->desconectaire();
    EXPECT_EQ(dm->veire_parametro("pTESTE", ""), c.gravado);
    // A bound text in a condition goes the same way, so it finds the row.
    dm->MySQL1.SQL("SELECT COUNT(*) AS N FROM PARAMETRO WHERE DS_PARAMETRO = :DS;");
    // The raw entrada is bound again rather than gravado. The row matches only if the condition's
    // text goes through the same conversion, so "Łukasz Łódź" finds the stored "Lukasz Lódz".
    dm->MySQL1.bind_texto("DS", c.entrada);
    dm->MySQL1.Open();
    EXPECT_EQ(dm->MySQL1.campo_int("N"), 1);
    dm->MySQL1.Close();
    dm->desconectaire();
}

// Each CasoTexto pairs an input with its stored form. For example, the five Greek letters of
// "Ωμέγα" become five question marks, and the emoji becomes one, though it is two UTF-16 units.
// The last lambda turns each nome into the instance's name.
INSTANTIATE_TEST_SUITE_P(
    Textos, TextoGravado,
    ::testing::Values(
        CasoTexto{"EuroAndCurlyQuotesUnchanged", QString::fromUtf8("€ “aspas” ‘x’ ação"),
                  QString::fromUtf8("€ “aspas” ‘x’ ação")},
        CasoTexto{"EveryWin1252CharacterUnchanged", todos_win1252(), todos_win1252()},
        CasoTexto{"PolishLettersToTheirNearest", QString::fromUtf8("Łukasz Łódź"), QString::fromUtf8("Lukasz Lódz")},
        CasoTexto{"CombiningAccentComposed", QString::fromUtf8("José Conceição"),
                  QString::fromUtf8("José Conceição")},
        CasoTexto{"AccentedLettersOutsideTheSet", QString::fromUtf8("Dvořák Şahin Đorđe ħ ı"),
                  QString::fromUtf8("Dvorák Sahin Dorde h i")},
        CasoTexto{"WideLettersToPlainOnes", QString::fromUtf8("ＡＢＣ１"), QStringLiteral("ABC1")},
        CasoTexto{"EmojiAndOtherScriptsBecomeQuestionMarks", QString::fromUtf8("Ana 😀 Ωμέγα 山"),
                  QStringLiteral("Ana ? ????? ?")},
        CasoTexto{"MarkWithoutComposedFormDropped", QString::fromUtf8("q̃x"), QStringLiteral("qx")}),
    [](const auto& info) { return std::string(info.param.nome); });

// Two statements on different pairs, MySQL2 and MySQL3, must fall under one transaction and be
// undone together.
TEST_F(Schema, TransactionRollsBackEveryStatementTogether) {
    {
        TTransacao t(dm);
        dm->MySQL2.SQL("INSERT INTO PEDVEN (TP_FRETE) VALUES (0);");
        dm->MySQL2.ExecSQL();
        dm->MySQL3.SQL("INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L) VALUES (1);");
        dm->MySQL3.ExecSQL();
        // This close stands for what an inner operation does. The counts of 0 below show that the
        // transaction still rolls back both inserts.
        dm->desconectaire();  // an inner operation's close must not end the transaction
        // no commit: leaving the scope rolls back
    }
    dm->desconectaire();
    EXPECT_EQ(conta("PEDVEN"), 0);
    EXPECT_EQ(conta("PEDVEN_CANCEL"), 0);
    {
        TTransacao t(dm);
        dm->MySQL2.SQL("INSERT INTO PEDVEN (TP_FRETE) VALUES (0);");
        dm->MySQL2.ExecSQL();
        // Only an explicit commit keeps the work when the object leaves its scope.
        t.commit();
    }
    dm->desconectaire();
    EXPECT_EQ(conta("PEDVEN"), 1);
}

// A second conectaire does not open again, and it is not counted either: one desconectaire
// afterwards leaves the module disconnected.
TEST_F(Schema, ConnectTwiceOpensOnceAndDisconnectingAClosedConnectionIsHarmless) {
    dm->conectaire();
    dm->conectaire();
    EXPECT_TRUE(dm->conectado());
    dm->desconectaire();
    EXPECT_FALSE(dm->conectado());
    EXPECT_NO_THROW(dm->desconectaire());
}

using Parametros = BaseTeste;

// The rows cover a set value, a NULL value and a per-user option tied to user 9.
TEST_F(Parametros, LookupGivesTheRowOrTheDefault) {
    sql("INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pNOME', 'Loja Centro')");
    sql("INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pNULO', NULL)");
    sql("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) VALUES (1, 9, 'opVlAuto', '1')");
    EXPECT_EQ(dm->veire_parametro("pNOME", "x"), "Loja Centro");
    EXPECT_EQ(dm->veire_parametro("pFALTA", "padrao"), "padrao");
    EXPECT_EQ(dm->veire_parametro("pFALTA", ""), "");
    // A row whose value is NULL counts as missing and gives the default.
    EXPECT_EQ(dm->veire_parametro("pNULO", "d"), "d");
    EXPECT_EQ(dm->veire_parametro_usr(9, "opVlAuto", "0"), "1");
    // The per-user lookup matches on the user as well as the option, so user 8 gets the default
    // "0".
    EXPECT_EQ(dm->veire_parametro_usr(8, "opVlAuto", "0"), "0");
    // Each lookup opens and closes its own connection, leaving none open.
    EXPECT_FALSE(dm->conectado());
}

// An empty host and a missing file make every lookup fail to connect. The defaults come back and
// no message is recorded for a person.
TEST_F(Parametros, UnreachableDatabaseGivesTheDefaultSilently) {
    dm->configura_conexao("", pasta() + "/nao_existe.fdb", "");
    EXPECT_EQ(dm->veire_parametro("pID_UNIDADE", "padrao"), "padrao");
    EXPECT_EQ(dm->veire_parametro_usr(1, "x", "p2"), "p2");
    EXPECT_TRUE(mensagens::registros().empty());
}

using Inicio = BaseTeste;

// With a station id set, DataModuleCreate tests the connection. Against a missing file it returns
// false, records exactly one message with \r line breaks, and still sets estado_app to 1.
TEST_F(Inicio, FailedDatabaseTestShowsTheExactMessageAndStillSetsState) {
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "42");
    grava_ini("Database", "HostDB", "");
    grava_ini("Database", "PathDB", pasta() + "/falta.fdb");
    estado_app = 0;
    EXPECT_FALSE(dm->DataModuleCreate());
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].texto,
              QString::fromUtf8("Não foi encontrada base de dados \rPor favor, verifique a conexão com a rede local.\r\r"
                                "Se necessário, contate o administrador do sistema."));
    EXPECT_EQ(estado_app, 1);
}

// Without ID_UNIDADE_ESTACAO the missing database goes unnoticed: the start succeeds, shows
// nothing, and still writes FirstAccess=1.
TEST_F(Inicio, WithoutTheStationIdTheConnectionIsNeitherSetUpNorTested) {
    grava_ini("Preferences", "FirstAccess", "0");
    grava_ini("Database", "HostDB", "");
    grava_ini("Database", "PathDB", pasta() + "/falta.fdb");
    estado_app = 0;
    EXPECT_TRUE(dm->DataModuleCreate());
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), "1");
    EXPECT_EQ(id_unidade_estacao_ini, "");
    EXPECT_EQ(estado_app, 1);
}

// Against the real test database the start succeeds silently and leaves no connection open, while
// lookups reach the configured file.
TEST_F(Inicio, StartWritesFirstAccessAndConnectsFromTheSettings) {
    grava_ini("Preferences", "FirstAccess", "0");
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "42");
    grava_ini("Database", "HostDB", "");
    grava_ini("Database", "PathDB", caminho_db());
    EXPECT_TRUE(dm->DataModuleCreate());
    EXPECT_EQ(le_ini("Preferences", "FirstAccess"), "1");
    EXPECT_EQ(id_unidade_estacao_ini, "42");
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_FALSE(dm->conectado());
    EXPECT_EQ(dm->veire_parametro("pID_UNIDADE_DATABASE", ""), "1");
}

// The values hold a comma, backslashes, non-ASCII text, extra "=" signs, an empty string,
// something shaped like a section, and a leading ";"; each must read back exactly.
TEST(ArquivoIni, AwkwardValuesSurviveAWriteAndARead) {
    QTemporaryDir dir;
    define_caminho_ini(dir.filePath("x.ini"));
    const QStringList valores = {"a,b,c", "C:\\dados\\base.fdb", QString::fromUtf8("ação € “x”"), "x=y=z", "", "[secao]", "; nao comentario"};
    for (int i = 0; i < valores.size(); ++i) grava_ini("PosPrinter", QString("k%1").arg(i), valores[i]);
    grava_ini_int("Preferences", "MainForm_Top", -12);
    for (int i = 0; i < valores.size(); ++i)
        EXPECT_EQ(le_ini("PosPrinter", QString("k%1").arg(i), "?"), valores[i]) << i;
    EXPECT_EQ(le_ini_int("Preferences", "MainForm_Top", 0), -12);
    EXPECT_EQ(le_ini("Preferences", "falta", "padrao"), "padrao");
    // "a,b,c" is not a number, so the integer read gives its default of 7.
    EXPECT_EQ(le_ini_int("PosPrinter", "k0", 7), 7);
    // Clearing the path stops later tests from writing into this temporary file, which vanishes
    // with dir.
    define_caminho_ini(QString());
}

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The ASSERT inside this helper returns only from the helper; the calling test goes on.
void escreve(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}
// The struct starts zeroed, so a failed stat yields inode 0 and mode 0.
struct stat estado_de(const QString& caminho) {
    struct stat st {};
    ::stat(caminho.toLocal8Bit().constData(), &st);
    return st;
}
}  // namespace

// The hand-written file has a byte order mark, CRLF endings, ";" and "#" comments, spaces around
// "=" and quoted values. After four writes everything untouched must come back byte for byte.
TEST(ArquivoIni, WritesKeepCommentsByteOrderMarkCrlfAndQuotes) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("x.ini");
    define_caminho_ini(ini);
    escreve(ini, "\xEF\xBB\xBF; instalado em 01/02/2026\r\n"
                 "[Database]\r\n"
                 "# servidor da loja\r\n"
                 "HostDB = servidor\r\n"
                 "PathDB=\"/dados/base.fdb\"\r\n"
                 "\r\n"
                 "[PosPrinter]\r\n"
                 "Porta=\"/dev/usb/lp0\"\r\n"
                 "; fim\r\n");
    // Surrounding quotes are stripped on reading, and spaces around "=" are ignored.
    EXPECT_EQ(le_ini("Database", "PathDB"), "/dados/base.fdb");
    EXPECT_EQ(le_ini("Database", "HostDB"), "servidor");
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "/dev/usb/lp0");

    EXPECT_TRUE(grava_ini("Database", "HostDB", "outro"));
    EXPECT_TRUE(grava_ini("PosPrinter", "Porta", "TCP:10.0.0.9:9100"));
    EXPECT_TRUE(grava_ini("PosPrinter", "Modelo", "1"));
    EXPECT_TRUE(grava_ini("Preferences", "FirstAccess", "1"));
    // HostDB keeps its " = " spacing and Porta keeps its quotes. The new Modelo goes at the end of
    // its section, after the "; fim" comment. The new section follows a blank line, and every
    // added line uses CRLF like the rest.
    EXPECT_EQ(conteudo(ini), QByteArray("\xEF\xBB\xBF; instalado em 01/02/2026\r\n"
                                        "[Database]\r\n"
                                        "# servidor da loja\r\n"
                                        "HostDB = outro\r\n"
                                        "PathDB=\"/dados/base.fdb\"\r\n"
                                        "\r\n"
                                        "[PosPrinter]\r\n"
                                        "Porta=\"TCP:10.0.0.9:9100\"\r\n"
                                        "; fim\r\n"
                                        "Modelo=1\r\n"
                                        "\r\n"
                                        "[Preferences]\r\n"
                                        "FirstAccess=1\r\n"));
    EXPECT_EQ(le_ini("PosPrinter", "Porta"), "TCP:10.0.0.9:9100");
    EXPECT_EQ(le_ini("Database", "PathDB"), "/dados/base.fdb");
    // Blanks at the ends and quotes of the value's own come back as written.
    for (const QString& v : {QString(" a "), QString("\"x\""), QString("")}) {
        EXPECT_TRUE(grava_ini("Database", "PathDB", v));
        EXPECT_EQ(le_ini("Database", "PathDB", "?"), v);
    }
    define_caminho_ini(QString());
}

// The file starts readable by everyone (0644) with LF endings, so a rewrite can be seen in both
// its inode and its mode.
TEST(ArquivoIni, WritesOnlyAChangeThroughANewFileReadableByTheOwnerOnly) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("x.ini");
    define_caminho_ini(ini);
    escreve(ini, "[Preferences]\nFirstAccess=1\n");
    ::chmod(ini.toLocal8Bit().constData(), 0644);
    const ino_t antes = estado_de(ini).st_ino;

    // The same value: the file is not touched.
    EXPECT_TRUE(grava_ini("Preferences", "FirstAccess", "1"));
    // Writing the value already there leaves the inode and the 0644 mode unchanged, so nothing was
    // rewritten.
    EXPECT_EQ(estado_de(ini).st_ino, antes);
    EXPECT_EQ(estado_de(ini).st_mode & 0777, 0644u);

    // A change: a new file renamed over the old one, owner only.
    EXPECT_TRUE(grava_ini("Preferences", "FirstAccess", "0"));
    // A new inode shows the change went through a fresh file renamed over the old one. That fresh
    // file carries mode 0600.
    EXPECT_NE(estado_de(ini).st_ino, antes);
    EXPECT_EQ(estado_de(ini).st_mode & 0777, 0600u);
    EXPECT_TRUE(grava_ini_int("Preferences", "MainForm_Top", 3));
    EXPECT_EQ(estado_de(ini).st_mode & 0777, 0600u);
    // Hidden files are listed too, so no leftover temporary file from the rename is missed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.ini"});
    // The file's LF endings are kept and the new key is appended in its section.
    EXPECT_EQ(conteudo(ini), QByteArray("[Preferences]\nFirstAccess=0\nMainForm_Top=3\n"));

    // A file the program creates is owner only from the start.
    define_caminho_ini(dir.filePath("novo.ini"));
    // A file that did not exist is created with mode 0600 from the start.
    EXPECT_TRUE(grava_ini("Sobre", "vAtual", "01000000"));
    EXPECT_EQ(estado_de(dir.filePath("novo.ini")).st_mode & 0777, 0600u);
    EXPECT_EQ(conteudo(dir.filePath("novo.ini")), QByteArray("[Sobre]\nvAtual=01000000\n"));
    define_caminho_ini(QString());
}

TEST(ArquivoIni, AFailedWriteIsToldOnceUntilAWriteSucceedsAgain) {
    QTemporaryDir dir;
    const QString pasta = dir.filePath("sub");
    // The folder "sub" does not exist yet, so every write fails until it is made.
    define_caminho_ini(pasta + "/x.ini");
    QStringList avisos;
    // A failure before anyone can tell it waits for the notice.
    EXPECT_FALSE(grava_ini("Preferences", "FirstAccess", "1"));
    // Setting the notifier delivers the failure that happened before it existed, so avisos already
    // holds one notice right after this call.
    define_aviso_falha_ini([&](const QString& t) { avisos << t; });
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("Não foi possível gravar o arquivo de configuração")));
    EXPECT_TRUE(avisos[0].contains(pasta + "/x.ini"));
    // Five more failures in a row add no notice.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(grava_ini("Controls", "FirstSync", QString::number(i)));
    EXPECT_EQ(avisos.size(), 1);

    ASSERT_TRUE(QDir().mkpath(pasta));
    // Once the folder exists a write succeeds, which resets the one-notice rule.
    EXPECT_TRUE(grava_ini("Controls", "FirstSync", "0"));
    ASSERT_TRUE(QFile::remove(pasta + "/x.ini"));
    ASSERT_TRUE(QDir().rmdir(pasta));
    EXPECT_FALSE(grava_ini("Controls", "FirstSync", "1"));
    EXPECT_FALSE(grava_ini("Controls", "FirstSync", "1"));
    // After the success, two new failures give exactly one more notice, two in all.
    EXPECT_EQ(avisos.size(), 2);
    // Clearing the notifier and the path keeps this test's state out of later tests.
    define_aviso_falha_ini(nullptr);
    define_caminho_ini(QString());
}

// ------------------------------------------------------------ single instance

namespace {
// Returns false when the file cannot be opened. Otherwise it tries a non-blocking exclusive flock:
// failure means another open of the file holds the lock. A lock it gets is released at once.
bool trava_ocupada(const QString& caminho) {
    const int fd = ::open(caminho.toLocal8Bit().constData(), O_RDWR);
    if (fd < 0) return false;
    const bool ocupada = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!ocupada) flock(fd, LOCK_UN);
    ::close(fd);
    return ocupada;
}

// The offscreen platform lets the program start without a display. XDG_RUNTIME_DIR points at the
// test's own folder, where the instance lock is created.
QProcessEnvironment ambiente(const QString& run) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", run);
    return env;
}

// The program copied into a folder of its own, with a private runtime folder
// (where its instance lock lies) and a settings file naming `banco`.
// Returns the runtime folder.
QString programa_em(const QTemporaryDir& dir, const QString& banco) {
    // The runtime folder is made owner-only (0700).
    const QString run = dir.filePath("run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The copy's settings file sits next to it under the same base name. The first InstanciaUnica
    // test later reads the program's geometry back from that file.
    QFile::copy(ZIRMO_PROGRAM, dir.filePath("ZIRMOAtend"));
    QFile ini(dir.filePath("ZIRMOAtend.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QString("[InfoDispositivo]\nID_UNIDADE_ESTACAO=1\n[Database]\nHostDB=\nPathDB=%1\n").arg(banco).toUtf8());
    return run;
}
}  // namespace

// The first copy must hold the lock before the second starts; otherwise the second could win the
// race.
TEST(InstanciaUnica, SecondCopyEndsWithCodeOneWhileTheFirstRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(copia_banco_modelo(dir.filePath("base.fdb")));
    const QString run = programa_em(dir, dir.filePath("base.fdb"));
    const QString exe = dir.filePath("ZIRMOAtend");
    ASSERT_TRUE(QFile::exists(exe));
    ASSERT_TRUE(QFile::exists(dir.filePath("ZIRMOAtend.ini")));

    QProcess primeiro;
    primeiro.setProcessEnvironment(ambiente(run));
    primeiro.start(exe, {});
    ASSERT_TRUE(primeiro.waitForStarted());
    // The lock is named after the executable's file name, so a copy named ZIRMOAtend2 uses a
    // different lock.
    const QString trava = run + "/ZIRMOAtend.instancia.lock";
    // Polls up to 200 times with 50 ms pauses, about 10 s, for the first process to take the lock.
    for (int i = 0; i < 200 && !trava_ocupada(trava); ++i) QThread::msleep(50);
    ASSERT_TRUE(trava_ocupada(trava));

    QProcess segundo;
    segundo.setProcessEnvironment(ambiente(run));
    segundo.start(exe, {});
    ASSERT_TRUE(segundo.waitForFinished(20000));
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    // The refused copy ends normally with code 1 and prints nothing.
    EXPECT_EQ(segundo.exitCode(), 1);
    EXPECT_TRUE(segundo.readAllStandardOutput().isEmpty());

    // A copy under another file name is another instance.
    const QString outro = dir.filePath("ZIRMOAtend2");
    ASSERT_TRUE(QFile::copy(ZIRMO_PROGRAM, outro));
    QProcess terceiro;
    terceiro.setProcessEnvironment(ambiente(run));
    terceiro.start(outro, {});
    ASSERT_TRUE(terceiro.waitForStarted());
    // Still running after 1.5 s means the differently named copy was not turned away; it is then
    // killed.
    EXPECT_FALSE(terceiro.waitForFinished(1500));
    terceiro.kill();
    terceiro.waitForFinished();

    EXPECT_EQ(primeiro.state(), QProcess::Running);
    // A shutdown's SIGTERM closes the program as the clerk would: it ends
    // normally and the window writes its geometry on the way out.
    primeiro.terminate();
    const bool terminou = primeiro.waitForFinished(15000);
    // kill runs only when terminate did not end the process in time, so no process outlives the
    // test. The assert comes after.
    if (!terminou) primeiro.kill();
    ASSERT_TRUE(terminou);
    EXPECT_EQ(primeiro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primeiro.exitCode(), 0);
    // The program wrote into the same settings file beside it, so pointing the reader there shows
    // the geometry saved on exit.
    define_caminho_ini(dir.filePath("ZIRMOAtend.ini"));
    EXPECT_FALSE(le_ini("Preferences", "MainForm_Width").isEmpty());
    define_caminho_ini(QString());
}

TEST(InstanciaUnica, AShutdownEndsTheProgramWhileTheMissingDatabaseMessageIsOpen) {
    QTemporaryDir dir;
    // The settings name a missing database, so the start-up test fails and the program shows its
    // message.
    const QString run = programa_em(dir, dir.filePath("nao_existe.fdb"));
    const QString exe = dir.filePath("ZIRMOAtend");
    ASSERT_TRUE(QFile::exists(exe));
    ASSERT_TRUE(QFile::exists(dir.filePath("ZIRMOAtend.ini")));
    QProcess p;
    p.setProcessEnvironment(ambiente(run));
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted());
    const QString trava = run + "/ZIRMOAtend.instancia.lock";
    for (int i = 0; i < 200 && !trava_ocupada(trava); ++i) QThread::msleep(50);
    ASSERT_TRUE(trava_ocupada(trava));
    // The failed test of the connection is quick; the message then waits
    // for a person.
    EXPECT_FALSE(p.waitForFinished(3000));
    p.terminate();
    const bool terminou = p.waitForFinished(15000);
    if (!terminou) p.kill();
    p.waitForFinished();
    ASSERT_TRUE(terminou);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// The server's machine is off: the start-up test waits out its bound and
// shows its message. Once the clerk has closed it, the program is on its way
// out: the main window's creation reads nothing from the database and the
// program ends at once, so that a clerk who starts it again is not turned
// away by the instance still running.
TEST(Partida, AFailedStartEndsWithinSecondsOfTheClerksOk) {
    OuvinteLoopback desligado(OuvinteLoopback::Modo::lotado);
    ASSERT_GT(desligado.porta(), 0);
    QTemporaryDir dir;
    define_caminho_ini(dir.filePath("ZIRMOAtend.ini"));
    grava_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "1");
    grava_ini("Database", "HostDB", QStringLiteral("127.0.0.1/%1").arg(desligado.porta()));
    grava_ini("Database", "PathDB", "/dados/base.fdb");
    mensagens::modo_teste(true);
    // The destructor runs however the test leaves, including a failed ASSERT. It deletes dm, turns
    // test mode off and clears the settings path.
    struct Fim {
        ~Fim() {
            delete dm;
            dm = nullptr;
            mensagens::modo_teste(false);
            define_caminho_ini(QString());
        }
    } fim;

    QElapsedTimer t;
    t.start();
    // The callback runs twice, so only the first call sets ok_em: the moment the message is shown
    // and answered.
    qint64 ok_em = -1;
    // Runs just before the message, which the test answers at once, and
    // again after the start-up test.
    const int rc = executa_programa(*qobject_cast<QApplication*>(QCoreApplication::instance()), [&] {
        if (ok_em < 0) ok_em = t.elapsed();
    });
    const qint64 fim_em = t.elapsed();

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(mensagens::textos(), QStringList{QString::fromUtf8(MSG_SEM_BASE)});
    ASSERT_GE(ok_em, 0);
    std::cout << "[ start-up ] message after " << ok_em << " ms; ended " << fim_em - ok_em << " ms after OK\n";
    // The time from the answered message to executa_programa returning must stay under 3000 ms.
    EXPECT_LT(fim_em - ok_em, 3000);
    EXPECT_EQ(fMMenu, nullptr);
    ASSERT_NE(dm, nullptr);
    EXPECT_TRUE(dm->encerrando());
    EXPECT_FALSE(dm->conectado());
    // The geometry is still written on the way out.
    EXPECT_FALSE(le_ini("Preferences", "MainForm_Width").isEmpty());
}

// The same in the real program, whose message is answered the way a real
// process can be from outside: a shutdown while it is open.
TEST(InstanciaUnica, AShutdownDuringTheMessageOfAServerThatIsOffEndsTheProgramWithinSeconds) {
    OuvinteLoopback desligado(OuvinteLoopback::Modo::lotado);
    ASSERT_GT(desligado.porta(), 0);
    QTemporaryDir dir;
    // programa_em writes an empty HostDB. The settings are reopened here to point HostDB at the
    // listener, then cleared again.
    const QString run = programa_em(dir, "/dados/base.fdb");
    define_caminho_ini(dir.filePath("ZIRMOAtend.ini"));
    grava_ini("Database", "HostDB", QStringLiteral("127.0.0.1/%1").arg(desligado.porta()));
    define_caminho_ini(QString());
    const QString exe = dir.filePath("ZIRMOAtend");
    QProcess p;
    p.setProcessEnvironment(ambiente(run));
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted());
    // The start-up test gives up after its bound; the message then waits
    // for a person.
    EXPECT_FALSE(p.waitForFinished((SEGUNDOS_ESPERA_ACEITE + SEGUNDOS_ESPERA_CONEXAO + 4) * 1000));
    ASSERT_EQ(p.state(), QProcess::Running);
    QElapsedTimer t;
    t.start();
    p.terminate();
    const bool terminou = p.waitForFinished(60000);
    const qint64 ms = t.elapsed();
    if (!terminou) p.kill();
    p.waitForFinished();
    std::cout << "[ start-up ] ended " << ms << " ms after the message was closed\n";
    ASSERT_TRUE(terminou);
    // The time is taken from terminate to exit and must stay under 5000 ms.
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Started again, it is not turned away by the one that failed.
    QProcess de_novo;
    de_novo.setProcessEnvironment(ambiente(run));
    de_novo.start(exe, {});
    ASSERT_TRUE(de_novo.waitForStarted());
    // Still running after 3 s shows the new start was not refused by the ended one.
    EXPECT_FALSE(de_novo.waitForFinished(3000));
    de_novo.kill();
    de_novo.waitForFinished();
}

// The shop's demo machine runs under the C locale. The program, started
// there with a synchronisation at start-up and no web service to reach,
// writes its run log in Brazilian Portuguese all the same, as the process
// log window shows it. The database is on a server, so that this test can
// read the log while the program runs.
TEST(Localidade, UnderTheCLocaleTheRunLogShowsBrazilianDatesAndNumbers) {
    const ServidorFirebird& s = servidor_firebird();
    ASSERT_TRUE(s.ok()) << s.erro.toStdString();
    // A UUID file name gives each run its own database on the shared server.
    const QString banco = s.pasta + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    const QString erro = cria_banco_servidor(banco);
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    QTemporaryDir dir;
    const QString run = programa_em(dir, banco);
    define_caminho_ini(dir.filePath("ZIRMOAtend.ini"));
    grava_ini("Database", "HostDB", s.host);
    grava_ini("Database", "PassDB", s.senha);
    grava_ini("InfoDispositivo", "NM_ESTACAO", "CAIXA 1");
    grava_ini("Preferences", "syncOnStart", "1");
    define_caminho_ini(QString());
    mensagens::modo_teste(true);
    // The test builds its own data module on the same database only to count LOGPROC rows while
    // the program runs.
    dm = new Tdm();
    dm->configura_conexao(s.host, banco, s.senha);
    struct Fim {
        ~Fim() {
            delete dm;
            dm = nullptr;
            mensagens::modo_teste(false);
        }
    } fim;
    auto logs = [] {
        dm->conectaire();
        QSqlQuery q(dm->Conn());
        // -1 marks a failed count, so it cannot pass for "no rows yet".
        const int n = q.exec("SELECT COUNT(*) FROM LOGPROC") && q.next() ? q.value(0).toInt() : -1;
        q.finish();
        dm->desconectaire();
        return n;
    };
    ASSERT_EQ(logs(), 0);

    // The date is read before and after the run, so the check holds even if the run crosses
    // midnight.
    const QDate antes = QDate::currentDate();
    auto env = ambiente(run);
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LANG", "C.UTF-8");
    // LANGUAGE is removed so it cannot supply a language of its own alongside the C locale.
    env.remove("LANGUAGE");
    // Nothing listens there: the run ends at its connectivity probe.
    env.insert("ZIRMO_URL_WS", "https://127.0.0.1:1/ws/");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(dir.filePath("ZIRMOAtend"), {});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer espera;
    espera.start();
    while (logs() == 0 && espera.elapsed() < 60000 && p.state() == QProcess::Running) QThread::msleep(100);
    p.terminate();
    if (!p.waitForFinished(15000)) p.kill();
    p.waitForFinished();
    const QDate depois = QDate::currentDate();
    ASSERT_EQ(logs(), 1);

    TfShowLog janela(nullptr);
    janela.load_logs();
    const QStringList linhas = janela.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(linhas.size(), 4) << janela.Memo1->toPlainText().toStdString();
    EXPECT_EQ(linhas[1], QString::fromUtf8("Falha ao atualizar (sem conexão web)"));
    const QRegularExpressionMatch fim_em =
        QRegularExpression("^Finalizado em : (\\d\\d/\\d\\d/\\d{4})( \\d\\d:\\d\\d:\\d\\d)?$").match(linhas[2]);
    EXPECT_TRUE(fim_em.hasMatch()) << linhas[2].toStdString();
    if (fim_em.hasMatch()) {
        EXPECT_TRUE(fim_em.captured(1) == antes.toString("dd/MM/yyyy") ||
                    fim_em.captured(1) == depois.toString("dd/MM/yyyy"))
            << linhas[2].toStdString();
    }
    // The minutes use a comma as decimal separator with three digits, such as "0,012 min.", not
    // the C locale's point.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^Tempo de execução: 0,\\d{3} min\\.$")).match(linhas[3]).hasMatch())
        << linhas[3].toStdString();
}

TEST(InstanciaUnica, ALinkPlantedUnderTheLockNameIsNotFollowed) {
    QTemporaryDir dir;
    // XDG_RUNTIME_DIR is set to the temporary folder, so the lock name falls inside it.
    VariavelAmbiente runtime("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    const QString alvo = dir.filePath("alvo");
    // A symbolic link to a missing file sits where the lock would be created.
    ASSERT_TRUE(QFile::link(alvo, dir.filePath("ZIRMOTesteLink.instancia.lock")));
    EXPECT_FALSE(ja_executando("ZIRMOTesteLink"));
    // Asking about the running instance must neither report one nor create the link's target, so
    // the link was not followed.
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST_F(Schema, ARowThatFailsWhileFetchingIsAnErrorNotTheEndOfTheRows) {
    sql("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA) VALUES (1, 1, 5)");
    // 12345 has five digits and cannot be cast to VARCHAR(3), so fetching this row fails.
    sql("INSERT INTO PEDVEN_PRODSERV (ID_PEDVEN_L, ID_PRODSERV, QT_VENDA) VALUES (1, 2, 12345)");
    dm->MySQL1.SQL("SELECT ID_PRODSERV, CAST(CAST(QT_VENDA AS INTEGER) AS VARCHAR(3)) AS QT FROM PEDVEN_PRODSERV;");
    bool falhou = false;
    int lidas = 0;
    try {
        dm->MySQL1.Open();
        while (!dm->MySQL1.eof()) {
            ++lidas;
            dm->MySQL1.Next();
        }
    } catch (const ErroBanco&) {
        falhou = true;
    }
    dm->desconectaire();
    EXPECT_TRUE(falhou);
    // The error may come before or after the first row is read, so up to one row counts. What
    // matters is that it is raised as ErroBanco rather than ending the read.
    EXPECT_LE(lidas, 1);
}
