/*
 * Runs the sale's finishing step: a dialog collects payments until they cover the total, and then
 * receipts, change and the order's finish are written to the database. executa_comanda resets the
 * cm_ globals through inicia_comanda and shows TfComanda modally. Its show queues FormActivate,
 * which runs adiciona_recebimento; that opens one TfAddPagamento after another and adds each
 * confirmed amount to cm_recebtos, growing the window by one row per payment. finaliza_pedven is
 * the entry point from the order window: it checks and stores the order, runs the dialog and, when
 * the finish was confirmed, passes recebimentos_registrados and cm_vl_troco to grava_finalizacao,
 * which writes everything in one transaction.
 */
#include "sales/u_comanda.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "sales/u_addpagamento.h"
#include "sales/u_fpedven.h"
#include "sales/u_imprime_comanda.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_janelas.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"

// All amounts are whole cents. cm_vl_receber is cm_vl_venda minus cm_vl_recebido and goes negative
// when more was paid than owed.
int64_t cm_vl_venda = 0;
int64_t cm_vl_recebido = 0;
int64_t cm_vl_receber = 0;
int64_t cm_vl_troco = 0;
// The number of slots in use in cm_recebtos; it is checked against MAX_RECEBTOS before each dialog
// opens.
int cm_qt_recebtos = 0;
std::array<dadosReceb, MAX_RECEBTOS> cm_recebtos{};
// Window height with no payment rows; refresha_recebimentos adds 24 pixels for each row.
int cm_altura_base = 264;
// Top of the first payment row inside Panel3, just below the Recebido label.
int cm_top_linha = 32;
// Set only by Finalizar; executa_comanda returns it.
bool cm_confirmou = false;

TfComanda* fComanda = nullptr;

namespace {

const QColor COR_AZUL(0x00, 0x80, 0xC0);     // $C08000
const QColor COR_VERDE(0x00, 0xA4, 0x52);    // $52A400
const QColor COR_CINZA(0x79, 0x79, 0x79);    // $797979
const QColor COR_LARANJA(0xF1, 0x79, 0x01);  // $0179F1

// Height of everything below the "Recebido" panel: the two bottom panels
// and the bottom bar.
constexpr int ALTURA_ABAIXO_RECEBIDO = 230 - 64;

QFrame* cria_painel(QWidget* pai, const char* nome, const QColor& cor) {
    auto* p = new QFrame(pai);
    p->setObjectName(QString::fromLatin1(nome));
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, cor);
    p->setPalette(pal);
    return p;
}

// Recolours an existing panel; used when the amount still owed reaches zero or turns into change.
void pinta(QWidget* w, const QColor& cor) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, cor);
    w->setPalette(pal);
}

QLabel* cria_rotulo(QWidget* pai, const char* nome, const QString& texto, int pontos, bool direita) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    QFont f(QStringLiteral("Calibri"));
    f.setPointSize(pontos);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    if (direita) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

void negrito(QLabel* l, bool sim) {
    QFont f = l->font();
    f.setBold(sim);
    l->setFont(f);
}

}  // namespace

