#include "sales/u_fpedvenitem.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>

#include "shell/u_icones.h"
#include "shell/u_dm.h"
#include "shell/u_visual.h"
#include "shell/u_formatadores.h"
#include "shell/u_funcoes.h"
#include "shell/u_opcoes.h"

bool pvi_confirmou = false;
int pvi_op_vl_auto = 2;
TfPedVenItem* fPedVenItem = nullptr;

namespace {

const QColor COR_ERRO(0xFF, 0x00, 0x00);
const QString MSG_VALOR_INVALIDO = QStringLiteral("VALOR INVÁLIDO");
const QString MSG_DESCONTO_SEM_TOTAL = QStringLiteral("NÃO HÁ VALOR TOTAL PARA DESCONTAR");

// The largest item total: the order's amounts are stored in columns of 15
// digits, two of them decimals, and read back exactly up to there. Typed
// amounts (free text) may be longer; the typed-comma entry reaches 100 x
// 999.999.999,99.
constexpr int64_t MAIOR_TOTAL_ITEM = 999'999'999'999'999;

// A money or percent text read in extended precision, as the amounts of this
// dialog have always been computed: full stops dropped, decimal comma.
std::optional<long double> le_extendido(const QString& texto) {
    QString s = texto;
    s.remove(u'.');
    s = s.trimmed();
    if (!le_decimal(s)) return std::nullopt;
    if (s.startsWith(u'+')) s.remove(0, 1);
    s.replace(u',', u'.');
    const QByteArray b = s.toLatin1();
    long double v = 0;
    const auto r = std::from_chars(b.constData(), b.constData() + b.size(), v);
    if (r.ec != std::errc() || r.ptr != b.constData() + b.size()) return std::nullopt;
    return v;
}

// Keys that change an edit's text; moving through the dialog recalculates
// nothing.
bool tecla_de_edicao(const QKeyEvent* k) {
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) return true;
    if (k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Undo))
        return true;
    return !k->text().isEmpty() && k->text().at(0).isPrint();
}

}  // namespace

