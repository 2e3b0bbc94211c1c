/*
 * Prints an order's ticket on a POS printer. imprime_comanda_pedven packs the order window's state
 * into a pedido_impressao, and imprime_comanda checks the printer settings, the items and the
 * save, then activates the printer. After that, le_dados_comanda reads the shop header, logo,
 * customer, totals and items from the database, and monta_comanda turns them into tagged text.
 * imprime_logo prints the logo, the text is printed, and the printer is deactivated again. On an
 * exception both the connection and the printer are released before it propagates.
 */
#include "sales/u_imprime_comanda.h"

#include "shell/u_opcoes.h"
#include "shell/u_soma_valores.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/u_posprinter.h"
#include "sales/u_fpedven.h"
#include "shell/u_mensagens.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_janelas.h"

namespace {

// A database text placed in the document prints as written, never as tags.
QString literal(const QString& texto) {
    return QString::fromStdString(posprinter_literal(texto.toStdString()));
}

// A whole number right-aligned with blanks in at least `largura`
// characters; nothing for NULL.
QString inteiro_alinhado(const QVariant& valor, int largura) {
    if (valor.isNull()) return QString();
    // rightJustified pads but never cuts: 7 at width 2 gives " 7", while 123 stays "123".
    return QString::number(valor.toLongLong()).rightJustified(largura, u' ');
}

QString cents_esquerda(int64_t centavos, int largura) {
    // The formatted amount is padded on the left to at least `largura` characters; longer text is
    // kept whole.
    return formata_centavos(centavos).rightJustified(largura, u' ');
}

}  // namespace

