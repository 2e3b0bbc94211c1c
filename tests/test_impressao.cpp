// The comanda: the tagged document built from an order's rows, the bytes a
// receipt printer on a file port receives, and the print command's checks.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSqlQuery>
#include <QEvent>
#include <QWidget>
#include <vector>
#include <atomic>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/u_posprinter.h"
#include "sales/u_comanda.h"
#include "sales/u_fpedven.h"
#include "sales/u_imprime_comanda.h"
#include "shell/u_mensagens.h"
#include "shell/u_ini.h"
#include "support/base_teste.h"
#include "support/sementes_vendas.h"
#include "support/teclado.h"

namespace {

QByteArray le_arquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Compares with a checked-in expected file. A mismatch leaves the actual
// output beside the build for inspection; ZIRMO_GRAVA_ESPERADOS=1 rewrites
// the expected file instead (review the diff before committing it).
void confere_esperado(const QString& nome, const QByteArray& atual) {
    const QString esperado_caminho = QStringLiteral(ZIRMO_SOURCE_DIR "/tests/expected/") + nome;
    if (qEnvironmentVariable("ZIRMO_GRAVA_ESPERADOS") == QLatin1String("1")) {
        QFile f(esperado_caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(atual);
        return;
    }
    const QByteArray esperado = le_arquivo(esperado_caminho);
    ASSERT_FALSE(esperado.isEmpty()) << "expected file missing: " << esperado_caminho.toStdString();
    if (atual != esperado) {
        const QString atual_caminho = QStringLiteral(ZIRMO_BINARY_DIR "/atual_") + nome;
        QFile f(atual_caminho);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(atual);
        ADD_FAILURE() << nome.toStdString() << " differs from the expected file; actual output in "
                      << atual_caminho.toStdString();
    }
}

QByteArray bmp_logo() {
    // A small checkered bitmap: two bytes wide, four rows.
    QImage img(16, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) img.setPixel(x, y, ((x / 4 + y) % 2) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QByteArray dados;
    QBuffer b(&dados);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return dados;
}

const QString ENDERECO = QStringLiteral("Rua das Flores,120 - Centro\r\n13010-000      Campinas/SP");

}  // namespace

class ImpressaoComanda : public BaseTeste {
protected:
    void SetUp() override {
        BaseTeste::SetUp();
        sementes::venda_basica();
    }

    void cabecalho_uni(const QString& op, const QString& valor) {
        sementes::executa("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI) "
                          "VALUES ((SELECT COALESCE(MAX(ID_PARAMETRO_UNI), 0) + 1 FROM PARAMETRO_UNI), ?, ?)",
                          {op, valor});
    }
    void cabecalho_completo() {
        cabecalho_uni("nmLic", "  Padaria Boa Massa  ");
        cabecalho_uni("cnpjLic", "12.345.678/0001-90");
        cabecalho_uni("end1Lic", "Av. Brasil, 1500");
        cabecalho_uni("end2Lic", "13000-000");
        cabecalho_uni("end3Lic", "Campinas/SP");
        cabecalho_uni("foneLic", "(19) 3232-0000");
        cabecalho_uni("url1Lic", "https://padaria.example");
    }
    void logo(const QByteArray& dados) {
        sementes::executa("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, OP_HAS_FILE, FL_PARAMETRO_FILE) "
                          "VALUES (900, 'logoLic_BMP', 1, ?)",
                          {dados});
    }

    // Delivery on 05/03/2024 14:07 with change for 100,00 and three items
    // totalling 57,50, one of them without a short name.
    int pedido_entrega() {
        sementes::prodserv({.id = 5, .nome_s = "", .nome_l = "Torta de limão com merengue italiano"});
        sementes::pedido p;
        p.id_clifor = 1;
        p.tp_frete = 0;
        p.dthr = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31));
        p.forma_pagto = "Dinheiro";
        p.troco = true;
        p.troco_para = 10000;
        const int id = sementes::pedven(p);
        sementes::pedven_item(id, {.id_prodserv = 1, .qt = 2, .vl_unitario = 550});
        sementes::pedven_item(id, {.id_prodserv = 3, .qt = 3, .vl_unitario = 400, .vl_desconto = 200});
        sementes::pedven_item(id, {.id_prodserv = 5, .qt = 1, .vl_unitario = 3650});
        return id;
    }

