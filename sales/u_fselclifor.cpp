#include "sales/u_fselclifor.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "sales/u_novoclifor.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_icones.h"
#include "shell/u_visual.h"
#include "shell/u_mensagens.h"

bool sc_confirmou = false;
bool sc_novo_clifor = false;
std::vector<dados_cfs> sc_clifors;
TfSelCliFor* fSelCliFor = nullptr;

namespace {

const QColor COR_ERRO(0xFF, 0x00, 0x00);
const QColor COR_TEAL(0x00, 0x80, 0x80);

// Words of a text the search first requires field by field.
constexpr int PALAVRAS_NO_FILTRO = 6;

// The typed text is matched literally: the LIKE wildcards and the escape
// character itself are escaped.
QString padrao_like(const QString& texto) {
    QString r;
    r.reserve(texto.size() + 4);
    r += u'%';
    for (QChar c : texto) {
        if (c == u'%' || c == u'_' || c == u'\\') r += u'\\';
        r += c;
    }
    r += u'%';
    return r;
}

// The blank-free words of the text that the search first requires field by
// field: longest first, each once, none that lies inside a longer one (it
// is found wherever that one is). Only the first few: the rest are left to
// the check of the whole text, which keeps the statement short whatever is
// pasted.
QStringList palavras_do_filtro(const QString& texto) {
    QStringList todas = texto.split(u' ', Qt::SkipEmptyParts);
    std::stable_sort(todas.begin(), todas.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList r;
    for (const QString& p : todas) {
        if (r.size() == PALAVRAS_NO_FILTRO) break;
        if (std::none_of(r.cbegin(), r.cend(), [&p](const QString& q) { return q.contains(p); })) r << p;
    }
    return r;
}

// "Some field of the customer CF holds the word": name, preferred name,
// notes, one of its phones or one of its e-mails.
QString palavra_em_um_campo(int n) {
    const QString p = QStringLiteral("CAST(:P%1_%2 AS VARCHAR(4100)) ESCAPE '\\'").arg(n);
    return QStringLiteral(
               "(LOWER(CF.NM_CLIFOR) LIKE %1 OR LOWER(CF.NM_CLIFOR_PREF) LIKE %2 OR LOWER(CF.DS_OBSERVACOES) LIKE %3 "
               "OR EXISTS (SELECT 1 FROM CLIFOR_FONE F%6 WHERE F%6.ID_CLIFOR = CF.ID_CLIFOR AND LOWER(F%6.NR_TELEFONE) LIKE %4) "
               "OR EXISTS (SELECT 1 FROM CLIFOR_MAIL M%6 WHERE M%6.ID_CLIFOR = CF.ID_CLIFOR AND LOWER(M%6.DS_EMAIL) LIKE %5))")
        .arg(p.arg(1), p.arg(2), p.arg(3), p.arg(4), p.arg(5), QString::number(n));
}

// The ids of the active customers with the word in some field: each table
// read once, field by field.
QString achados_da_palavra(int n) {
    const QString p = QStringLiteral("CAST(:P%1_%2 AS VARCHAR(4100)) ESCAPE '\\'").arg(n);
    return QStringLiteral(
               "( SELECT C.ID_CLIFOR FROM CLIFOR C WHERE ((C.OP_STATUS = 1) AND (C.OP_CLI = 1)) AND "
               "(LOWER(C.NM_CLIFOR) LIKE %1 OR LOWER(C.NM_CLIFOR_PREF) LIKE %2 OR LOWER(C.DS_OBSERVACOES) LIKE %3) "
               "UNION SELECT F.ID_CLIFOR FROM CLIFOR_FONE F WHERE LOWER(F.NR_TELEFONE) LIKE %4 "
               "UNION SELECT M.ID_CLIFOR FROM CLIFOR_MAIL M WHERE LOWER(M.DS_EMAIL) LIKE %5 ) AS A%6 ")
        .arg(p.arg(1), p.arg(2), p.arg(3), p.arg(4), p.arg(5), QString::number(n));
}

}  // namespace

// The search finds the text anywhere in the lower-cased name, preferred name,
// notes, phones and e-mails joined by single blanks. Building that joined
// text (with its lists of phones and e-mails) for every customer made each
// search cost seconds. A blank-free word of the text cannot span a
// separator, so every customer found holds each word inside one of those
// fields: the customers are first narrowed to those, and only they get the
// joined text. The two longest words each read every table once, field by
// field, and their customers are intersected; the others are checked on
// what is left, customer by customer. A text without a blank is a single
// word, and its field-by-field match already is the answer; one with a
// blank is then checked against the joined text itself, built exactly as
// before, after the words. A text with no word (blanks only, once in the
// database's code page) has nothing to narrow by: it is checked against the
// joined text of every customer, as before.
QString sql_busca_clifor(int palavras, bool com_espaco) {
    // The patterns are cast so that a text longer than a short column is
    // not cut to the size the engine would give its parameter; a word's
    // pattern holds any field's text (2000 characters) with every character
    // escaped.
    QString sql = QStringLiteral(
        "SELECT FIRST 30 SKIP 0 CF.ID_CLIFOR, COALESCE(CF.NM_CLIFOR, CF.NM_CLIFOR_PREF, '') AS NMAPCLIFOR, CCT.ID_TABPRECO, "
        "COALESCE((SELECT FIRST 1 SKIP 0 CFF.NR_TELEFONE FROM CLIFOR_FONE CFF WHERE (CFF.ID_CLIFOR = CF.ID_CLIFOR) "
        "ORDER BY CFF.ID_CLIFOR_FONE ASC),'') AS FONECLIFOR FROM ");
    if (palavras >= 1) {
        sql += achados_da_palavra(1);
        if (palavras >= 2)
            sql += QStringLiteral("JOIN ") + achados_da_palavra(2) + QStringLiteral("ON A2.ID_CLIFOR = A1.ID_CLIFOR ");
        sql += QStringLiteral("JOIN CLIFOR CF ON CF.ID_CLIFOR = A1.ID_CLIFOR ");
    } else {
        sql += QStringLiteral("CLIFOR CF ");
    }
    sql += QStringLiteral(
        "JOIN CLIFOR_CLASS_TP CCT ON CF.ID_CLIFOR_CLASS_TP = CCT.ID_CLIFOR_CLASS_TP "
        "WHERE ((CF.OP_STATUS = 1) AND (CF.OP_CLI = 1))");
    QStringList outras;
    for (int n = 3; n <= palavras; ++n) outras << palavra_em_um_campo(n);
    const QString resto = outras.join(QStringLiteral(" AND "));
    const QString texto_todo = QStringLiteral(
        "LOWER(COALESCE(CF.NM_CLIFOR, '') || ' ' || COALESCE(CF.NM_CLIFOR_PREF, '') || ' ' || "
        "COALESCE(CF.DS_OBSERVACOES, '') || ' ' || "
        "COALESCE((SELECT LIST(CFFF.NR_TELEFONE, ' ') FROM CLIFOR_FONE CFFF WHERE CFFF.ID_CLIFOR = CF.ID_CLIFOR),'') || ' ' || "
        "COALESCE((SELECT LIST(CFM.DS_EMAIL, ' ') FROM CLIFOR_MAIL CFM WHERE CFM.ID_CLIFOR = CF.ID_CLIFOR),'')) "
        "LIKE CAST(:PESQ AS VARCHAR(8000)) ESCAPE '\\'");
    // The engine may test the conditions of a WHERE in any order; the
    // joined text is built only once the words are there.
    if (com_espaco && !resto.isEmpty())
        sql += QStringLiteral(" AND IIF(") + resto + QStringLiteral(", ") + texto_todo + QStringLiteral(", FALSE)");
    else if (com_espaco || palavras == 0)
        sql += QStringLiteral(" AND ") + texto_todo;
    else if (!resto.isEmpty())
        sql += QStringLiteral(" AND ") + resto;
    sql += QStringLiteral(" ORDER BY 2 ASC");
    return sql;
}

TfSelCliFor::TfSelCliFor(QWidget* dono) : QDialog(dono) {
    setObjectName("fSelCliFor");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    menu_principal = new QMenuBar(this);
    mnu_opcoes = menu_principal->addMenu("&Opções");
    mnu_cadnew_clifor = new QAction(icone_geral_16(17), "Cadastrar &novo cliente/fornecedor", this);
    mnu_cadnew_clifor->setObjectName("mnu_cadnew_clifor");
    mnu_cadnew_clifor->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    N1 = new QAction(this);
    N1->setObjectName("N1");
    N1->setSeparator(true);
    mnu_cancelar = new QAction(icone_geral_16(94), "Cancela&r", this);
    mnu_cancelar->setObjectName("mnu_cancelar");
    mnu_opcoes->addAction(mnu_cadnew_clifor);
    mnu_opcoes->addAction(N1);
    mnu_opcoes->addAction(mnu_cancelar);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 4, 6, 4);
    raiz->setSpacing(4);
    raiz->setMenuBar(menu_principal);