TfComanda::TfComanda(QWidget* owner) : QDialog(owner) {
    // FormCreate
    setObjectName(QStringLiteral("fComanda"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 264 is 64 for the total panel, 34 for Recebido and 166 below it, and refresha_recebimentos
    // keeps that sum as rows are added.
    setFixedSize(352, 264);

    Panel1 = cria_painel(this, "Panel1", COR_AZUL);
    Panel1->setGeometry(0, 0, 352, 64);
    Label1 = cria_rotulo(Panel1, "Label1", QStringLiteral("Total a receber:"), 14, false);
    Label1->setGeometry(8, 8, 150, 48);
    lbl_vl_venda = cria_rotulo(Panel1, "lbl_vl_venda", QStringLiteral("0,00"), 20, true);
    negrito(lbl_vl_venda, true);
    lbl_vl_venda->setGeometry(150, 8, 192, 48);

    Panel3 = cria_painel(this, "Panel3", COR_VERDE);
    Panel3->setGeometry(0, 64, 352, 34);
    Label2 = cria_rotulo(Panel3, "Label2", QStringLiteral("Recebido"), 12, false);
    Label2->setGeometry(8, 4, 120, 24);
    lbl_vl_recebido = cria_rotulo(Panel3, "lbl_vl_recebido", QStringLiteral("0,00"), 12, true);
    lbl_vl_recebido->setGeometry(184, 4, 156, 24);

    // Panel4 and Panel5 get their positions from posiciona_rodape, which keeps them at a fixed
    // distance from the bottom.
    Panel4 = cria_painel(this, "Panel4", QColor(Qt::red));
    Label6 = cria_rotulo(Panel4, "Label6", QStringLiteral("A receber:"), 14, false);
    Label6->setGeometry(8, 4, 150, 32);
    lbl_vl_receber = cria_rotulo(Panel4, "lbl_vl_receber", QStringLiteral("0,00"), 14, true);
    lbl_vl_receber->setGeometry(184, 4, 156, 32);

    Panel5 = cria_painel(this, "Panel5", COR_CINZA);
    Label7 = cria_rotulo(Panel5, "Label7", QStringLiteral("Troco:"), 14, false);
    Label7->setGeometry(8, 4, 150, 32);
    lbl_vl_troco = cria_rotulo(Panel5, "lbl_vl_troco", QStringLiteral("0,00"), 14, true);
    lbl_vl_troco->setGeometry(184, 4, 156, 32);

    btn_Confirmar = new QPushButton(QStringLiteral("Finaliz&ar"), this);
    btn_Confirmar->setObjectName(QStringLiteral("btn_Confirmar"));
    btn_Confirmar->setDefault(true);
    // Finalizar and Adicionar pagamento share the spot at x 48; adiciona_recebimento shows one or
    // the other depending on what is still owed.
    btn_Confirmar->hide();
    connect(btn_Confirmar, &QPushButton::clicked, this, &TfComanda::btn_ConfirmarClick);

    btn_AddRec = new QPushButton(QStringLiteral("Adicion&ar pagamento"), this);
    btn_AddRec->setObjectName(QStringLiteral("btn_AddRec"));
    btn_AddRec->setAutoDefault(false);
    btn_AddRec->setGeometry(48, 0, 152, 32);
    btn_AddRec->hide();
    connect(btn_AddRec, &QPushButton::clicked, this, &TfComanda::btn_AddRecClick);

    btn_Close = new QPushButton(QStringLiteral("Cancela&r"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Close->setAutoDefault(false);
    connect(btn_Close, &QPushButton::clicked, this, &TfComanda::btn_CloseClick);

    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName(QStringLiteral("lbl_msg"));
    lbl_msg->setWordWrap(true);
    lbl_msg->clear();
    lbl_msg->hide();

    posiciona_rodape();
    encaixa_textos();
}

void TfComanda::encaixa_textos() {
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, lbl_vl_venda, Label2, lbl_vl_recebido, Label6,
                                                      lbl_vl_receber, Label7, lbl_vl_troco, btn_Confirmar,
                                                      btn_AddRec, btn_Close})
        encaixa_fonte(w);
    // Also fits the payment rows created by refresha_recebimentos, which are found by their name
    // prefixes.
    for (QLabel* l : Panel3->findChildren<QLabel*>())
        if (l->objectName().startsWith(QStringLiteral("lbl_dsreceb_")) ||
            l->objectName().startsWith(QStringLiteral("lbl_vlreceb_")))
            encaixa_fonte(l);
}

// Lays out everything below Recebido from the current height. With a height of 264, Panel4 starts
// at 98, Panel5 at 138 and the buttons at 186.
void TfComanda::posiciona_rodape() {
    const int h = height();
    Panel4->setGeometry(0, h - ALTURA_ABAIXO_RECEBIDO, 352, 40);
    Panel5->setGeometry(0, h - ALTURA_ABAIXO_RECEBIDO + 40, 352, 40);
    const int y = h - ALTURA_ABAIXO_RECEBIDO + 88;
    btn_Confirmar->setGeometry(48, y, 152, 32);
    // Only y changes here, because x depends on which bottom button is shown.
    btn_AddRec->move(btn_AddRec->x(), y);
    btn_Close->setGeometry(208, y, 96, 32);
    lbl_msg->setGeometry(8, y + 36, 336, 36);
}

void TfComanda::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    posiciona_rodape();
}

void TfComanda::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The add loop opens dialogs of its own, so it runs once the window is
    // up rather than inside the show.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TfComanda::mostra_valores() {
    lbl_vl_venda->setText(formata_centavos(cm_vl_venda));
    lbl_vl_recebido->setText(formata_centavos(cm_vl_recebido));
    lbl_vl_receber->setText(formata_centavos(cm_vl_receber));
    lbl_vl_troco->setText(formata_centavos(cm_vl_troco));
    encaixa_textos();
}