    // Pick-up with no payment form, no change and item totals past the
    // field widths.
    int pedido_retirada() {
        sementes::pedido p;
        p.id_clifor = 1;
        p.tp_frete = 1;
        p.dthr = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
        const int id = sementes::pedven(p);
        sementes::pedven_item(id, {.id_prodserv = 2, .qt = 1, .vl_unitario = 123456});
        sementes::pedven_item(id, {.id_prodserv = 3, .qt = 10, .vl_unitario = 876544});
        return id;
    }

    void configura_impressora(const QString& porta, int modelo, int pagina) {
        grava_ini("PosPrinter", "Porta", porta);
        grava_ini_int("PosPrinter", "Modelo", modelo);
        grava_ini_int("PosPrinter", "PaginaDeCodigo", pagina);
    }

    QString porta_arquivo() const { return dir_->filePath("impressora.prn"); }

    struct apos_impressao {
        QString msg;          // the message line, empty when hidden
        bool ativa = false;   // the window's printer afterwards
    };

    // Opens the order as the main window does and prints it from there.
    apos_impressao imprime_pela_janela(int id_pedven, int id_clifor = 1) {
        apos_impressao r;
        mensagens::fila_modal([&r](QDialog* d) {
            auto* j = static_cast<TfPedVen*>(d);
            j->btn_Print->click();
            r.msg = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
            r.ativa = impressora_pedven(j).Ativo();
            return d->result();
        });
        abre_pedven(nullptr, id_pedven, id_clifor, 1, 0, 1, 1);
        return r;
    }
};

// ---- the tagged document ------------------------------------------------------

TEST_F(ImpressaoComanda, DeliveryWithHeaderChangeAndTwoLineAddress) {
    cabecalho_completo();
    const int id = pedido_entrega();
    const QString doc = monta_comanda(le_dados_comanda(id, ENDERECO));
    EXPECT_FALSE(dm->conectado());
    confere_esperado("comanda_entrega.txt", doc.toUtf8());

    // Item lines hold 42 characters of text between their tags.
    for (const QString& l : doc.split(u'\r')) {
        if (!l.startsWith(QStringLiteral(" 1 <n>")) && !l.startsWith(QStringLiteral(" 2 <n>"))) continue;
        QString texto = l;
        texto.remove(QStringLiteral("<n>"));
        texto.remove(QStringLiteral("</n>"));
        EXPECT_EQ(texto.size(), 42) << texto.toStdString();
    }
}

TEST_F(ImpressaoComanda, PickUpWithoutHeaderRowsAndALongTotal) {
    const int id = pedido_retirada();
    const QString doc = monta_comanda(le_dados_comanda(id, QString()));
    confere_esperado("comanda_retirada.txt", doc.toUtf8());
    EXPECT_EQ(doc.split(u'\r').first(), "</zera><c>");
}

TEST_F(ImpressaoComanda, OnlyThePhoneRowAndTagLikeTextsPrintLiterally) {
    cabecalho_uni("foneLic", "(19) 3232-0000");
    sementes::clifor({.id = 20, .nome = "Cliente", .nome_pref = "</corte_total> <n>Zé"});
    sementes::prodserv({.id = 6, .nome_s = "<e>Pão</e>"});
    sementes::pedido p;
    p.id_clifor = 20;
    p.tp_frete = 1;
    p.dthr = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    p.forma_pagto = "Pix <c>";
    const int id = sementes::pedven(p);
    sementes::pedven_item(id, {.id_prodserv = 6, .qt = 1, .vl_unitario = 400});

    const QString doc = monta_comanda(le_dados_comanda(id, QStringLiteral("Rua <a>, 1")));
    confere_esperado("comanda_literal.txt", doc.toUtf8());

    // Printed, the customer's name cuts nothing: one cut, at the end.
    configura_impressora(porta_arquivo(), 1, 2);
    ASSERT_EQ(imprime_pela_janela(id, 20).msg, QString());
    const QByteArray bytes = le_arquivo(porta_arquivo());
    const QByteArray corte("\x1dV\x00", 3);
    EXPECT_EQ(bytes.count(corte), 1);
    EXPECT_TRUE(bytes.endsWith(corte));
    EXPECT_TRUE(bytes.contains("</CORTE_TOTAL> <N>Z"));
}

// ---- the printed ticket ---------------------------------------------------------