    pn_All = painel_nomeado("pn_All", this);
    auto* l_all = new QVBoxLayout(pn_All);
    l_all->setContentsMargins(0, 0, 0, 0);
    l_all->setSpacing(4);

    pn_top = painel_nomeado("pn_top", pn_All);
    auto* l_top = new QHBoxLayout(pn_top);
    l_top->setContentsMargins(0, 0, 0, 0);
    lbl_filtrar = new QLabel("&Pesquisar cliente:", pn_top);
    lbl_filtrar->setObjectName("lbl_filtrar");
    ed_pesq = new QLineEdit(pn_top);
    ed_pesq->setObjectName("ed_pesq");
    ed_pesq->setToolTip(" Informe um texto para filtrar a lista na grade ");
    lbl_filtrar->setBuddy(ed_pesq);
    ed_pesq_botao = new QToolButton(pn_top);
    ed_pesq_botao->setObjectName("ed_pesq_botao");
    ed_pesq_botao->setText("Ok");
    Label1 = new QLabel("&e", pn_top);
    Label1->setObjectName("Label1");
    l_top->addWidget(lbl_filtrar);
    l_top->addWidget(ed_pesq, 1);
    l_top->addWidget(ed_pesq_botao);
    l_top->addWidget(Label1);
    l_all->addWidget(pn_top);