TfPedVenItem::TfPedVenItem(QWidget* dono) : QDialog(dono) {
    setObjectName("fPedVenItem");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 4);
    auto* g = new QGridLayout();
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    auto rotulo = [this](const QString& t) { return new QLabel(t, this); };
    auto valor = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(nome);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    auto dinheiro = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setAlignment(Qt::AlignRight);
        e->setText("0,00");
        e->setPlaceholderText("0,00");
        e->setToolTip(" Informe o preço de compra (em R$) ");
        return e;
    };

    st_ID = new QLabel(this);
    st_ID->setObjectName("st_ID");
    g->addWidget(rotulo("Código:"), 0, 0);
    g->addWidget(st_ID, 0, 1);
    st_NM_PRODVEN = new QLabel(this);
    st_NM_PRODVEN->setObjectName("st_NM_PRODVEN");
    pinta_rotulo(st_NM_PRODVEN, QColor(0, 0, 0x80), true);
    g->addWidget(st_NM_PRODVEN, 1, 0, 1, 2);

    se_QT_ITEM = new QSpinBox(this);
    se_QT_ITEM->setObjectName("se_QT_ITEM");
    se_QT_ITEM->setAlignment(Qt::AlignRight);
    se_QT_ITEM->setRange(1, 100);
    auto* l_qt = rotulo("&Quantidade:");
    l_qt->setBuddy(se_QT_ITEM);
    g->addWidget(l_qt, 2, 0);
    g->addWidget(se_QT_ITEM, 2, 1);

    ed_VL_UNITARIO = dinheiro("ed_VL_UNITARIO");
    auto* l_unit = rotulo("Valor &unitário:");
    l_unit->setBuddy(ed_VL_UNITARIO);
    g->addWidget(l_unit, 3, 0);
    g->addWidget(ed_VL_UNITARIO, 3, 1);

    st_VL_TOTAL = valor("st_VL_TOTAL");
    g->addWidget(rotulo("Valor total:"), 4, 0);
    g->addWidget(st_VL_TOTAL, 4, 1);

    ed_VL_DESCONTO = dinheiro("ed_VL_DESCONTO");
    auto* l_desc = rotulo("&Desconto R$:");
    l_desc->setBuddy(ed_VL_DESCONTO);
    g->addWidget(l_desc, 5, 0);
    g->addWidget(ed_VL_DESCONTO, 5, 1);

    ed_PC_DESCONTO = dinheiro("ed_PC_DESCONTO");
    auto* l_pc = rotulo("D&esconto %");
    l_pc->setBuddy(ed_PC_DESCONTO);
    g->addWidget(l_pc, 6, 0);
    g->addWidget(ed_PC_DESCONTO, 6, 1);

    st_VL_TOTAL_FINAL = valor("st_VL_TOTAL_FINAL");
    pinta_rotulo(st_VL_TOTAL_FINAL, QColor(Qt::black), true);
    auto* l_fin = rotulo("Valor final:");
    pinta_rotulo(l_fin, QColor(Qt::black), true);
    g->addWidget(l_fin, 7, 0);
    g->addWidget(st_VL_TOTAL_FINAL, 7, 1);
    g->setColumnStretch(1, 1);
    raiz->addLayout(g);
    raiz->addStretch(1);

    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setWordWrap(true);
    raiz->addWidget(lbl_msg);
    auto* barra = new QHBoxLayout();
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    btn_Confirma = new QPushButton("Confirm&ar", this);
    btn_Confirma->setIcon(icone_geral_16(16));
    btn_Confirma->setObjectName("btn_Confirma");
    btn_Confirma->setDefault(true);
    btn_close = new QPushButton("Cancela&r", this);
    btn_close->setIcon(icone_geral_16(94));
    btn_close->setObjectName("btn_close");
    btn_close->setAutoDefault(false);
    barra->addWidget(btn_Ajuda);
    barra->addStretch(1);
    barra->addWidget(btn_Confirma);
    barra->addWidget(btn_close);
    raiz->addLayout(barra);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(4000);

    // FormCreate: fixed at its design size; the money-entry mode.
    lbl_msg->clear();
    lbl_msg->hide();
    // Every amount a clerk can type shows whole; the discount also holds
    // what a percentage writes into it, up to the largest item's total.
    // The widest of both entry modes: typing the comma lets whole reais
    // take all nine digits.
    for (QLineEdit* e : {ed_VL_UNITARIO, ed_VL_DESCONTO, ed_PC_DESCONTO})
        e->setMinimumWidth(std::max(largura_para_formatador(e, formatador::valor_centavos),
                                    largura_para_formatador(e, formatador::valor_virgula)));
    const int64_t maior_valor = le_centavos(texto_mais_longo(formatador::valor_virgula)).value_or(0);
    const QString maior_total = formata_centavos(se_QT_ITEM->maximum() * maior_valor);
    ed_VL_DESCONTO->setMinimumWidth(std::max(
        ed_VL_DESCONTO->minimumWidth(),
        largura_edit_para(ed_VL_DESCONTO, com_digito_mais_largo(maior_total, ed_VL_DESCONTO->fontMetrics()))));
    setFixedSize(std::max(330, minimumSizeHint().width()), 280);

    dm->conectaire();
    {
        FechaConexaoAoSair fecha{dm->MySQL3};
        dm->MySQL3.SQL("SELECT COALESCE(" + sql_opcao_usuario(QStringLiteral("'op_ValAuto'"), QStringLiteral(":IDUU")) +
                       ",'2') AS opVlAuto FROM RDB$DATABASE;");
        dm->MySQL3.bind_int("IDUU", id_usuario_logado);
        dm->MySQL3.Open();
        // Read as the configuration window reads it: a stored text that is
        // no whole number must not keep the clerk out of the dialog.
        pvi_op_vl_auto = dm->MySQL3.eof() ? MODO_VALOR_DIGITADO_PADRAO
                                          : modo_valor_digitado(dm->MySQL3.campo_texto("OPVLAUTO"));
    }

    for (QLineEdit* e : {ed_VL_UNITARIO, ed_VL_DESCONTO, ed_PC_DESCONTO}) {
        if (pvi_op_vl_auto == 1)
            liga_formatador(e, formatador::valor_centavos);
        else if (pvi_op_vl_auto == 2)
            liga_formatador(e, formatador::valor_virgula);
        e->installEventFilter(this);
    }

    connect(se_QT_ITEM, &QSpinBox::valueChanged, this, [this]() { se_QT_ITEMChange(); });
    connect(btn_Confirma, &QPushButton::clicked, this, [this]() { btn_ConfirmaClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this]() { btn_closeClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this]() { btn_AjudaClick(); });
    connect(Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
}