TEST_F(ImpressaoComanda, FullTicketForAnEscPosPrinterInCodePage850) {
    cabecalho_completo();
    logo(bmp_logo());
    const int id = pedido_entrega();
    configura_impressora(porta_arquivo(), 1, 2);

    const auto r = imprime_pela_janela(id);
    EXPECT_EQ(r.msg, QString());
    EXPECT_FALSE(r.ativa);
    EXPECT_FALSE(dm->conectado());
    EXPECT_TRUE(mensagens::registros().empty());
    // Printing stores the order first.
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);

    const QByteArray bytes = le_arquivo(porta_arquivo());
    confere_esperado("comanda_modelo1_cp850.bin", bytes);
    // The logo goes out as a raster image before any text.
    const qsizetype raster = bytes.indexOf(QByteArray("\x1dv0", 3));
    ASSERT_GE(raster, 0);
    EXPECT_LT(raster, bytes.indexOf("PEDIDO"));
    // "Nº" in code page 850.
    EXPECT_TRUE(bytes.contains(QByteArray("PEDIDO N\xa7 ")));
}

// Older data may hold two rows of one unit option (the web replaced a row
// under a new id): every header line and the logo are read from the row of
// the highest id, and the comanda prints.
TEST_F(ImpressaoComanda, TwoRowsOfAUnitOptionPrintTheOneOfTheHighestId) {
    const int id = pedido_entrega();
    configura_impressora(porta_arquivo(), 1, 2);
    struct Caso {
        const char* chave;
        const char* valor;  // the second row's
    } casos[] = {{"nmLic", "Padaria Nova Massa"}, {"cnpjLic", "98.765.432/0001-10"}, {"foneLic", "(19) 4004-4004"},
                 {"end1Lic", "Rua Nova, 77"},      {"end2Lic", "13999-999"},          {"end3Lic", "Valinhos/SP"},
                 {"url1Lic", "https://nova.example"}, {"logoLic_BMP", ""}};
    QByteArray outro_logo = bmp_logo();
    outro_logo[outro_logo.size() - 1] = static_cast<char>(~outro_logo.at(outro_logo.size() - 1));
    for (const Caso& c : casos) {
        for (const bool mais_nova : {true, false}) {
            SCOPED_TRACE(std::string(c.chave) + (mais_nova ? ", second row newer" : ", second row older"));
            const bool e_logo = QByteArray(c.chave) == "logoLic_BMP";
            sementes::executa("DELETE FROM PARAMETRO_UNI");
            // Ids 10 to 16 for the header, 900 for the logo; the second row
            // above or below its key's.
            sementes::executa("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI) VALUES (9, 'outro')");
            cabecalho_completo();
            logo(bmp_logo());
            const int id_segunda = e_logo ? (mais_nova ? 950 : 800) : (mais_nova ? 500 : 5);
            if (e_logo)
                sementes::executa("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, OP_HAS_FILE, "
                                  "FL_PARAMETRO_FILE) VALUES (?, 'logoLic_BMP', 1, ?)",
                                  {id_segunda, outro_logo});
            else
                sementes::executa("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI) "
                                  "VALUES (?, ?, ?)",
                                  {id_segunda, QString(c.chave), QString::fromUtf8(c.valor)});
            const auto valor_de = [&](const char* chave, const char* original) {
                return QString::fromUtf8(mais_nova && QByteArray(c.chave) == chave ? c.valor : original);
            };

            dados_comanda d;
            ASSERT_NO_THROW(d = le_dados_comanda(id, ENDERECO));
            EXPECT_EQ(d.nm_lic, valor_de("nmLic", "Padaria Boa Massa"));
            EXPECT_EQ(d.end1_lic, valor_de("end1Lic", "Av. Brasil, 1500"));
            EXPECT_EQ(d.ds_cep_city,
                      valor_de("end2Lic", "13000-000") + "   " + valor_de("end3Lic", "Campinas/SP"));
            EXPECT_EQ(d.fone_lic, valor_de("foneLic", "(19) 3232-0000"));
            EXPECT_EQ(d.logo, e_logo && mais_nova ? outro_logo : bmp_logo());

            // And it prints, with the row read.
            QFile::remove(porta_arquivo());
            ASSERT_EQ(imprime_pela_janela(id).msg, QString());
            EXPECT_TRUE(mensagens::registros().empty());
            const QByteArray bytes = le_arquivo(porta_arquivo());
            EXPECT_TRUE(bytes.contains(d.nm_lic.toLatin1())) << d.nm_lic.toStdString();
        }
    }
}

