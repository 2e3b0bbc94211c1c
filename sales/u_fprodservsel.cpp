/*
 * Chooser dialog that lists ps_itens as name and price rows and hands a pick back through
 * ps_confirmou and the selected row. Rows are added in the vector's order into a flat list, so row
 * i is element i. The list is filled when tmr_loadinfo times out, not in the constructor. The
 * Select button, a double-click and Enter in the list all go through btn_ConfirmaClick, which does
 * nothing unless a row is selected. Esc and Cancel reject the dialog.
 */
#include "sales/u_fprodservsel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/u_icones.h"
#include "shell/u_funcoes.h"
#include "shell/u_visual.h"

// Read afresh on every load_itens call; the index from indice_selecionado is only meaningful
// against this vector as it stood at that load.
std::vector<TfProdServSel::dados_itens> ps_itens;
bool ps_confirmou = false;
TfProdServSel* fProdServSel = nullptr;

TfProdServSel::TfProdServSel(QWidget* dono) : QDialog(dono) {
    setObjectName("fProdServSel");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 4);
    lv1 = new QTreeWidget(this);
    lv1->setObjectName("lv1");
    lv1->setColumnCount(2);
    lv1->setHeaderLabels({"Produto/serviço", "Valor"});
    lv1->setRootIsDecorated(false);
    lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setColumnWidth(0, 255);
    lv1->setColumnWidth(1, 100);
    lv1->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    raiz->addWidget(lv1, 1);

    auto* barra = new QHBoxLayout();
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    btn_Confirma = new QPushButton("Selecion&ar", this);
    btn_Confirma->setIcon(icone_geral_16(16));
    btn_Confirma->setObjectName("btn_Confirma");
    btn_Confirma->setDefault(true);
    btn_close = new QPushButton("Cancela&r", this);
    btn_close->setIcon(icone_geral_16(94));
    btn_close->setObjectName("btn_close");
    btn_close->setAutoDefault(false);
    barra->addWidget(btn_Ajuda);
    barra->addWidget(lbl_msg, 1);
    barra->addStretch(0);
    barra->addWidget(btn_Confirma);
    barra->addWidget(btn_close);
    raiz->addLayout(barra);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(4000);
    tmr_loadinfo = new QTimer(this);
    tmr_loadinfo->setObjectName("tmr_loadinfo");
    tmr_loadinfo->setSingleShot(true);
    tmr_loadinfo->setInterval(100);

    // FormCreate: the design size is the smallest, and the width is fixed.
    resize(400, 300);
    setMinimumHeight(300);
    setFixedWidth(400);
    lbl_msg->clear();
    lbl_msg->hide();
    lv1->setHeaderHidden(true);
    lv1->clear();

    connect(tmr_loadinfo, &QTimer::timeout, this, [this]() { tmr_loadinfoTimer(); });
    connect(btn_Confirma, &QPushButton::clicked, this, [this]() { btn_ConfirmaClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this]() { btn_closeClick(); });
    connect(lv1, &QTreeWidget::itemDoubleClicked, this, [this]() { lv1DblClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this]() { btn_AjudaClick(); });
    connect(Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
    lv1->installEventFilter(this);
}

TfProdServSel::~TfProdServSel() {
    // Clears the global only while it still points at this dialog, so destroying some other
    // instance leaves a registered one in place.
    if (fProdServSel == this) fProdServSel = nullptr;
}

int TfProdServSel::indice_selecionado() const {
    const auto sel = lv1->selectedItems();
    // The list has no child rows, so the top-level index of the selected row is its position in
    // ps_itens; -1 when nothing is selected.
    return sel.isEmpty() ? -1 : lv1->indexOfTopLevelItem(sel.first());
}

void TfProdServSel::load_itens() {
    // Clearing first means a repeated load replaces the rows instead of appending a second copy.
    lv1->clear();
    for (const auto& p : ps_itens) {
        // vl_venda is in cents and is formatted for display only; the choice is taken from
        // ps_itens, never from this text.
        auto* item = new QTreeWidgetItem(lv1, QStringList{p.nm_prodserv_s, formata_moeda_centavos(p.vl_venda)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // With an empty ps_itens nothing is selected, so confirming does nothing and only Cancel or
    // Esc closes the dialog.
    if (lv1->topLevelItemCount() > 0) {
        lv1->setCurrentItem(lv1->topLevelItem(0));
        lv1->topLevelItem(0)->setSelected(true);
    }
}

void TfProdServSel::tmr_loadinfoTimer() {
    tmr_loadinfo->stop();
    load_itens();
    // Focus and scrolling are skipped on an empty list, leaving focus where it was.
    if (lv1->topLevelItemCount() > 0) {
        lv1->setFocus();
        lv1->scrollToItem(lv1->topLevelItem(0));
    }
}

void TfProdServSel::btn_ConfirmaClick() {
    // The caller reads the selected row after the dialog closes, so accepting without one would
    // hand back no choice.
    if (indice_selecionado() < 0) return;
    ps_confirmou = true;
    accept();
}

void TfProdServSel::lv1DblClick() {
    if (indice_selecionado() >= 0) btn_ConfirmaClick();
}

void TfProdServSel::btn_closeClick() { reject(); }

void TfProdServSel::btn_AjudaClick() {
    mostra_linha_msg(lbl_msg, *Timer1, "AJUDA AINDA NÃO DISPONÍVEL", QColor(0xFF, 0, 0), false);
}

void TfProdServSel::Timer1Timer() {
    esconde_linha_msg(lbl_msg, *Timer1);
}

void TfProdServSel::keyPressEvent(QKeyEvent* e) {
    // Only a bare Esc cancels here; Esc with a modifier goes on to QDialog's own handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btn_closeClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfProdServSel::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == lv1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            btn_ConfirmaClick();
            // Consuming Enter keeps it from reaching the list or the dialog's default button, so
            // confirmation runs once per key press.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}