TfPedVenItem::~TfPedVenItem() {
    if (fPedVenItem == this) fPedVenItem = nullptr;
}

void TfPedVenItem::invalida(const QString& motivo) { motivo_recusa_ = motivo; }

void TfPedVenItem::recalcula_pelo_desconto(bool reescreve_desconto) {
    const long double qt = se_QT_ITEM->value();
    const auto unitario = le_extendido(ed_VL_UNITARIO->text());
    if (!unitario) {
        st_VL_TOTAL->clear();
        st_VL_TOTAL_FINAL->clear();
        invalida(MSG_VALOR_INVALIDO);
        return;
    }
    const long double total = qt * *unitario;
    st_VL_TOTAL->setText(formata_valor(total));

    auto desconto = le_extendido(ed_VL_DESCONTO->text());
    if (!desconto) {
        ed_PC_DESCONTO->clear();
        st_VL_TOTAL_FINAL->clear();
        invalida(MSG_VALOR_INVALIDO);
        return;
    }
    // Rewriting the edit the clerk is typing in would move the caret under
    // his fingers; it is written back when another value changed. The final
    // value and the percent then come from the discount as written back.
    if (reescreve_desconto) {
        *desconto = static_cast<long double>(centavos_de_valor(*desconto)) / 100.0L;
        if (ed_VL_DESCONTO->text() != formata_valor(*desconto)) ed_VL_DESCONTO->setText(formata_valor(*desconto));
    }

    st_VL_TOTAL_FINAL->setText(formata_valor(total - *desconto));
    if (*desconto == 0) {
        ed_PC_DESCONTO->setText(formata_valor(0));
    } else if (total == 0) {
        // No total to take a percentage of.
        ed_PC_DESCONTO->clear();
        invalida(MSG_DESCONTO_SEM_TOTAL);
        return;
    } else {
        ed_PC_DESCONTO->setText(formata_valor(arredonda(2, *desconto / total * 100.0L)));
    }
    motivo_recusa_.clear();
}

void TfPedVenItem::se_QT_ITEMChange() { recalcula_pelo_desconto(true); }

void TfPedVenItem::ed_VL_UNITARIOKeyUp() {
    recalcula_pelo_desconto(!ed_VL_DESCONTO->hasFocus());
}

void TfPedVenItem::ed_PC_DESCONTOKeyUp() {
    const long double qt = se_QT_ITEM->value();
    const auto unitario = le_extendido(ed_VL_UNITARIO->text());
    if (!unitario) {
        st_VL_TOTAL->clear();
        st_VL_TOTAL_FINAL->clear();
        invalida(MSG_VALOR_INVALIDO);
        return;
    }
    const long double total = qt * *unitario;
    st_VL_TOTAL->setText(formata_valor(total));
    const auto percentual = le_extendido(ed_PC_DESCONTO->text());
    if (!percentual) {
        ed_VL_DESCONTO->clear();
        st_VL_TOTAL_FINAL->clear();
        invalida(MSG_VALOR_INVALIDO);
        return;
    }
    const long double desconto = arredonda(2, *percentual / 100.0L * total);
    ed_VL_DESCONTO->setText(formata_valor(desconto));
    st_VL_TOTAL_FINAL->setText(formata_valor(total - desconto));
    motivo_recusa_.clear();
}

