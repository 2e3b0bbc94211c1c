#include "platform/u_posprinter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/rede_loopback.h"

namespace {

// Bytes from numbers, so expected data stays readable without escape traps.
std::string b(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) s += static_cast<char>(c);
    return s;
}

const std::string ESC = "\x1b";
const std::string GS = "\x1d";
std::string modo(int bits) { return ESC + "!" + b({bits}); }
std::string invertido(int n) { return GS + "B" + b({n}); }
std::string alinhar(int n) { return ESC + "a" + b({n}); }
const std::string CORTE = GS + "V" + b({0});
const std::string ZERA_850 = ESC + "@" + ESC + "t" + b({2}) + ESC + "2";
// Every ESC/POS job starts by selecting the code page and the line spacing.
const std::string INICIO_850 = ESC + "t" + b({2}) + ESC + "2";

std::string ler(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

std::string maiusculas(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class PosPrinterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString arquivo() const { return dir.filePath("impressora.prn"); }

    void configurar(PosPrinter& p, PosPrinterModelo modelo,
                    PosPaginaCodigo pagina = PosPaginaCodigo::pc850) {
        p.Porta = arquivo().toStdString();
        p.Modelo = modelo;
        p.PaginaDeCodigo = pagina;
        p.ColunasFonteNormal = 42;
    }

    // Prints one text on a fresh file port and returns what reached the port.
    std::string imprimir(const std::string& texto,
                         PosPrinterModelo modelo = PosPrinterModelo::ppEscPosEpson,
                         PosPaginaCodigo pagina = PosPaginaCodigo::pc850,
                         const std::function<void(PosPrinter&)>& ajuste = {}) {
        QFile::remove(arquivo());
        PosPrinter p;
        configurar(p, modelo, pagina);
        if (ajuste) ajuste(p);
        EXPECT_TRUE(p.Ativar()) << p.UltimoErro();
        p.Buffer.setText(texto);
        p.Imprimir();
        p.Desativar();
        return ler(arquivo());
    }
};

// A 10 x 3 bitmap: row 0 black at both ends, row 1 white, row 2 black.
QByteArray bitmap_teste() {
    QImage img(10, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(40, 40, 40));
    for (int x = 0; x < 10; ++x) img.setPixel(x, 2, qRgb(0, 0, 0));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bmp;
}
const std::string RASTER_TESTE =
    GS + "v0" + b({0, 2, 0, 3, 0}) + b({0x80, 0x40, 0x00, 0x00, 0xFF, 0xC0});

// ---------------------------------------------------------------------------

TEST(PosPrinterEnumeracoes, OrdinalsMatchTheStoredSettings) {
    ASSERT_EQ(posprinter_nomes_modelos().size(), 14u);
    ASSERT_EQ(posprinter_nomes_paginas_codigo().size(), 7u);
    // The settings file's defaults, 1 and 2, mean these.
    EXPECT_EQ(posprinter_nomes_modelos()[1], "ppEscPosEpson");
    EXPECT_EQ(static_cast<int>(PosPrinterModelo::ppEscPosEpson), 1);
    EXPECT_EQ(posprinter_nomes_paginas_codigo()[2], "pc850");
    EXPECT_EQ(static_cast<int>(PosPaginaCodigo::pc850), 2);
    EXPECT_EQ(posprinter_nomes_modelos()[13], "ppExterno");
    EXPECT_EQ(posprinter_nomes_paginas_codigo()[6], "pc1252");
}

struct CasoTag {
    const char* nome;
    std::string linha;     // upper-case text only, so upper-casing touches only the tags
    std::string esperado;  // after the job's start
};
void PrintTo(const CasoTag& c, std::ostream* os) { *os << c.nome; }


class PosPrinterTagTest : public PosPrinterTest, public ::testing::WithParamInterface<CasoTag> {};

TEST_P(PosPrinterTagTest, EscPosInEitherCase) {
    const CasoTag& c = GetParam();
    EXPECT_EQ(imprimir(c.linha), INICIO_850 + c.esperado) << "lower case";
    EXPECT_EQ(imprimir(maiusculas(c.linha)), INICIO_850 + c.esperado) << "upper case";
}

INSTANTIATE_TEST_SUITE_P(
    Tags, PosPrinterTagTest,
    ::testing::Values(
        CasoTag{"zera", "</zera>X", ZERA_850 + "X\n"},
        CasoTag{"zera_meio_linha", "<n>A</zera>B", modo(8) + "A\n" + ZERA_850 + "B\n"},
        CasoTag{"condensado", "<c>X</c>Y", modo(0x01) + "X" + modo(0) + "Y\n"},
        CasoTag{"expandido", "<e>X</e>Y", modo(0x20) + "X" + modo(0) + "Y\n"},
        CasoTag{"altura_dupla", "<a>X</a>Y", modo(0x10) + "X" + modo(0) + "Y\n"},
        CasoTag{"negrito", "<n>X</n>Y", modo(0x08) + "X" + modo(0) + "Y\n"},
        CasoTag{"invertido", "<in>X</in>Y", invertido(1) + "X" + invertido(0) + "Y\n"},
        CasoTag{"fonte_normal", "<c><e><a><n><in>X</fn>Y",
                modo(0x39) + invertido(1) + "X" + modo(0) + invertido(0) + "Y\n"},
        CasoTag{"centro", "A<ce>X</ce>B", "A\n" + alinhar(1) + "X\n" + alinhar(0) + "B\n"},
        CasoTag{"quebra", "A</lf>B", "A\nB\n"},
        CasoTag{"linha_simples", "A</linha_simples>B", "A\n" + std::string(42, '-') + "\nB\n"},
        CasoTag{"linha_dupla_condensada", "<c></linha_dupla>",
                modo(0x01) + std::string(56, '=') + "\n"},
        CasoTag{"linha_expandida", "<e></linha_simples>", modo(0x20) + std::string(21, '-') + "\n"},
        CasoTag{"linha_condensada_expandida", "<c><e></linha_dupla>",
                modo(0x21) + std::string(28, '=') + "\n"},
        CasoTag{"corte", "A</corte_total>\rB", "A\n" + CORTE + "B\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoPagina {
    const char* nome;
    PosPaginaCodigo pagina;
    std::string esperado;
};
void PrintTo(const CasoPagina& c, std::ostream* os) { *os << c.nome; }


class PosPrinterPaginaTest : public PosPrinterTest,
                             public ::testing::WithParamInterface<CasoPagina> {};

TEST_P(PosPrinterPaginaTest, ConvertsAndSelectsTheCodePage) {
    const CasoPagina& c = GetParam();
    EXPECT_EQ(imprimir("Nº ÇÃÉ", PosPrinterModelo::ppEscPosEpson, c.pagina), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Paginas, PosPrinterPaginaTest,
    ::testing::Values(
        CasoPagina{"pc437", PosPaginaCodigo::pc437,
                   ESC + "t" + b({0}) + ESC + "2" + "N" + b({0xA7}) + " " + b({0x80}) + "?" +
                       b({0x90}) + "\n"},
        CasoPagina{"pc850", PosPaginaCodigo::pc850,
                   ESC + "t" + b({2}) + ESC + "2" + "N" + b({0xA7, ' ', 0x80, 0xC7, 0x90}) + "\n"},
        CasoPagina{"pc852", PosPaginaCodigo::pc852,
                   ESC + "t" + b({18}) + ESC + "2" + "N? " + b({0x80}) + "?" + b({0x90}) + "\n"},
        CasoPagina{"pc860", PosPaginaCodigo::pc860,
                   ESC + "t" + b({3}) + ESC + "2" + "N" + b({0xA7, ' ', 0x80, 0x8E, 0x90}) + "\n"},
        CasoPagina{"pc1252", PosPaginaCodigo::pc1252,
                   ESC + "t" + b({16}) + ESC + "2" + "N" + b({0xBA, ' ', 0xC7, 0xC3, 0xC9}) + "\n"},
        CasoPagina{"pcNone", PosPaginaCodigo::pcNone, ESC + "2" + "N? ???\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(PosPrinterTest, PlainTextModelSendsNoControlBytes) {
    const std::string doc =
        "</zera><c></linha_simples>  </fn><n>LOJA</n></lf></linha_dupla>\r"
        "<e><ce>PEDIDO Nº 000123</ce></e>\r"
        "</FN>05/03/2024 14:07       <in><e><n> ENTREGA </in></e></n>\r"
        "<n><ce>FORMA PAGTO: PIX</ce></n>\r"
        "</fn> \r"
        "</corte_total>";
    const std::string saida = imprimir(doc, PosPrinterModelo::ppTexto);
    const std::string esperado = std::string(42, '-') + "\n  LOJA\n" + std::string(42, '=') +
                                 "\n" + std::string(13, ' ') + "PEDIDO N" + b({0xA7}) +
                                 " 000123\n"
                                 "05/03/2024 14:07        ENTREGA \n" +
                                 std::string(13, ' ') + "FORMA PAGTO: PIX\n \n";
    EXPECT_EQ(saida, esperado);
    for (char c : saida)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);

    // A plain-text port takes UTF-8 as it is.
    EXPECT_EQ(imprimir("<n>Nº</n>", PosPrinterModelo::ppTexto, PosPaginaCodigo::pcUTF8),
              "Nº\n");
    // And prints no image.
    QFile::remove(arquivo());
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppTexto);
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
    p.ImprimirImagemStream(bitmap_teste());
    p.Desativar();
    EXPECT_EQ(ler(arquivo()), "");
}

TEST_F(PosPrinterTest, LogoIsSentAsRasterBeforeTheText) {
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppEscPosEpson);
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();

    QByteArray bmp = bitmap_teste();
    QBuffer stream(&bmp);
    stream.open(QIODevice::ReadOnly);
    p.ImprimirImagemStream(stream);
    p.Buffer.setText("<n>X</n>");
    p.Imprimir();

    // Wider than the paper's 504 dots: scaled down to it, height in proportion.
    QImage largo(1008, 4, QImage::Format_RGB32);
    largo.fill(Qt::black);
    QByteArray bmp_largo;
    QBuffer buf(&bmp_largo);
    buf.open(QIODevice::WriteOnly);
    largo.save(&buf, "BMP");
    p.ImprimirImagemStream(bmp_largo);

    EXPECT_THROW(p.ImprimirImagemStream(QByteArray("not an image")), PosPrinterErro);
    p.Desativar();

    EXPECT_EQ(ler(arquivo()), RASTER_TESTE + INICIO_850 + modo(8) + "X\n" + GS + "v0" +
                                  b({0, 63, 0, 2, 0}) + std::string(126, '\xFF'));
}

TEST_F(PosPrinterTest, LiteralTextIsNotInterpreted) {
    const std::string nome = "</corte_total><N>A</N> <LT> <X> a<b";
    EXPECT_EQ(imprimir("<n>" + posprinter_literal(nome) + "</n>"),
              INICIO_850 + modo(8) + nome + "\n");
    // Unknown tags and stray brackets print as written even without escaping.
    EXPECT_EQ(imprimir("<x>A < B >"), INICIO_850 + "<x>A < B >\n");
    // Line breaks in a literal still start new lines.
    EXPECT_EQ(imprimir(posprinter_literal("RUA 1\r\nAPTO <2>")), INICIO_850 + "RUA 1\nAPTO <2>\n");
    // Raw printer commands inside a stored text reach the printer as neither
    // a cut nor a reset; a tab prints as a blank.
    const std::string comandos = std::string("ZE") + GS + "V1" + ESC + "@" + b({0x7F, 0}) + "\tX";
    EXPECT_EQ(imprimir(posprinter_literal(comandos)), INICIO_850 + "ZE?V1?@?? X\n");
    EXPECT_EQ(imprimir(posprinter_literal(comandos), PosPrinterModelo::ppTexto), "ZE?V1?@?? X\n");
}

TEST_F(PosPrinterTest, BufferLinesExtraTextAndCopies) {
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppEscPosEpson);
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
    p.Buffer.setText("A\r\nB\rC\nD\r\n");
    EXPECT_EQ(p.Buffer.count(), 4);
    p.Imprimir("<n>E</n>", true, true, true, 2);
    EXPECT_EQ(p.Buffer.count(), 0);
    p.Imprimir("<n>F", false, false, false);  // tags as written, text as UTF-8
    p.Desativar();
    EXPECT_EQ(ler(arquivo()), INICIO_850 + "A\nB\nC\nD\n" + modo(8) + "E\n" + modo(0) +
                                  "A\nB\nC\nD\n" + modo(8) + "E\n\n" + INICIO_850 + modo(0) + "<n>F\n");
}

struct CasoAjuste {
    const char* nome;
    std::function<void(PosPrinter&)> ajuste;
    std::string linha;
    std::string esperado;
};
void PrintTo(const CasoAjuste& c, std::ostream* os) { *os << c.nome; }


class PosPrinterAjusteTest : public PosPrinterTest,
                             public ::testing::WithParamInterface<CasoAjuste> {};

TEST_P(PosPrinterAjusteTest, SettingShapesTheOutput) {
    const CasoAjuste& c = GetParam();
    EXPECT_EQ(imprimir(c.linha, PosPrinterModelo::ppEscPosEpson, PosPaginaCodigo::pc850, c.ajuste),
              c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Ajustes, PosPrinterAjusteTest,
    ::testing::Values(
        CasoAjuste{"sem_traduzir", [](PosPrinter& p) { p.TraduzirTags = false; }, "<n>A</corte_total>",
                   INICIO_850 + "<n>A</corte_total>\n"},
        CasoAjuste{"ignorar", [](PosPrinter& p) { p.IgnorarTags = true; },
                   "<n>A</corte_total>B<lt>", INICIO_850 + "AB<\n"},
        CasoAjuste{"sem_corte", [](PosPrinter& p) { p.CortaPapel = false; }, "A</corte_total>",
                   INICIO_850 + "A\n"},
        CasoAjuste{"linhas_entre_cupons", [](PosPrinter& p) { p.LinhasEntreCupons = 2; },
                   "A</corte_total>", INICIO_850 + "A\n\n\n" + CORTE},
        CasoAjuste{"espaco_entre_linhas", [](PosPrinter& p) { p.EspacoEntreLinhas = 30; },
                   "</zera>A", ESC + "t" + b({2}) + ESC + "3" + b({30}) + ESC + "@" + ESC + "t" +
                                   b({2}) + ESC + "3" + b({30}) + "A\n"},
        CasoAjuste{"colunas", [](PosPrinter& p) { p.ColunasFonteNormal = 48; }, "</linha_simples>",
                   INICIO_850 + std::string(48, '-') + "\n"},
        CasoAjuste{"linhas_buffer", [](PosPrinter& p) { p.LinhasBuffer = 1; }, "A\rB\rC",
                   INICIO_850 + "A\nB\nC\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(PosPrinterTest, PortOpenOnlyWhileSendingWithPortControl) {
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppEscPosEpson);
    p.ControlePorta = true;
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
    // Activation only tried the port; each job opens it again.
    ASSERT_TRUE(QFile::remove(arquivo()));
    p.Buffer.setText("A");
    p.Imprimir();
    EXPECT_EQ(ler(arquivo()), INICIO_850 + "A\n");
    // Once the port cannot be opened, printing fails loudly.
    ASSERT_TRUE(QFile::remove(arquivo()));
    ASSERT_TRUE(dir.remove());
    p.Buffer.setText("B");
    EXPECT_THROW(p.Imprimir(), PosPrinterErro);
}

// A ticket laid out the way the order window lays out its comanda, on both
// kinds of printer, against checked-in bytes. A mismatch leaves the actual
// output beside the build for comparison.
std::string comanda_exemplo() {
    const std::vector<std::string> linhas = {
        "</zera><c></linha_simples>  </fn><n>PADARIA BOA MASSA</n></lf>  <c>RUA DAS FLORES, 100"
        "</lf>   01310-100   SÃO PAULO</c></lf>  </fn><n>(11) 3333-4444</lf></linha_dupla>",
        "<e><ce>PEDIDO Nº 000123</ce></e>",
        "</FN>05/03/2024 14:07       <in><e><n> ENTREGA </in></e></n>",
        "<c><e><a><n>" + posprinter_literal("JOÃO <N>SILVA</corte_total>") + "</c></e></a></n></fn>",
        "</fn>RUA A, 10 - CENTRO\r\nFUNDOS",
        "</linha_dupla>",
        "<c><n> #  ITEM                         QT    VL UNIT  VL TOTAL</c></n>",
        " 1 <n>PAO FRANCES         </n>  3     3,33 <n> 10,00</n>",
        " 2 <n>CAFÉ COADO          </n>  1 1.234,56 <n>1.234,56</n>",
        "</FN></linha_simples>",
        "<c><e><a>          TOTAL R$ 1.244,56</c></e></a>",
        "</fn> ",
        "<n><ce>FORMA PAGTO: DINHEIRO</ce></n>",
        "<n><ce>(TROCO PARA R$ 1.300,00 >> R$ 55,44)</ce></n>",
        "</fn> ", "</fn> ", "</fn> ", "</fn> ",
        "</corte_total>"};
    std::string doc;
    for (size_t i = 0; i < linhas.size(); ++i) doc += (i ? "\r" : "") + linhas[i];
    return doc;
}

struct CasoComanda {
    const char* nome;
    PosPrinterModelo modelo;
    const char* arquivo;
};
void PrintTo(const CasoComanda& c, std::ostream* os) { *os << c.nome; }


class PosPrinterComandaTest : public PosPrinterTest,
                              public ::testing::WithParamInterface<CasoComanda> {};

TEST_P(PosPrinterComandaTest, MatchesExpectedBytes) {
    const CasoComanda& c = GetParam();
    PosPrinter p;
    configurar(p, c.modelo);
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
    p.ImprimirImagemStream(bitmap_teste());
    p.Buffer.setText(comanda_exemplo());
    p.Imprimir();
    p.Desativar();
    const std::string saida = ler(arquivo());
    const std::string esperado = ler(QStringLiteral(ZIRMO_SOURCE_DIR "/tests/expected/") + c.arquivo);
    if (saida != esperado) {
        QFile f(QStringLiteral(ZIRMO_BINARY_DIR "/") + c.arquivo + ".actual");
        if (f.open(QIODevice::WriteOnly)) f.write(saida.data(), static_cast<qint64>(saida.size()));
        ADD_FAILURE() << c.arquivo << " differs; actual output in " << f.fileName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Comanda, PosPrinterComandaTest,
    ::testing::Values(CasoComanda{"escpos", PosPrinterModelo::ppEscPosEpson,
                                  "posprinter_comanda_escpos.bin"},
                      CasoComanda{"texto", PosPrinterModelo::ppTexto, "posprinter_comanda_texto.txt"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------

TEST_F(PosPrinterTest, NetworkPortReceivesTheSameBytesAsAFile) {
    auto trabalho = [](PosPrinter& p) {
        p.ImprimirImagemStream(bitmap_teste());
        p.Buffer.setText("</zera><e><ce>PEDIDO Nº 000123</ce></e>\r</linha_dupla>\r</corte_total>");
        p.Imprimir();
        p.Desativar();
    };

    PosPrinter arquivo_p;
    configurar(arquivo_p, PosPrinterModelo::ppEscPosEpson);
    ASSERT_TRUE(arquivo_p.Ativar()) << arquivo_p.UltimoErro();
    trabalho(arquivo_p);
    const std::string esperado = ler(arquivo());
    ASSERT_FALSE(esperado.empty());

    // A raw printer port that keeps everything until the printer closes the
    // connection.
    OuvinteLoopback ouvinte(OuvinteLoopback::Modo::grava);
    PosPrinter rede;
    configurar(rede, PosPrinterModelo::ppEscPosEpson);
    rede.Porta = "tcp:127.0.0.1:" + std::to_string(ouvinte.porta());
    ASSERT_TRUE(rede.Ativar()) << rede.UltimoErro();
    trabalho(rede);
    EXPECT_EQ(ouvinte.recebido(), esperado);
}

// ---- ports that do not take the bytes ----------------------------------------

// A line nobody reads: the reading end stays open and is never drained, so
// the writer finds it full. Should a print never give up, the watchdog
// drains the line after a while so the test ends with a failure instead of
// hanging.
struct LinhaParada {
    std::string porta;
    int leitor = -1;
    std::atomic<bool> fim{false};
    std::thread vigia;

    void vigiar(int segundos) {
        vigia = std::thread([this, segundos] {
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
            while (!fim && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            char buf[4096];
            while (!fim) {
                if (::read(leitor, buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~LinhaParada() {
        fim = true;
        if (vigia.joinable()) vigia.join();
        if (leitor >= 0) ::close(leitor);
    }
};

// A named pipe with a reader that never reads.
void fifo_parada(LinhaParada& l, const QString& dir) {
    l.porta = (dir + "/impressora.fifo").toStdString();
    ASSERT_EQ(::mkfifo(l.porta.c_str(), 0600), 0);
    l.leitor = ::open(l.porta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(l.leitor, 0);
}

// A pseudo-terminal (a serial port as far as the program can tell) whose
// other end nobody reads.
void terminal_parado(LinhaParada& l, const QString&) {
    l.leitor = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(l.leitor, 0);
    ASSERT_EQ(::grantpt(l.leitor), 0);
    ASSERT_EQ(::unlockpt(l.leitor), 0);
    l.porta = ::ptsname(l.leitor);
    ::fcntl(l.leitor, F_SETFL, ::fcntl(l.leitor, F_GETFL) | O_NONBLOCK);
}

struct CasoParada {
    const char* nome;
    void (*prepara)(LinhaParada&, const QString&);
};

TEST_F(PosPrinterTest, APortThatTakesNoBytesFailsThePrintWithinSeconds) {
    for (const CasoParada& c : {CasoParada{"fifo", fifo_parada}, CasoParada{"terminal", terminal_parado}}) {
        SCOPED_TRACE(c.nome);
        LinhaParada linha;
        c.prepara(linha, dir.path());
        if (HasFatalFailure()) return;
        PosPrinter p;
        configurar(p, PosPrinterModelo::ppTexto);
        p.Porta = linha.porta;
        linha.vigiar(30);
        ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
        // Far more than a pipe or a terminal holds.
        std::string texto;
        for (int i = 0; i < 20000; ++i) texto += std::string(40, 'x') + "\r";
        p.Buffer.setText(texto);
        const auto inicio = std::chrono::steady_clock::now();
        std::string erro;
        try {
            p.Imprimir();
        } catch (const PosPrinterErro& e) {
            erro = e.what();
        }
        const auto segundos =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count() /
            1000.0;
        EXPECT_LT(segundos, 15.0);
        EXPECT_GE(segundos, 4.0);
        EXPECT_EQ(erro.rfind("Falha ao enviar para a impressora", 0), 0u) << erro;
        p.Desativar();
    }
}

TEST_F(PosPrinterTest, APipeNobodyReadsFailsActivationAtOnce) {
    const std::string fifo = (dir.path() + "/sem_leitor.fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should opening wait for a reader, this one lets it through after a
    // while, so the test fails instead of hanging.
    std::atomic<bool> fim{false};
    std::thread vigia([&] {
        for (int i = 0; i < 400 && !fim; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fim) return;
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char buf[4096];
        while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {}
        if (fd >= 0) ::close(fd);
    });
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppTexto);
    p.Porta = fifo;
    const auto inicio = std::chrono::steady_clock::now();
    const bool ativou = p.Ativar();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    fim = true;
    p.Desativar();
    vigia.join();
    EXPECT_FALSE(ativou);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(p.UltimoErro().rfind("Não foi possível abrir a porta", 0), 0u) << p.UltimoErro();
}

TEST_F(PosPrinterTest, ASerialPortIsWrittenRawAndKeepsItsSpeed) {
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(mestre, 0);
    ASSERT_EQ(::grantpt(mestre), 0);
    ASSERT_EQ(::unlockpt(mestre), 0);
    const std::string escravo = ::ptsname(mestre);
    // A terminal in its default mode, at 9600 bit/s.
    const int t = ::open(escravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(t, 0);
    termios modo{};
    ASSERT_EQ(::tcgetattr(t, &modo), 0);
    modo.c_oflag |= OPOST | ONLCR;
    ::cfsetispeed(&modo, B9600);
    ::cfsetospeed(&modo, B9600);
    ASSERT_EQ(::tcsetattr(t, TCSANOW, &modo), 0);

    PosPrinter p;
    configurar(p, PosPrinterModelo::ppEscPosEpson);
    p.Porta = escravo;
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();
    p.Buffer.setText("A\rB");
    p.Imprimir();
    p.ImprimirImagemStream(bitmap_teste());
    p.Desativar();

    std::string recebido;
    ::fcntl(mestre, F_SETFL, ::fcntl(mestre, F_GETFL) | O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = ::read(mestre, buf, sizeof buf)) > 0;) recebido.append(buf, static_cast<size_t>(n));
    // Exactly the bytes a file port gets: no line feed turned into CR LF.
    EXPECT_EQ(recebido, imprimir("A\rB") + RASTER_TESTE);
    ASSERT_EQ(::tcgetattr(t, &modo), 0);
    EXPECT_EQ(::cfgetospeed(&modo), static_cast<speed_t>(B9600));
    EXPECT_EQ(modo.c_oflag & OPOST, 0u);
    EXPECT_NE(modo.c_cflag & CLOCAL, 0u);
    ::close(t);
    ::close(mestre);
}

struct CasoAtivacao {
    const char* nome;
    std::function<void(PosPrinter&, const QString& dir)> ajuste;
};
void PrintTo(const CasoAtivacao& c, std::ostream* os) { *os << c.nome; }


class PosPrinterAtivacaoTest : public PosPrinterTest,
                               public ::testing::WithParamInterface<CasoAtivacao> {};

TEST_P(PosPrinterAtivacaoTest, FailsWithoutThrowing) {
    PosPrinter p;
    configurar(p, PosPrinterModelo::ppEscPosEpson);
    ASSERT_TRUE(p.Ativar()) << p.UltimoErro();  // a failed re-activation leaves it inactive
    GetParam().ajuste(p, dir.path());
    bool ativou = true;
    EXPECT_NO_THROW(ativou = p.Ativar());
    EXPECT_FALSE(ativou);
    EXPECT_FALSE(p.Ativo());
    EXPECT_FALSE(p.UltimoErro().empty());
    p.Buffer.setText("A");
    EXPECT_THROW(p.Imprimir(), PosPrinterErro);
    EXPECT_THROW(p.ImprimirImagemStream(bitmap_teste()), PosPrinterErro);
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, PosPrinterAtivacaoTest,
    ::testing::Values(
        CasoAtivacao{"pasta_inexistente",
                     [](PosPrinter& p, const QString& d) {
                         p.Porta = (d + "/nao/existe/impressora.prn").toStdString();
                     }},
        CasoAtivacao{"dispositivo_ausente",
                     [](PosPrinter& p, const QString&) { p.Porta = "/dev/zirmo_sem_impressora"; }},
        CasoAtivacao{"tcp_recusado",
                     [](PosPrinter& p, const QString&) {
                         p.Porta = "TCP:127.0.0.1:" + std::to_string(porta_fechada());
                     }},
        CasoAtivacao{"tcp_sem_host", [](PosPrinter& p, const QString&) { p.Porta = "TCP::9100"; }},
        CasoAtivacao{"porta_vazia", [](PosPrinter& p, const QString&) { p.Porta.clear(); }},
        CasoAtivacao{"caminho_relativo", [](PosPrinter& p, const QString&) { p.Porta = "LPT1"; }},
        CasoAtivacao{"modelo_recusado",
                     [](PosPrinter& p, const QString&) {
                         p.Modelo = PosPrinterModelo::ppEscBematech;
                     }},
        CasoAtivacao{"modelo_fora_da_lista",
                     [](PosPrinter& p, const QString&) { p.Modelo = static_cast<PosPrinterModelo>(99); }},
        CasoAtivacao{"utf8_em_escpos",
                     [](PosPrinter& p, const QString&) { p.PaginaDeCodigo = PosPaginaCodigo::pcUTF8; }},
        CasoAtivacao{"pagina_fora_da_lista",
                     [](PosPrinter& p, const QString&) {
                         p.PaginaDeCodigo = static_cast<PosPaginaCodigo>(7);
                     }}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