    pn_Body = painel_nomeado("pn_Body", pn_All);
    auto* l_body = new QVBoxLayout(pn_Body);
    l_body->setContentsMargins(0, 0, 0, 0);
    lst1 = new QTreeWidget(pn_Body);
    lst1->setObjectName("lst1");
    lst1->setColumnCount(2);
    lst1->setHeaderLabels({"Cliente", "Telefone"});
    lst1->setHeaderHidden(true);
    lst1->setRootIsDecorated(false);
    lst1->setSelectionMode(QAbstractItemView::SingleSelection);
    lst1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lst1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst1->setColumnWidth(0, 290);
    lst1->setColumnWidth(1, 100);
    Label1->setBuddy(lst1);
    l_body->addWidget(lst1);
    l_all->addWidget(pn_Body, 1);

    pn_Bottom = painel_nomeado("pn_Bottom", pn_All);
    auto* l_bottom = new QHBoxLayout(pn_Bottom);
    l_bottom->setContentsMargins(0, 0, 0, 0);
    lbl_qt_regs = new QLabel("Nenhum cliente encontrado", pn_Bottom);
    lbl_qt_regs->setObjectName("lbl_qt_regs");
    pinta_rotulo(lbl_qt_regs, COR_TEAL, false);
    BitBtn1 = new QPushButton(icone_geral_16(69), "Cadastrar &novo...", pn_Bottom);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setToolTip(" Cadastrar um novo paciente (Alt+N) ");
    BitBtn1->setAutoDefault(false);
    // Alt+N belongs to the menu item, which does the same; two owners of one
    // key would leave it doing nothing.
    BitBtn1->setShortcut(QKeySequence());
    l_bottom->addWidget(lbl_qt_regs, 1);
    l_bottom->addWidget(BitBtn1);
    l_all->addWidget(pn_Bottom);
    raiz->addWidget(pn_All, 1);

    auto* barra = new QHBoxLayout();
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setWordWrap(true);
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
    barra->addWidget(btn_Confirma);
    barra->addWidget(btn_close);
    raiz->addLayout(barra);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(4000);

    // Only the accelerator of Label1 matters: its text is painted like the
    // button face.
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Button));
        Label1->setPalette(p);
    }
    lbl_msg->clear();
    lbl_msg->hide();
    setFixedWidth(456);

    auto guarda = [this](void (TfSelCliFor::*h)()) {
        return [this, h]() { mensagens::protegido(this, [this, h]() { (this->*h)(); }); };
    };
    connect(ed_pesq_botao, &QToolButton::clicked, this, guarda(&TfSelCliFor::ed_pesqButtonClick));
    connect(ed_pesq, &QLineEdit::textChanged, this, [this]() { ed_pesqChange(); });
    connect(btn_Confirma, &QPushButton::clicked, this, [this]() { btn_ConfirmaClick(); });
    connect(lst1, &QTreeWidget::itemDoubleClicked, this, [this]() { lst1DblClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this]() { mnu_cadnew_cliforClick(); });
    connect(mnu_cadnew_clifor, &QAction::triggered, this, [this]() { mnu_cadnew_cliforClick(); });
    connect(mnu_cancelar, &QAction::triggered, this, [this]() { btn_closeClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this]() { btn_closeClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this]() { btn_AjudaClick(); });
    connect(Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
    ed_pesq->installEventFilter(this);
}