std::optional<TfPedVenItem::valores> TfPedVenItem::valores_mostrados() const {
    // The item keeps whole cents: a typed amount finer than that (free text)
    // would be rounded apart from the total and final values computed from
    // it, and the item's final value would no longer be its total minus its
    // discount.
    for (const QLineEdit* e : {ed_VL_UNITARIO, ed_VL_DESCONTO}) {
        const QString t = e->text().trimmed();
        const qsizetype virgula = t.indexOf(u',');
        if (virgula >= 0 && t.size() - virgula - 1 > 2) return std::nullopt;
    }
    const auto unitario = le_centavos(ed_VL_UNITARIO->text());
    const auto total = le_centavos(st_VL_TOTAL->text());
    const auto desconto = le_centavos(ed_VL_DESCONTO->text());
    const auto final_ = le_centavos(st_VL_TOTAL_FINAL->text());
    if (!unitario || !total || !desconto || !final_) return std::nullopt;
    return valores{se_QT_ITEM->value(), *unitario, *total, *desconto, *final_};
}

void TfPedVenItem::mostra_msg(const QString& texto) {
    mostra_linha_msg(lbl_msg, *Timer1, texto, COR_ERRO, true);
}

void TfPedVenItem::btn_ConfirmaClick() {
    if (!btn_Confirma->isEnabled()) return;
    // The item must never take half of a change.
    if (!motivo_recusa_.isEmpty()) {
        mostra_msg(motivo_recusa_);
        return;
    }
    const auto v = valores_mostrados();
    if (!v) {
        mostra_msg(MSG_VALOR_INVALIDO);
        return;
    }
    // An item never adds to what the customer gets back: no negative price
    // or discount, no discount beyond the item's total, no percentage above
    // 100 (which a rounded discount could hide). Its amounts, none above
    // its total, fit the order's columns.
    const auto percentual = le_extendido(ed_PC_DESCONTO->text());
    if (v->vl_unitario < 0 || v->vl_desconto < 0 || v->vl_desconto > v->vl_total || v->vl_total_final < 0 ||
        v->vl_total > MAIOR_TOTAL_ITEM || (percentual && (*percentual < 0 || *percentual > 100))) {
        mostra_msg(MSG_VALOR_INVALIDO);
        return;
    }
    pvi_confirmou = true;
    accept();
}

void TfPedVenItem::btn_closeClick() { reject(); }

void TfPedVenItem::btn_AjudaClick() {
    mostra_linha_msg(lbl_msg, *Timer1, "AJUDA AINDA NÃO DISPONÍVEL", COR_ERRO, false);
}

void TfPedVenItem::Timer1Timer() {
    esconde_linha_msg(lbl_msg, *Timer1);
}

void TfPedVenItem::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btn_closeClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfPedVenItem::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == ed_VL_UNITARIO || alvo == ed_VL_DESCONTO || alvo == ed_PC_DESCONTO) {
        if (e->type() == QEvent::KeyRelease && tecla_de_edicao(static_cast<QKeyEvent*>(e))) {
            if (alvo == ed_PC_DESCONTO)
                ed_PC_DESCONTOKeyUp();
            else
                ed_VL_UNITARIOKeyUp();
        } else if (e->type() == QEvent::FocusOut && pvi_op_vl_auto != 0) {
            // oex_ValoireDex: the next money edit starts from its own value.
            valor_dec.texto_valor_dec.clear();
        }
    }
    return QDialog::eventFilter(alvo, e);
}