void TfComanda::FormActivate() {
    // Only the first activation runs the loop by itself; the label's text
    // tells whether it already ran.
    if (Label2->text() != QStringLiteral("Recebido")) return;
    Label2->setText(QStringLiteral("Recebido:"));
    encaixa_fonte(Label2);
    adiciona_recebimento();
}

void TfComanda::btn_ConfirmarClick() {
    cm_confirmou = true;
    accept();
}

void TfComanda::btn_CloseClick() { reject(); }

void TfComanda::btn_AddRecClick() { adiciona_recebimento(); }

void TfComanda::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        btn_Close->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Keeps opening the payment dialog while the total is not yet covered and the clerk keeps
// confirming. Leaving the loop by a cancel or by the row limit brings back Adicionar pagamento for
// a later round.
void TfComanda::adiciona_recebimento() {
    bool confirmou = true;
    while (cm_vl_recebido < cm_vl_venda && confirmou) {
        if (cm_qt_recebtos >= MAX_RECEBTOS) {
            mensagens::mostra_aviso(this, QString::fromUtf8(MSG_LIMITE_RECEBTOS));
            break;
        }
        auto* f = new TfAddPagamento(this);
        fAddPagamento = f;
        f->setWindowTitle(QStringLiteral("+ RECEBIMENTO"));
        f->move(x() + width() + 22, y());

        ap_digitos.clear();
        // Each dialog proposes the amount still owed, so Return right after picking a method pays
        // the rest; for example, a total of 5000 with 2000 received proposes 3000.
        ap_valor = cm_vl_receber;
        ap_campo_aberto = 0;
        ap_confirmou = true;

        const int r = mensagens::mostra_modal(f);
        // Closed in any way but "Confirmar" counts as cancelled, so a dialog
        // shut by the window manager never records a payment.
        if (r != QDialog::Accepted) ap_confirmou = false;
        confirmou = ap_confirmou;

        // A confirm with the amount cleared to zero records nothing but keeps confirmou true, so
        // the loop opens a fresh dialog.
        if (confirmou && ap_campo_aberto == 1 && ap_valor > 0) {
            const auto& m = metodos_pagamento()[static_cast<size_t>(ap_metodo)];
            dadosReceb& d = cm_recebtos[static_cast<size_t>(cm_qt_recebtos)];
            d.id_formapagto = m.id_formapagto;
            d.nm_formapagto = QString::fromUtf8(m.nome);
            d.vl_pagto = ap_valor;
            ++cm_qt_recebtos;
            cm_vl_recebido += ap_valor;
            // Worked example: with a total of 5000, a cash payment of 10000 makes cm_vl_receber
            // -5000 and takes the last branch, with 5000 in change.
            cm_vl_receber -= ap_valor;
            lbl_vl_recebido->setText(formata_centavos(cm_vl_recebido));
            if (cm_vl_receber == 0) {
                lbl_vl_receber->setText(QStringLiteral("0,00"));
                lbl_vl_troco->setText(QStringLiteral("0,00"));
                pinta(Panel4, COR_CINZA);
            } else if (cm_vl_receber > 0) {
                lbl_vl_receber->setText(formata_centavos(cm_vl_receber));
                lbl_vl_troco->setText(QStringLiteral("0,00"));
                QPalette pal = lbl_vl_troco->palette();
                pal.setColor(QPalette::WindowText, Qt::white);
                lbl_vl_troco->setPalette(pal);
            } else {
                lbl_vl_receber->setText(QStringLiteral("0,00"));
                lbl_vl_troco->setText(formata_centavos(-cm_vl_receber));
                pinta(Panel4, COR_CINZA);
                pinta(Panel5, COR_LARANJA);
                negrito(Label7, true);
                negrito(lbl_vl_troco, true);
                // cm_vl_troco is set only here; when the payments match the total exactly it stays
                // at the 0 from inicia_comanda.
                cm_vl_troco = -cm_vl_receber;
            }
            // Called after the count was raised, so it adds the row for this payment.
            refresha_recebimentos();
        }
        // Each dialog is deleted before the next one is made, so fAddPagamento only ever points at
        // the one on screen.
        delete f;
        fAddPagamento = nullptr;
    }

    encaixa_textos();
    // Still short: Finalizar is hidden and Adicionar pagamento takes its place at x 48 as the
    // default button.
    if (cm_vl_recebido < cm_vl_venda) {
        btn_Confirmar->setEnabled(false);
        btn_Confirmar->hide();
        btn_Confirmar->setDefault(false);
        btn_AddRec->move(48, btn_AddRec->y());
        btn_AddRec->setEnabled(true);
        btn_AddRec->show();
        btn_AddRec->setDefault(true);
    } else if (cm_vl_recebido > 0) {
        btn_AddRec->setEnabled(false);
        btn_AddRec->hide();
        btn_AddRec->setDefault(false);
        btn_Confirmar->setEnabled(true);
        btn_Confirmar->show();
        btn_Confirmar->setDefault(true);
    } else {
        btn_Confirmar->hide();
    }
}