TfSelCliFor::~TfSelCliFor() {
    if (fSelCliFor == this) fSelCliFor = nullptr;
}

void TfSelCliFor::fixa_altura(int minima, int maxima, int altura) {
    setMinimumHeight(minima);
    setMaximumHeight(maxima);
    resize(width(), altura);
}

bool TfSelCliFor::expandido() const { return !pn_Body->isHidden() || !pn_Bottom->isHidden(); }

void TfSelCliFor::layout_recolhido() {
    pn_Body->hide();
    pn_Bottom->hide();
    fixa_altura(140, 140, 140);
    btn_Confirma->setEnabled(false);
    mnu_cadnew_clifor->setEnabled(false);
    mnu_cadnew_clifor->setVisible(false);
    N1->setVisible(false);
}

void TfSelCliFor::layout_nada_encontrado() {
    pn_Body->hide();
    lbl_qt_regs->setText("Nenhum cliente encontrado");
    pinta_rotulo(lbl_qt_regs, COR_ERRO, false);
    fixa_altura(180, 180, 180);
    pn_Bottom->show();
    btn_Confirma->setEnabled(false);
    // The new-customer command is offered only once registration exists.
    const bool cadastro = cadastro_clifor_disponivel();
    BitBtn1->setVisible(cadastro);
    mnu_cadnew_clifor->setEnabled(cadastro);
    mnu_cadnew_clifor->setVisible(cadastro);
    N1->setVisible(cadastro);
}

void TfSelCliFor::layout_resultados() {
    pn_Body->show();
    pn_Bottom->show();
    fixa_altura(285, QWIDGETSIZE_MAX, 285);
    btn_Confirma->setEnabled(true);
    const bool cadastro = cadastro_clifor_disponivel();
    BitBtn1->setVisible(cadastro);
    mnu_cadnew_clifor->setEnabled(cadastro);
    mnu_cadnew_clifor->setVisible(cadastro);
    N1->setVisible(cadastro);
}

int TfSelCliFor::indice_selecionado() const {
    const auto sel = lst1->selectedItems();
    if (sel.isEmpty()) return -1;
    return lst1->indexOfTopLevelItem(sel.first());
}

void TfSelCliFor::mostra_msg(const QString& texto) {
    lbl_msg->setText(texto);
    pinta_rotulo(lbl_msg, COR_ERRO, false);
    lbl_msg->show();
}