dados_comanda le_dados_comanda(int id_pedven, const QString& ds_endereco) {
    FechaConexaoAoSair fecha;
    dados_comanda d;
    d.id_pedven = id_pedven;
    d.ds_endereco = ds_endereco;

    dm->conectaire();
    TConsulta& q1 = dm->MySQL1;
    q1.Close();
    // Each header line from the row of its option every reader takes.
    q1.SQL("SELECT   COALESCE(" + sql_opcao_unidade("nmLic") + ",'') AS nmLic,   COALESCE(" + sql_opcao_unidade("cnpjLic") +
           ",'') AS cnpjLic,   COALESCE(" + sql_opcao_unidade("foneLic") + ",'') AS foneLic,   COALESCE(" + sql_opcao_unidade("end1Lic") +
           ",'') AS end1Lic,   COALESCE(" + sql_opcao_unidade("end2Lic") + ",'') AS end2Lic,   COALESCE(" + sql_opcao_unidade("end3Lic") +
           ",'') AS end3Lic,   COALESCE(" + sql_opcao_unidade("url1Lic") + ",'') AS url1Lic,    COALESCE(" +
           sql_opcao_unidade("end2Lic", QStringLiteral("PU.DS_PARAMETRO_UNI || ' '")) + ",'') || '  ' ||   COALESCE(" + sql_opcao_unidade("end3Lic") +
           ",'') AS dsCepCity FROM RDB$DATABASE;");
    q1.Open();
    // With no row the four header texts stay empty and monta_comanda leaves out the whole header
    // block.
    if (!q1.eof()) {
        d.nm_lic = q1.campo_texto("nmLic").trimmed();
        d.end1_lic = q1.campo_texto("end1Lic").trimmed();
        d.ds_cep_city = q1.campo_texto("dsCepCity").trimmed();
        d.fone_lic = q1.campo_texto("foneLic").trimmed();
    }
    q1.Close();

    TConsulta& q3 = dm->MySQL3;
    q3.Close();
    q3.SQL("SELECT " + sql_opcao_unidade("logoLic_BMP", QStringLiteral("PU.FL_PARAMETRO_FILE")) +
           " AS FL_PARAMETRO_FILE FROM RDB$DATABASE;");
    q3.Open();
    // With no row or a NULL file the logo stays empty, and imprime_logo then prints nothing.
    if (!q3.eof()) d.logo = q3.campo("FL_PARAMETRO_FILE").toByteArray();
    q3.Close();

    // The items total in the two parts no stored amounts overflow.
    q3.SQL("SELECT UPPER(COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR)) AS NMCLIFOR, PV.DTHR_PEDVEN, PV.TP_FRETE, COALESCE(PV.DS_FORMA_PAGTO_PREV, '') AS DSFORPAGPREV, PV.OP_TROCO, PV.VL_TROCO_PARA, " +
           sql_colunas_total_itens(QStringLiteral("PV.ID_PEDVEN_L")) +
           " FROM PEDVEN PV JOIN CLIFOR CF ON PV.ID_CLIFOR = CF.ID_CLIFOR WHERE PV.ID_PEDVEN_L = :IDPV;");
    q3.bind_int("IDPV", id_pedven);
    q3.Open();
    // The order is matched on ID_PEDVEN_L; with no row the customer, date, payment and totals keep
    // their defaults.
    if (!q3.eof()) {
        d.nm_clifor = q3.campo_texto("NMCLIFOR").trimmed();
        d.dthr_pedven = q3.campo_datahora("DTHR_PEDVEN");
        d.tp_frete = q3.campo_int("TP_FRETE");
        d.ds_forma_pagto_prev = q3.campo_texto("DSFORPAGPREV").trimmed();
        // Only a stored 1 asks for the change line.
        d.op_troco = q3.campo_int("OP_TROCO") == 1;
        d.vl_troco_para = q3.campo_centavos("VL_TROCO_PARA");
        d.vl_total_ped = le_total_centavos(q3);
    }
    q3.Close();

    TConsulta& q2 = dm->MySQL2;
    q2.Close();
    // Items come in item-id order, and NRSEQ numbers them 1, 2, 3… in that same order; the name is
    // cut or padded to exactly 20 characters.
    q2.SQL("SELECT     PP.ID_PEDVEN_PRODSERV_L, PP.ID_PRODSERV,     RPAD(LEFT(COALESCE(PS.NM_PRODSERV_S,PS.NM_PRODSERV_L),20),20,' ') AS NMPRODSERV,     PP.QT_VENDA, PP.VL_UNITARIO, CAST(PP.QT_VENDA AS BIGINT) AS QTVENDA,    PP.VL_TOTAL, PP.VL_DESCONTO, PP.VL_TOTAL_FINAL,     ROW_NUMBER() OVER (ORDER BY PP.ID_PEDVEN_PRODSERV_L) AS NRSEQ FROM PEDVEN_PRODSERV PP JOIN PRODSERV PS ON PP.ID_PRODSERV = PS.ID_PRODSERV WHERE (PP.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
    q2.bind_int("IDPVL", id_pedven);
    q2.Open();
    while (!q2.eof()) {
        item_comanda it;
        // The position and the whole quantity fill their fields and are
        // never cut: an order of a hundred items or more, or of a thousand
        // units of one, prints its lines longer.
        it.nrseq = inteiro_alinhado(q2.campo("NRSEQ"), 2);
        it.nmprodserv = q2.campo_texto("NMPRODSERV");
        it.qtvenda = inteiro_alinhado(q2.campo("QTVENDA"), 3);
        // Both are kept as doubles so monta_comanda can derive the unit price from them.
        it.qt_venda = q2.campo_double("QT_VENDA");
        it.vl_total_final = q2.campo_double("VL_TOTAL_FINAL");
        d.itens.push_back(it);
        q2.Next();
    }
    q2.Close();
    return d;
}

QString monta_comanda(const dados_comanda& d) {
    QStringList linhas;

    QString cabecalho = QStringLiteral("</zera><c>");
    // The rules and header lines appear only when at least one of the four texts is non-empty;
    // otherwise the header is just the opening tags.
    if (!d.nm_lic.isEmpty() || !d.end1_lic.isEmpty() || !d.ds_cep_city.isEmpty() || !d.fone_lic.isEmpty()) {
        cabecalho += QStringLiteral("</linha_simples>");
        if (!d.nm_lic.isEmpty()) cabecalho += "  </fn><n>" + literal(d.nm_lic) + "</n></lf>";
        if (!d.end1_lic.isEmpty()) cabecalho += "  <c>" + literal(d.end1_lic) + "</lf>";
        if (!d.ds_cep_city.isEmpty()) cabecalho += "   " + literal(d.ds_cep_city) + "</c></lf>";
        if (!d.fone_lic.isEmpty()) cabecalho += "  </fn><n>" + literal(d.fone_lic) + "</lf>";
        cabecalho += QStringLiteral("</linha_dupla>");
    }
    linhas << cabecalho;

    // The number is zero-padded to six digits, e.g. 42 becomes "PEDIDO Nº 000042"; longer numbers
    // print in full.
    linhas << QStringLiteral("<e><ce>PEDIDO Nº %1</ce></e>").arg(d.id_pedven, 6, 10, QChar(u'0'));

    const QString data_hora = d.dthr_pedven.isValid()
                                  ? d.dthr_pedven.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                  : QString();
    // A freight type of 0 adds the ENTREGA mark after the date; any other value indents the date
    // instead.
    if (d.tp_frete == 0)
        linhas << "</FN>" + data_hora + "       <in><e><n> ENTREGA </in></e></n>";
    else
        linhas << "</FN>            " + data_hora;

    linhas << "<c><e><a><n>" + literal(d.nm_clifor) + "</c></e></a></n></fn>";

    const QString endereco = d.ds_endereco.trimmed();
    // The address line is printed only when the trimmed address is non-empty.
    if (!endereco.isEmpty()) linhas << "</fn>" + literal(endereco);

    linhas << QStringLiteral("</linha_dupla>");
    linhas << "<c><n> #  ITEM" + QString(25, u' ') + "QT" + QString(4, u' ') + "VL UNIT" +
                  QString(2, u' ') + "VL TOTAL</c></n>";

    // Each line's total fits its column; their sum may not fit 64 bits.
    long double soma = 0;
    for (const item_comanda& it : d.itens) {
        // The unit price is the line's final total divided by its quantity, rounded to two places:
        // 10.00 over 3 units prints 3.33.
        const long double unitario =
            arredonda(2, static_cast<long double>(it.vl_total_final) / static_cast<long double>(it.qt_venda));
        // The sum adds these converted totals, so the TOTAL line matches the line totals as
        // printed rather than the raw doubles.
        const int64_t total = centavos_de_valor(it.vl_total_final);
        linhas << it.nrseq + " <n>" + literal(it.nmprodserv) + "</n>" + it.qtvenda + " " +
                      formata_valor(unitario).rightJustified(8, u' ') + " <n>" + cents_esquerda(total, 6) +
                      "</n>";
        soma += total;
    }

    linhas << QStringLiteral("</FN></linha_simples>");
    // The label and amount together are right-aligned in 28 characters.
    linhas << "<c><e><a>" + ("TOTAL R$ " + formata_soma_centavos(soma)).rightJustified(28, u' ') + "</c></e></a>";
    linhas << QStringLiteral("</fn> ");
    linhas << "<n><ce>FORMA PAGTO: " + literal(d.ds_forma_pagto_prev) + "</ce></n>";
    if (d.op_troco)
        linhas << "<n><ce>(TROCO PARA R$ " + formata_centavos(d.vl_troco_para) + " >> R$ " +
                      formata_soma_centavos(static_cast<long double>(d.vl_troco_para) - d.vl_total_ped) + ")</ce></n>";
    // Four blank lines feed the paper before the cut.
    for (int i = 0; i < 4; ++i) linhas << QStringLiteral("</fn> ");
    linhas << QStringLiteral("</corte_total>");
    // Lines are separated by carriage returns.
    return linhas.join(u'\r');
}

bool ativar_printer(PosPrinter& impressora, bool ativar, QWidget* janela) {
    // Deactivation cannot fail here and always reports true.
    if (!ativar) {
        impressora.Desativar();
        return true;
    }
    const JanelaDesabilitada desabilitada(janela);

    const QString secao = QStringLiteral("PosPrinter");
    // Port, model (default 1) and code page (default 2) come from the PosPrinter section; every
    // other setting is fixed.
    impressora.Porta = le_ini(secao, QStringLiteral("Porta"), QString()).toStdString();
    impressora.Modelo = static_cast<PosPrinterModelo>(le_ini_int(secao, QStringLiteral("Modelo"), 1));
    impressora.ArqLOG.clear();
    impressora.LinhasBuffer = 0;
    impressora.LinhasEntreCupons = 0;
    impressora.EspacoEntreLinhas = 0;
    // 42 columns in the normal font, with the paper cut and the tags translated rather than
    // ignored.
    impressora.ColunasFonteNormal = 42;
    impressora.ControlePorta = false;
    impressora.CortaPapel = true;
    impressora.TraduzirTags = true;
    impressora.IgnorarTags = false;
    impressora.PaginaDeCodigo = static_cast<PosPaginaCodigo>(le_ini_int(secao, QStringLiteral("PaginaDeCodigo"), 2));
    impressora.ConfigBarras.MostrarCodigo = false;
    impressora.ConfigBarras.LarguraLinha = 0;
    impressora.ConfigBarras.Altura = 0;
    impressora.ConfigQRCode.Tipo = 2;
    impressora.ConfigQRCode.LarguraModulo = 4;
    impressora.ConfigQRCode.ErrorLevel = 0;
    impressora.ConfigLogo.KeyCode1 = 32;
    impressora.ConfigLogo.KeyCode2 = 32;
    impressora.ConfigLogo.FatorX = 1;
    impressora.ConfigLogo.FatorY = 1;

    impressora.Ativar();
    // The result is whatever Ativo reports after Ativar.
    return impressora.Ativo();
}

void imprime_logo(PosPrinter& impressora, const QByteArray& imagem) {
    if (imagem.isEmpty()) return;
    QImage bitmap;
    // A broken logo row must not cost the ticket.
    if (!bitmap.loadFromData(imagem) || bitmap.isNull()) return;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Any format QImage reads is re-encoded as BMP in memory before it is sent.
    if (!bitmap.save(&stream, "BMP")) return;
    // Saving leaves the buffer at its end; rewinding lets the printer read the image from the
    // start.
    stream.seek(0);
    impressora.ImprimirImagemStream(stream);
}

std::optional<QString> imprime_comanda(PosPrinter& impressora, const pedido_impressao& pedido) {
    QString erro;
    bool falhou = false;

    const QString secao = QStringLiteral("PosPrinter");
    // The checks do not stop at the first failure: each failing one overwrites erro, so the last
    // failing message is returned. The save and the activation run even when the settings or items
    // are missing; with no items and a failed save, the save's error is returned.
    if (le_ini(secao, QStringLiteral("Porta")).isEmpty() || le_ini(secao, QStringLiteral("Modelo")).isEmpty() ||
        le_ini(secao, QStringLiteral("PaginaDeCodigo")).isEmpty()) {
        erro = QString::fromUtf8(MSG_IMPRESSORA_NAO_CONFIGURADA);
        falhou = true;
    }
    if (!pedido.tem_itens) {
        erro = QString::fromUtf8(MSG_PEDIDO_SEM_ITENS);
        falhou = true;
    }
    QString erro_gravacao;
    if (!pedido.grava(erro_gravacao)) {
        erro = erro_gravacao;
        falhou = true;
    }
    if (!ativar_printer(impressora, true, pedido.janela)) {
        erro = QString::fromUtf8(MSG_ERRO_ATIVAR_IMPRESSORA);
        falhou = true;
    }
    // Nothing is read or printed unless every check passed.
    if (falhou) return erro;

    try {
        // id_pedven is called only after grava, so it yields the id as it stands after the save.
        const dados_comanda d = le_dados_comanda(pedido.id_pedven(), pedido.endereco);
        imprime_logo(impressora, d.logo);
        impressora.Buffer.setText(monta_comanda(d).toStdString());
        impressora.Imprimir(std::string(), false, true, true, 1);
        // After a successful print the printer is deactivated again.
        ativar_printer(impressora, false, pedido.janela);
    } catch (...) {
        // Nothing of a failed print stays open: neither the connection nor
        // the printer's port.
        try { dm->desconectaire(); } catch (...) {}
        impressora.Desativar();
        throw;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

PosPrinter& impressora_pedven(TfPedVen* janela) { return *janela->impressora; }

// Uses the window's own printer and passes the window as the one to disable.
bool ativar_printer(TfPedVen* janela, bool ativar) { return ativar_printer(impressora_pedven(janela), ativar, janela); }

void imprime_comanda_pedven(TfPedVen* janela) {
    mensagens::protegido(janela, [janela] {
        pedido_impressao p;
        for (const dados_itens& it : janela->ar_itens)
            if (it.qt_venda > 0 && !it.excluido) p.tem_itens = true;
        // The order is saved through the window; on failure the error text comes from pv_ds_erro.
        p.grava = [janela](QString& erro) {
            if (janela->gravou_venda()) return true;
            erro = pv_ds_erro;
            return false;
        };
        p.id_pedven = [] { return pv_id_pedven; };
        // The address goes on the ticket only while its label is visible in the window.
        if (janela->lbl_DS_ENDERECO->isVisibleTo(janela)) p.endereco = janela->ds_endereco;
        p.janela = janela;
        const auto erro = imprime_comanda(impressora_pedven(janela), p);
        // A check's failure message is shown in red in the window's message area.
        if (erro) janela->mostra_msg(*erro, QColor(0xFF, 0x00, 0x00), true);
    });
}