TEST_F(ImpressaoComanda, AnUnreadableLogoIsSkippedAndTheTicketStillPrints) {
    const int id = pedido_entrega();
    configura_impressora(porta_arquivo(), 1, 2);
    ASSERT_EQ(imprime_pela_janela(id).msg, QString());
    const QByteArray sem_logo = le_arquivo(porta_arquivo());
    ASSERT_FALSE(sem_logo.isEmpty());
    QFile::remove(porta_arquivo());

    logo(QByteArray("BM not really a bitmap"));
    ASSERT_EQ(imprime_pela_janela(id).msg, QString());
    EXPECT_EQ(le_arquivo(porta_arquivo()), sem_logo);
    EXPECT_TRUE(mensagens::registros().empty());
}

TEST_F(ImpressaoComanda, APrinterThatTakesNoBytesFailsThePrintAndTheWindowStaysUsable) {
    // A named pipe whose reader never reads stands for a printer that is
    // off or out of paper; the logo alone is more than the pipe holds.
    const QString fifo = dir_->filePath("impressora.fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int leitor = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leitor, 0);
    // Should the print never give up, the pipe is drained after a while so
    // the test fails instead of hanging.
    std::atomic<bool> fim{false};
    std::thread vigia([&] {
        for (int i = 0; i < 600 && !fim; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char buf[4096];
        while (!fim)
            if (::read(leitor, buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QImage img(504, 2400, QImage::Format_Mono);
    img.fill(1);
    QByteArray bmp;
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    logo(bmp);
    const int id = pedido_entrega();
    configura_impressora(fifo, 1, 2);

    double segundos = -1;
    bool habilitada = false;
    QString msg;
    mensagens::fila_modal([&](QDialog* d) {
        auto* j = static_cast<TfPedVen*>(d);
        const auto inicio = std::chrono::steady_clock::now();
        j->btn_Print->click();
        segundos = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                       .count() / 1000.0;
        habilitada = j->isEnabled() && j->btn_Print->isEnabled();
        msg = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
        return d->result();
    });
    abre_pedven(nullptr, id, 1, 1, 0, 1, 1);
    fim = true;
    vigia.join();
    ::close(leitor);

    EXPECT_LT(segundos, 15.0);
    EXPECT_GE(segundos, 4.0);
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_TRUE(mensagens::registros()[0].texto.startsWith("Falha ao enviar para a impressora"))
        << mensagens::registros()[0].texto.toStdString();
    EXPECT_TRUE(habilitada);
    EXPECT_EQ(msg, QString());
}

struct caso_falha_impressao {
    const char* nome;
    const char* porta;        // empty: a file port in the test's folder
    const char* ddl;          // a change that makes a statement fail, or nullptr
};

void PrintTo(const caso_falha_impressao& c, std::ostream* os) { *os << c.nome; }

class FalhaImpressao : public ImpressaoComanda, public ::testing::WithParamInterface<caso_falha_impressao> {};

TEST_P(FalhaImpressao, EndsInAnErrorBoxWithTheConnectionAndThePrinterClosed) {
    const caso_falha_impressao& c = GetParam();
    const int id = pedido_entrega();
    const QString porta = *c.porta ? QString::fromUtf8(c.porta) : porta_arquivo();
    configura_impressora(porta, 1, 2);
    if (c.ddl) sql(QString::fromUtf8(c.ddl));

    const auto r = imprime_pela_janela(id);
    ASSERT_EQ(mensagens::registros().size(), 1u);
    EXPECT_EQ(mensagens::registros()[0].tipo, mensagens::Tipo::Erro);
    EXPECT_EQ(r.msg, QString()) << "the message line is left alone";
    EXPECT_FALSE(r.ativa);
    EXPECT_FALSE(dm->conectado());
    if (!*c.porta) { EXPECT_TRUE(le_arquivo(porta).isEmpty()); }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaImpressao,
    ::testing::Values(
        // The header query can no longer be prepared.
        caso_falha_impressao{"leitura_do_banco", "", "ALTER TABLE PARAMETRO_UNI DROP DS_PARAMETRO_UNI"},
        // The port opens, but every write fails.
        caso_falha_impressao{"envio_a_impressora", "/dev/full", nullptr}),
    [](const auto& info) { return std::string(info.param.nome); });

// Records every change of a window's enabled state, as it happens.
class EstadosHabilitado : public QObject {
public:
    explicit EstadosHabilitado(QWidget* w) : w_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::EnabledChange) estados.push_back(w_->isEnabled());
        return false;
    }
    std::vector<bool> estados;

private:
    QWidget* w_;
};

TEST_F(ImpressaoComanda, ActivationTakesTheSettingsAndDisablesTheWindowMeanwhile) {
    QWidget janela;
    configura_impressora(porta_arquivo(), 0, 6);
    PosPrinter imp;
    EstadosHabilitado vistos(&janela);
    EXPECT_TRUE(ativar_printer(imp, true, &janela));
    // Disabled while the printer was being activated, enabled again after.
    EXPECT_EQ(vistos.estados, (std::vector<bool>{false, true}));
    EXPECT_TRUE(janela.isEnabled());
    EXPECT_EQ(imp.Porta, porta_arquivo().toStdString());
    EXPECT_EQ(imp.Modelo, PosPrinterModelo::ppTexto);
    EXPECT_EQ(imp.PaginaDeCodigo, PosPaginaCodigo::pc1252);
    EXPECT_EQ(imp.ColunasFonteNormal, 42);
    EXPECT_FALSE(imp.ConfigBarras.MostrarCodigo);
    EXPECT_TRUE(ativar_printer(imp, false, &janela));
    EXPECT_FALSE(imp.Ativo());

    // A model whose commands the printer layer does not produce.
    grava_ini_int("PosPrinter", "Modelo", 2);
    EXPECT_FALSE(ativar_printer(imp, true, &janela));
    EXPECT_TRUE(janela.isEnabled());
}

// ---- the checks and their order ------------------------------------------------

struct caso_verificacao {
    const char* nome;
    bool porta_valida;     // a file port; otherwise a port that cannot be opened
    bool porta;            // Porta written in the settings file
    bool modelo;           // Modelo written
    bool pagina;           // PaginaDeCodigo written
    bool tem_itens;        // a stored order with items; otherwise a new order without any
    bool grava_ok;         // otherwise the database refuses the store
    const char* erro;      // nullptr: printed; "*": the database's text
    bool ativa_depois;     // the printer as the failed check leaves it
};

void PrintTo(const caso_verificacao& c, std::ostream* os) { *os << c.nome; }

class VerificacaoImpressao : public ImpressaoComanda, public ::testing::WithParamInterface<caso_verificacao> {};

TEST_P(VerificacaoImpressao, TheLastFailedCheckIsShownAndNothingPrints) {
    const caso_verificacao& c = GetParam();
    const int id = c.tem_itens ? pedido_entrega() : 0;
    const QString porta = c.porta_valida ? porta_arquivo() : dir_->filePath("sem_pasta/impressora.prn");
    if (c.porta) grava_ini("PosPrinter", "Porta", porta);
    if (c.modelo) grava_ini_int("PosPrinter", "Modelo", 1);
    if (c.pagina) grava_ini_int("PosPrinter", "PaginaDeCodigo", 2);
    if (!c.grava_ok) {
        sql("CREATE EXCEPTION E_FALHA_GRAVAR 'gravacao recusada'");
        sql("CREATE TRIGGER TG_FALHA FOR PEDVEN BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION E_FALHA_GRAVAR; END");
    }

    const auto r = imprime_pela_janela(id);

    // The order is stored whatever the other checks say.
    if (c.tem_itens)
        EXPECT_EQ(valor(QStringLiteral("SELECT OP_CHANGED_L FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(),
                  c.grava_ok ? 1 : 0);
    else
        EXPECT_EQ(conta("PEDVEN"), c.grava_ok ? 1 : 0);
    EXPECT_TRUE(mensagens::registros().empty());
    EXPECT_FALSE(dm->conectado());

    if (!c.erro) {
        EXPECT_EQ(r.msg, QString());
        EXPECT_FALSE(le_arquivo(porta).isEmpty());
        return;
    }
    if (QByteArray(c.erro) == "*")
        EXPECT_NE(r.msg.indexOf("gravacao recusada"), -1) << r.msg.toStdString();
    else
        EXPECT_EQ(r.msg, QString::fromUtf8(c.erro));
    EXPECT_TRUE(le_arquivo(porta).isEmpty());
    EXPECT_EQ(r.ativa, c.ativa_depois);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoImpressao,
    ::testing::Values(
        caso_verificacao{"tudo_certo", true, true, true, true, true, true, nullptr, false},
        // Activated with model 1 all the same; the message says what is missing.
        caso_verificacao{"sem_modelo", true, true, false, true, true, true, "ERRO! Impressora não configurada", true},
        caso_verificacao{"sem_itens", true, true, true, true, false, true, "ERRO! SEM ITENS NO PEDIDO", true},
        caso_verificacao{"sem_itens_vence_configuracao", true, true, false, false, false, true,
                         "ERRO! SEM ITENS NO PEDIDO", true},
        caso_verificacao{"gravacao_vence_itens", true, true, true, true, false, false, "*", true},
        caso_verificacao{"ativacao_vence_gravacao", false, true, true, true, false, false,
                         "ERRO AO ATIVAR IMPRESSORA", false},
        caso_verificacao{"sem_porta_nao_ativa", true, false, true, true, true, true, "ERRO AO ATIVAR IMPRESSORA",
                         false}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- the clerk's next scan after a print ----------------------------------------

struct caso_scan_apos_impressao {
    const char* nome;
    const char* porta;     // "arquivo": a file port; "sem_pasta": a file in a missing folder
    bool modelo;           // Modelo written in the settings file
    const char* msg;       // the message line after Ctrl+P; empty when the ticket printed
};

void PrintTo(const caso_scan_apos_impressao& c, std::ostream* os) { *os << c.nome; }

// The order window with the clerk's scanner: two products with bar codes.
class ScanNoPedido : public ImpressaoComanda {
protected:
    void SetUp() override {
        ImpressaoComanda::SetUp();
        sementes::prodserv({.id = 7, .nome_s = "Suco de uva", .codigo_barras = "7891000000025"});
        sementes::prodserv({.id = 8, .nome_s = "Queijo prato", .codigo_barras = "7891000000026"});
        sementes::preco(7, 1, 730);
        sementes::preco(8, 1, 1890);
    }
    // A scanner types into whatever has the keyboard: the focused field, or
    // the window itself when no field has it.
    static void escaneia(QWidget* janela, const QString& codigo) {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela;
        teclado::digita(alvo, codigo);
        alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela;
        teclado::tecla(alvo, Qt::Key_Return);
    }
    static int quantidade(const TfPedVen* j, int id_prodserv) {
        for (const dados_itens& it : j->ar_itens)
            if (it.id_prodserv == id_prodserv && !it.excluido) return it.qt_venda;
        return 0;
    }

    // What the window showed around the clerk's two scans.
    struct dois_scans {
        int primeiro = -1;  // quantity of the first code after its scan
        int segundo = -1;   // quantity of the second code after its scan
        QString foco;       // the focused field's name after the second scan
        QString texto_campo;
    };
    // Opens the order, clicks the item field and scans 7891000000025; runs
    // `entre` (what the clerk does next, by keys); then scans 7891000000026
    // without a click, as a scanner goes on where the clerk left off.
    static dois_scans escaneia_antes_e_depois(int id, const std::function<void(TfPedVen*)>& entre) {
        dois_scans r;
        mensagens::fila_modal([&](QDialog* d) {
            auto* j = static_cast<TfPedVen*>(d);
            teclado::ativa(j);
            QTest::mouseClick(j->ed_inc, Qt::LeftButton);
            escaneia(j, "7891000000025");
            r.primeiro = quantidade(j, 7);
            entre(j);
            escaneia(j, "7891000000026");
            r.segundo = quantidade(j, 8);
            r.foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            r.texto_campo = j->ed_inc->text();
            return int(QDialog::Rejected);
        });
        abre_pedven(nullptr, id, 1, 1, 0, 1, 1);
        return r;
    }
};

class ScanAposImpressao : public ScanNoPedido, public ::testing::WithParamInterface<caso_scan_apos_impressao> {};

TEST_P(ScanAposImpressao, TheCodeScannedAfterCtrlPIsAdded) {
    const caso_scan_apos_impressao& c = GetParam();
    const int id = pedido_entrega();
    const QString porta = QByteArray(c.porta) == "arquivo" ? porta_arquivo() : dir_->filePath("sem_pasta/x.prn");
    grava_ini("PosPrinter", "Porta", porta);
    if (c.modelo) grava_ini_int("PosPrinter", "Modelo", 1);
    grava_ini_int("PosPrinter", "PaginaDeCodigo", 2);

    QString msg;
    const dois_scans r = escaneia_antes_e_depois(id, [&](TfPedVen* j) {
        teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : j, Qt::Key_P, Qt::ControlModifier);
        msg = j->lbl_msg->isHidden() ? QString() : j->lbl_msg->text();
    });

    EXPECT_EQ(r.primeiro, 1);
    EXPECT_EQ(msg, QString::fromUtf8(c.msg));
    EXPECT_EQ(le_arquivo(porta).isEmpty(), *c.msg != 0) << "the ticket reaches the port only when it prints";
    EXPECT_EQ(r.segundo, 1);
    EXPECT_EQ(r.foco, "ed_inc");
    EXPECT_EQ(r.texto_campo, QString());
    EXPECT_TRUE(mensagens::registros().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ScanAposImpressao,
    ::testing::Values(caso_scan_apos_impressao{"impresso_na_porta", "arquivo", true, ""},
                      caso_scan_apos_impressao{"porta_que_falha", "sem_pasta", true, "ERRO AO ATIVAR IMPRESSORA"},
                      caso_scan_apos_impressao{"impressora_nao_configurada", "arquivo", false,
                                               "ERRO! Impressora não configurada"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- the clerk's next scan after a finish that did not happen ----------------

struct caso_scan_apos_finalizacao {
    const char* nome;
    // Paid in cash and "Finalizar" clicked, the receipts' write then refused
    // by the database; otherwise Esc in both dialogs.
    bool paga;
    const char* caixa;  // the start of the error box's text; empty when none
};

void PrintTo(const caso_scan_apos_finalizacao& c, std::ostream* os) { *os << c.nome; }

class ScanAposFinalizacao : public ScanNoPedido, public ::testing::WithParamInterface<caso_scan_apos_finalizacao> {};

TEST_P(ScanAposFinalizacao, TheCodeScannedAfterF8IsAddedWhileTheOrderStaysOpen) {
    const caso_scan_apos_finalizacao& c = GetParam();
    const int id = pedido_entrega();
    if (c.paga) {
        sql("CREATE EXCEPTION E_RECEBTO_RECUSADO 'recebimento recusado'");
        sql("CREATE TRIGGER TG_RECEBTO_RECUSADO FOR PEDVEN_RECEBTO BEFORE UPDATE AS BEGIN "
            "EXCEPTION E_RECEBTO_RECUSADO; END");
    }

    bool comanda_aberta = false, aberto = false;
    const dois_scans r = escaneia_antes_e_depois(id, [&](TfPedVen* j) {
        mensagens::fila_modal([&](QDialog* f) {
            auto* cm = static_cast<TfComanda*>(f);
            comanda_aberta = cm->windowTitle() == "FINALIZAR VENDA";
            cm->FormActivate();
            if (c.paga)
                cm->btn_Confirmar->click();
            else
                teclado::tecla(cm, Qt::Key_Escape);
            return cm->result();
        });
        // The payment dialog the finishing dialog opens by itself.
        mensagens::fila_modal([&](QDialog* p) {
            if (c.paga) {
                teclado::tecla(p, Qt::Key_D);  // Dinheiro, the amount still to pay proposed
                teclado::tecla(p, Qt::Key_Return);
            } else {
                teclado::tecla(p, Qt::Key_Escape);
            }
            return p->result();
        });
        teclado::tecla(QApplication::focusWidget() ? QApplication::focusWidget() : j, Qt::Key_F8);
        aberto = j->isVisible();
    });

    EXPECT_TRUE(comanda_aberta);
    EXPECT_TRUE(aberto);
    EXPECT_EQ(r.primeiro, 1);
    EXPECT_EQ(r.segundo, 1);
    EXPECT_EQ(r.foco, "ed_inc");
    EXPECT_EQ(r.texto_campo, QString());
    if (*c.caixa) {
        ASSERT_EQ(mensagens::registros().size(), 1u);
        EXPECT_TRUE(mensagens::registros().front().texto.startsWith(QString::fromUtf8(c.caixa)))
            << mensagens::registros().front().texto.toStdString();
    } else {
        EXPECT_TRUE(mensagens::registros().empty());
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT OP_STATUS_ATEND FROM PEDVEN WHERE ID_PEDVEN_L = %1").arg(id)).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ScanAposFinalizacao,
    ::testing::Values(caso_scan_apos_finalizacao{"desistida_com_esc", false, ""},
                      caso_scan_apos_finalizacao{"gravacao_recusada", true, "Erro ao finalizar venda: \r"}),
    [](const auto& info) { return std::string(info.param.nome); });