void TfSelCliFor::ed_pesqButtonClick() {
    mensagens::CursorEspera cursor;
    const QString texto = ed_pesq->text().trimmed();
    if (texto.isEmpty()) {
        if (expandido()) layout_recolhido();
        return;
    }
    if (texto.size() < 3) {
        if (expandido()) layout_recolhido();
        mostra_msg("INFORME AO MENOS 3 CARACTERES");
        Timer1->stop();
        Timer1->start();
        return;
    }

    // A fresh search never shows or hands back rows of an earlier one.
    lst1->clear();
    sc_clifors.clear();

    FechaConexaoAoSair fecha{dm->MySQL1};
    dm->conectaire();
    // The statement receives the text as the binding writes it in the
    // database's code page, where some characters become a blank, "\\", "%"
    // or "_": it is lowered, split and escaped as it will arrive.
    const QString minusculo = minusculas_ascii(texto_win1252(texto));
    const QStringList palavras = palavras_do_filtro(minusculo);
    QStringList padroes;
    for (const QString& p : palavras) padroes << padrao_like(p);
    const bool com_espaco = minusculo.contains(u' ');
    // Without a word only the joined text is checked.
    const bool texto_todo = com_espaco || padroes.isEmpty();
    // A word longer than any field matches no customer; nor does a text
    // longer than the statement takes, far beyond any customer's joined text.
    if (std::any_of(padroes.cbegin(), padroes.cend(), [](const QString& p) { return p.size() > 4100; }) ||
        padrao_like(minusculo).size() > 8000) {
        layout_nada_encontrado();
        return;
    }
    dm->MySQL1.SQL(sql_busca_clifor(static_cast<int>(padroes.size()), com_espaco));
    for (int n = 1; n <= padroes.size(); ++n)
        for (int i = 1; i <= 5; ++i) dm->MySQL1.bind_texto(QStringLiteral("P%1_%2").arg(n).arg(i), padroes.at(n - 1));
    if (texto_todo) dm->MySQL1.bind_texto("PESQ", padrao_like(minusculo));
    dm->MySQL1.Open();

    if (dm->MySQL1.eof()) {
        layout_nada_encontrado();
        return;
    }

    while (!dm->MySQL1.eof()) {
        dados_cfs d;
        d.id_clifor = dm->MySQL1.campo_int("ID_CLIFOR");
        d.id_tabpreco = dm->MySQL1.campo_int("ID_TABPRECO");
        d.nm_clifor = dm->MySQL1.campo_texto("NMAPCLIFOR");
        d.fone_clifor = dm->MySQL1.campo_texto("FONECLIFOR");
        auto* item = new QTreeWidgetItem(lst1, QStringList{d.nm_clifor, d.fone_clifor});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        sc_clifors.push_back(d);
        dm->MySQL1.Next();
    }
    const int n = static_cast<int>(sc_clifors.size());
    lbl_qt_regs->setText(n == 1 ? QStringLiteral("1 cliente encontrado")
                                : QStringLiteral("%1 clientes encontrados").arg(n));
    pinta_rotulo(lbl_qt_regs, COR_TEAL, false);
    layout_resultados();
    lst1->setFocus();
    lst1->setCurrentItem(lst1->topLevelItem(0));
    lst1->topLevelItem(0)->setSelected(true);
}

void TfSelCliFor::ed_pesqChange() {
    lbl_msg->clear();
    btn_Confirma->setEnabled(false);
}

void TfSelCliFor::btn_ConfirmaClick() {
    // The caller takes the element of the selected row: without one there
    // is no choice to hand back.
    if (indice_selecionado() < 0) return;
    sc_confirmou = true;
    accept();
}

void TfSelCliFor::lst1DblClick() {
    if (indice_selecionado() >= 0) btn_ConfirmaClick();
}

void TfSelCliFor::mnu_cadnew_cliforClick() {
    sc_confirmou = true;
    sc_novo_clifor = true;
    accept();
}

void TfSelCliFor::btn_closeClick() { reject(); }

void TfSelCliFor::btn_AjudaClick() {
    mostra_msg("AJUDA AINDA NÃO DISPONÍVEL");
    Timer1->start();
}

void TfSelCliFor::Timer1Timer() {
    esconde_linha_msg(lbl_msg, *Timer1);
}

void TfSelCliFor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (expandido())
            layout_recolhido();
        else
            btn_closeClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfSelCliFor::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == ed_pesq && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            mensagens::protegido(this, [this]() { ed_pesqButtonClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

escolha_clifor seleciona_clifor(QWidget* dono, const QString& titulo) {
    escolha_clifor r;
    bool novo = false;
    {
        TfSelCliFor janela(dono);
        fSelCliFor = &janela;
        janela.setWindowTitle(titulo);
        janela.setWindowIcon(icone_geral_16(128));
        if (dono) janela.move(dono->x() + 2, dono->y() + 90);
        janela.layout_recolhido();
        sc_confirmou = false;
        sc_novo_clifor = false;
        mensagens::mostra_modal(&janela);
        if (sc_confirmou && sc_novo_clifor) {
            novo = true;
        } else if (sc_confirmou) {
            const int i = janela.indice_selecionado();
            if (i >= 0 && i < static_cast<int>(sc_clifors.size())) {
                r.confirmou = true;
                r.id_clifor = sc_clifors[static_cast<size_t>(i)].id_clifor;
                r.id_tabpreco = sc_clifors[static_cast<size_t>(i)].id_tabpreco;
            }
        }
    }
    if (novo) {
        const int left = dono ? dono->x() + 2 : 0;
        const int top = dono ? dono->y() + 77 : 0;
        if (cadastra_novo_clifor(dono, left, top)) {
            r.confirmou = true;
            r.id_clifor = nc_id_clifor;
            r.id_tabpreco = nc_id_clifor_class_tp;
        }
    }
    return r;
}