void TfComanda::refresha_recebimentos() {
    const int n = cm_qt_recebtos;
    // With n rows the window is n × 24 + 264 high and Panel3 is n × 24 + 34 high. For n = 2 that
    // is 312 and 82, and Panel4 then starts at 312 − 166 = 146, right below Panel3.
    setFixedHeight(n * 24 + cm_altura_base);
    Panel3->setFixedHeight(n * 24 + cm_altura_base - 230);
    posiciona_rodape();
    // Only the newest row, number n, is created here, because the earlier rows already exist; the
    // name check below stops a second copy of it.
    if (n < 1) return;
    const QString nome_ds = QStringLiteral("lbl_dsreceb_%1").arg(n);
    if (findChild<QLabel*>(nome_ds)) return;
    const dadosReceb& d = cm_recebtos[static_cast<size_t>(n - 1)];
    // Rows sit 24 pixels apart from cm_top_linha: the first at 32, the second at 56.
    const int top = (n - 1) * 24 + cm_top_linha;
    auto* ds = cria_rotulo(Panel3, "", d.nm_formapagto, 12, false);
    ds->setObjectName(nome_ds);
    ds->setGeometry(48, top, 136, 22);
    ds->show();
    auto* vl = cria_rotulo(Panel3, "", formata_centavos(d.vl_pagto), 12, true);
    vl->setObjectName(QStringLiteral("lbl_vlreceb_%1").arg(n));
    vl->setGeometry(184, top, 156, 22);
    vl->show();
    encaixa_fonte(ds);
    encaixa_fonte(vl);
}

// ---------------------------------------------------------------------------

void inicia_comanda(int64_t vl_venda) {
    // Resets everything an earlier finish left in the shared globals, because the dialog and
    // finaliza_pedven read them after it closes.
    cm_qt_recebtos = 0;
    for (auto& r : cm_recebtos) r = dadosReceb{};
    cm_vl_venda = vl_venda;
    cm_vl_recebido = 0;
    cm_vl_receber = cm_vl_venda - cm_vl_recebido;
    cm_vl_troco = 0;
    cm_altura_base = 264;
    cm_top_linha = 32;
    cm_confirmou = false;
}

// Copies only the slots in use, in the order they were paid.
std::vector<dadosReceb> recebimentos_registrados() {
    return {cm_recebtos.begin(), cm_recebtos.begin() + cm_qt_recebtos};
}

bool executa_comanda(QWidget* owner, int64_t vl_venda) {
    auto* f = new TfComanda(owner);
    fComanda = f;
    f->setWindowTitle(QStringLiteral("FINALIZAR VENDA"));
    // Placed at an offset from the order window; with no owner it keeps the default position.
    if (owner) f->move(owner->x() + 5, owner->y() + 60);
    inicia_comanda(vl_venda);
    f->mostra_valores();
    // The modal result is not used; cm_confirmou, which only Finalizar sets, decides the return
    // value.
    mensagens::mostra_modal(f);
    delete f;
    fComanda = nullptr;
    return cm_confirmou;
}

void grava_finalizacao(int id_pedven, const std::vector<dadosReceb>& recebtos, int64_t vl_troco,
                       const std::optional<versao_pedven>& lida) {
    FechaConexaoAoSair fecha;

    // A read that fails ends the finish: its default is no unit's id.
    const QString texto_id = dm->veire_parametro_ou_falha(QStringLiteral("pID_UNIDADE_DATABASE"), QStringLiteral("0"));
    bool ok = false;
    // Trimmed first, so spaces around the stored parameter do not fail the number check.
    const int id_unidade_database = texto_id.trimmed().toInt(&ok);
    if (!ok)
        throw ErroBanco(QStringLiteral("'%1' não é um número inteiro válido").arg(texto_id).toStdString());

    // Run once more when it met a row another station was writing: the
    // version check then tells a change committed there, and a row still
    // held fails at once.
    dm->com_conflito_conferido([&] {
        // Receipts, change, their stamps and the order's finish stand or fall
        // together: a finished order always has its complete receipts, and an
        // open one has none.
        TTransacao tr(dm);
        TConsulta& q = dm->MySQL2;
        // Declared inside the lambda, so a second run starts with an empty id list and its own
        // transaction.
        QStringList ids;
        for (const dadosReceb& r : recebtos) {
            // Slots without a method or without a positive amount are not written.
            if (r.id_formapagto < 1 || r.vl_pagto <= 0) continue;
            q.Close();
            q.SQL("INSERT INTO PEDVEN_RECEBTO (ID_PEDVEN_L, TP_TRANSACAO, ID_FORMAPAGTO, VL_PAGTO) VALUES (:IDPVL, 0, :IDFP, :VL) RETURNING (ID_PEDVEN_RECEBTO_L);");
            q.bind_int("IDPVL", id_pedven);
            q.bind_int("IDFP", r.id_formapagto);
            q.bind_centavos("VL", r.vl_pagto);
            q.Open();
            // Collects the ids the database returned for the new rows, for the stamping update at
            // the end.
            ids << QString::number(q.campo_int("ID_PEDVEN_RECEBTO_L"));
        }
        // Change is a row of its own, with TP_TRANSACAO 1, method id 1 (the id the table gives
        // Dinheiro) and a negative value: 5000 cents of change is stored as -5000.
        if (vl_troco != 0) {
            q.Close();
            q.SQL("INSERT INTO PEDVEN_RECEBTO (ID_PEDVEN_L, TP_TRANSACAO, ID_FORMAPAGTO, VL_PAGTO) VALUES (:IDPVL, 1, :IDFP, :VL) RETURNING (ID_PEDVEN_RECEBTO_L);");
            q.bind_int("IDPVL", id_pedven);
            q.bind_int("IDFP", 1);
            q.bind_centavos("VL", -vl_troco);
            q.Open();
            ids << QString::number(q.campo_int("ID_PEDVEN_RECEBTO_L"));
        }
        q.Close();
        if (lida) {
            // Another station may have stored, finished or cancelled the order
            // while the payments were typed: then its version stands and these
            // receipts go with the rollback. The version is compared as the
            // database's text of it, at the column's own precision.
            q.SQL("UPDATE PEDVEN SET DT_FINALIZACAO = CURRENT_TIMESTAMP, OP_STATUS_ATEND = 3, OP_CHANGED_L = 1, DT_UPDATE = CURRENT_TIMESTAMP WHERE ID_PEDVEN_L = :IDPVL AND OP_STATUS = :STL AND OP_STATUS_ATEND = :STAL AND CAST(DT_UPDATE AS VARCHAR(32)) IS NOT DISTINCT FROM :DTUPDL RETURNING ID_PEDVEN_L;");
            q.bind_int("IDPVL", id_pedven);
            q.bind_int("STL", lida->op_status);
            q.bind_int("STAL", lida->op_status_atend);
            q.bind_texto_ou_null("DTUPDL", lida->dt_update);
            q.Open();
            // No row updated comes back as one row of NULLs.
            if (q.eof() || q.campo_nulo("ID_PEDVEN_L")) recusa_venda_alterada();
        } else {
            // Without a version read earlier, the order is finished unconditionally.
            q.SQL("UPDATE PEDVEN SET DT_FINALIZACAO = CURRENT_TIMESTAMP, OP_STATUS_ATEND = 3, OP_CHANGED_L = 1, DT_UPDATE = CURRENT_TIMESTAMP WHERE ID_PEDVEN_L = :IDPVL;");
            q.bind_int("IDPVL", id_pedven);
            q.ExecSQL();
        }
        // Skipped when nothing was inserted, because an empty IN list is not valid SQL.
        if (!ids.isEmpty()) {
            q.Close();
            // The list holds only ids the database just returned.
            q.SQL("UPDATE PEDVEN_RECEBTO SET ID_UNIDADE_DATABASE = :IDUDB, ID_PEDVEN_RECEBTO_LPK = ID_PEDVEN_RECEBTO_L WHERE ID_PEDVEN_RECEBTO_L IN (" +
                  ids.join(u',') + ");");
            q.bind_int("IDUDB", id_unidade_database);
            q.ExecSQL();
        }
        q.Close();
        // Nothing is committed until every insert and update above has gone through.
        tr.commit();
    });
}

// ---------------------------------------------------------------------------

namespace {

// The order window's bottom bar and main panel hide behind the finishing
// dialog and come back when the finish does not happen.
void mostra_paineis_pedven(TfPedVen* janela, bool visiveis) {
    janela->Panel4->setVisible(visiveis);
    janela->Panel2->setVisible(visiveis);
    janela->repaint();
}

const QColor COR_ERRO(0xFF, 0x00, 0x00);  // $0000FF

}  // namespace

void finaliza_pedven(TfPedVen* janela) {
    QString erro;
    bool falhou = false;

    int qt_itens = 0;
    // Counts the items still sold, meaning those with a positive quantity that are not deleted.
    for (const dados_itens& it : janela->ar_itens)
        if (it.qt_venda > 0 && !it.excluido) ++qt_itens;
    if (qt_itens == 0) {
        erro = QString::fromUtf8(MSG_PEDIDO_SEM_ITENS);
        falhou = true;
    }
    // The order is stored whether or not it has items.
    if (!janela->gravou_venda()) {
        // A storing error replaces the no-items message when both happen.
        erro = pv_ds_erro;
        falhou = true;
    }
    if (falhou) {
        janela->mostra_msg(erro, COR_ERRO, true);
        return;
    }

    // The item field hides with its panel; when the order stays open the
    // clerk's next scan goes back where it was.
    const FocoGuardado foco(janela);
    // The panels are hidden and repainted before the modal dialog opens.
    mostra_paineis_pedven(janela, false);
    // A total label that does not parse counts as 0, which leaves only Cancelar in the finishing
    // dialog.
    const int64_t vl_venda = le_centavos(janela->st_vl_totalll->text()).value_or(0);
    // When the finish is cancelled, the panels come back and the order stays open.
    if (!executa_comanda(janela, vl_venda)) {
        mostra_paineis_pedven(janela, true);
        janela->mostra_msg(QString(), COR_ERRO, true);
        return;
    }

    try {
        // The receipts and change come from the globals the dialog filled. When pv_versao holds a
        // version, the finish fails if the order was changed elsewhere.
        grava_finalizacao(pv_id_pedven, recebimentos_registrados(), cm_vl_troco, pv_versao);
    } catch (const std::exception& e) {
        const QString texto = QString::fromUtf8(e.what());
        mensagens::mostra_erro(janela, QStringLiteral("Erro ao finalizar venda: \r") + texto);
        janela->mostra_msg(QStringLiteral("ERRO! ") + texto, COR_ERRO, true);
        // On a failed write the order stays open with its panels back, and the error is shown both
        // in a dialog and on the message line.
        mostra_paineis_pedven(janela, true);
        return;
    }
    // Set only after the write succeeded, just before the order window closes.
    pv_alterou = true;
    pv_fechou = true;
    janela->close();
}
