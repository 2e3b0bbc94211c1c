/*
 * Customer and supplier registration window: load_info fills it from the JSON in json_clifor, and
 * the clerk edits the identity fields and any number of phone, e-mail and address rows. On
 * Grav&ar, btn_ConfirmaClick checks everything and sends the registration to the cadCliFor.php web
 * script. Only once the web accepts does it copy the answer into the local CLIFOR tables. The cc_
 * globals hold the window's state and results and outlive it. Row vectors are indexed by the
 * number suffixed to each row's widget names, so rows are hidden, never removed. City fields start
 * a delayed database search shown in pnChooseCity, and each address row can be filled from a CEP
 * web look-up.
 */
#include "sales/u_fcadcli.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSet>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "platform/u_http.h"
#include "shell/u_atalhos.h"
#include "shell/u_dm.h"
#include "shell/u_formatadores.h"
#include "shell/u_funcoes.h"
#include "shell/u_icones.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "shell/u_web.h"

// The customer document load_info parses; when it is blank load_info returns and the window stays
// as FormCreate left it, a new customer.
QString json_clifor;
// 0 for a new customer, and 0 is what is sent to the web; after a successful record it holds the
// id the web answer returned.
int cc_id_clifor = 0;
// Set by the record step to the id of the class chosen in the combo.
int cc_id_clifor_class_tp = 0;
// Set true only after the web accepted and the local store finished, just before accept().
bool cc_gravou = false;
// Taken from OP_OFFLINE in load_info and reset by FormCreate. Rows read it when they are built:
// rows added while it is true get disabled edits and no delete or fill buttons.
bool cc_somente_leitura = false;
// The text lbl_msg returns to when Timer1 expires; empty unless the window is read-only.
QString cc_msg_padrao;
// One entry per row ever added, in order. A row's index is the number in its widget names, so a
// deleted row keeps its place with em_uso false and later rows are never renumbered. The e-mail
// and address lists work the same way.
std::vector<dados_tel> cc_telefones;
std::vector<dados_mail> cc_emails;
std::vector<dados_ende> cc_enderecos;
// Parallel to the class combo: combo item i is cc_classes[i].
std::vector<dados_cftp> cc_classes;
// The last suggestion list; table row i of sg2 shows entry i, which escolhe_cidade reads back.
std::vector<dados_city> cc_cidades;
// The address row whose city field changed last; the search timer and the choice both act on that
// row.
int cc_linha_cidade = 0;
// Turned off while code writes into address fields (building a row, filling from a CEP), so those
// writes start no city search.
bool cc_sugestoes_ativas = true;

namespace {

// Message colours: errors, notices of the CEP look-up, and the default message line.
const QColor COR_ERRO(0xFF, 0x00, 0x00);
const QColor COR_CINZA(0x80, 0x80, 0x80);
const QColor COR_PADRAO(0xFF, 0x80, 0x40);

// Base used for the CEP look-up when the environment variable read by url_cep is empty.
const char* const URL_CEP_PADRAO = "http://cep.republicavirtual.com.br/";

// Row heights of the phone/e-mail lists and of the address list.
constexpr int ALTURA_LINHA = 26;
constexpr int ALTURA_ENDE = 54;
// Height of the floating suggestion panel; the table inside sits 1 pixel in and is 2 pixels
// shorter.
constexpr int ALTURA_SUGESTOES = 113;
// Character limit the notes field's textChanged handler enforces.
constexpr int TAMANHO_OBSERVACOES = 2000;

// A tool bar holding one button, as the add and delete commands have.
QToolButton* barra_botao(QWidget* pai, const QString& nome_barra, const QString& nome_botao, int left, int top,
                         int width, int height, int imagem, QFrame** barra_out = nullptr) {
    // The bar is the frame the caller moves or hides; the button fills it from 0,0 at the same
    // size, and barra_out hands the bar back for that purpose.
    auto* barra = painel_nomeado(nome_barra, pai);
    barra->setGeometry(left, top, width, height);
    auto* b = new QToolButton(barra);
    b->setObjectName(nome_botao);
    b->setIcon(icone_geral_16(imagem));
    b->setAutoRaise(true);
    // Without its picture the button still has to be seen and clicked.
    if (b->icon().isNull()) {
        // Only the two picture ids used by the delete and CEP-fill buttons get a text sign; any
        // other id stays blank when its picture is missing.
        if (imagem == 38) b->setText(QStringLiteral("✕"));
        else if (imagem == 93) b->setText(QStringLiteral("»"));
    }
    b->setGeometry(0, 0, width, height);
    if (barra_out) *barra_out = barra;
    return b;
}

// A row's picture, or a sign in its place when the picture is missing.
void figura_linha(QLabel* l, int imagem, const QString& sinal) {
    const QIcon i = icone_geral_16(imagem);
    if (i.isNull())
        l->setText(sinal);
    else
        l->setPixmap(i.pixmap(16, 16));
}

// City suggestion pattern: blanks become wildcards, and so do a typed "%"
// and "_"; the text still goes to the database as a parameter.
QString padrao_cidade(const QString& texto) {
    // Example: "sao pa" becomes "%sao%pa%", matching the text anywhere in the joined city and
    // state.
    QString r = texto;
    r.replace(u' ', u'%');
    return QStringLiteral("%") + r + QStringLiteral("%");
}

// A value that is not an object, or lacks the member, throws with the member's name, so callers
// never read a missing key as null.
const nlohmann::ordered_json& membro(const nlohmann::ordered_json& o, const char* nome) {
    if (!o.is_object() || !o.contains(nome))
        throw std::runtime_error(std::string("Membro ausente: ") + nome);
    return o.at(nome);
}
// Only JSON integers pass, so 3.0 or "3" fail; an exception from inteiro_json_32 is rethrown with
// the member's name in front.
int membro_int(const nlohmann::ordered_json& o, const char* nome) {
    const auto& v = membro(o, nome);
    if (!v.is_number_integer()) throw std::runtime_error(std::string("Membro não inteiro: ") + nome);
    // The columns are 32 bits wide: a larger id would wrap onto another row.
    try {
        return static_cast<int>(inteiro_json_32(v));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Membro ") + nome + ": " + e.what());
    }
}
// A web id: a positive whole number.
int membro_id(const nlohmann::ordered_json& o, const char* nome) {
    // 0 and negative values throw here, so every phone, e-mail and address id in a parsed list is
    // at least 1.
    const int id = membro_int(o, nome);
    if (id <= 0) throw std::runtime_error(std::string("Id inválido: ") + nome);
    return id;
}
// Only JSON strings pass; a null value throws like a missing one.
QString membro_texto(const nlohmann::ordered_json& o, const char* nome) {
    const auto& v = membro(o, nome);
    if (!v.is_string()) throw std::runtime_error(std::string("Membro não texto: ") + nome);
    return QString::fromStdString(v.get<std::string>());
}

// The answer's lists, read before anything is written.
struct fone_web { int id; QString numero, marcador; };
struct mail_web { int id; QString email, marcador; };
struct ende_web { int id; QString logradouro, nro, complemento, bairro, cep; int id_cidade; QString marcador; };
// id_clifor and both timestamps must be valid; each list may be empty.
struct resposta_cadastro {
    int id_clifor = 0;
    QDateTime dt_add, dt_update;
    std::vector<fone_web> fones;
    std::vector<mail_web> emails;
    std::vector<ende_web> enderecos;
};

// Any member error throws std::runtime_error; btn_ConfirmaClick's catch turns it into the
// "registered on the web but not here" message before anything is written.
resposta_cadastro le_resposta_cadastro(const nlohmann::ordered_json& o) {
    resposta_cadastro r;
    r.id_clifor = membro_int(o, "ID_CLIFOR");
    r.dt_add = le_data_hora_web(membro_texto(o, "DT_ADD"));
    r.dt_update = le_data_hora_web(membro_texto(o, "DT_UPDATE"));
    // ID_CLIFOR 0 passes membro_int, so it is rejected here together with unreadable DT_ADD or
    // DT_UPDATE, which become the local row's timestamps.
    if (r.id_clifor <= 0 || !r.dt_add.isValid() || !r.dt_update.isValid())
        throw std::runtime_error("Resposta da web sem ID_CLIFOR, DT_ADD ou DT_UPDATE válidos");
    // A list absent or null means no rows; present but not an array throws, unlike load_info's
    // reader, which ignores it.
    const auto lista = [&](const char* nome) -> const nlohmann::ordered_json* {
        if (!o.contains(nome) || o.at(nome).is_null()) return nullptr;
        if (!o.at(nome).is_array()) throw std::runtime_error(std::string("Lista inválida: ") + nome);
        return &o.at(nome);
    };
    // The answer's keys are TELEFONES, EMAILS and ENDERECOS, not the FONES and ENDES of the
    // document load_info reads.
    if (const auto* l = lista("TELEFONES"))
        for (const auto& e : *l)
            r.fones.push_back({membro_id(e, "ID_CLIFOR_FONE"), membro_texto(e, "NR_TELEFONE"),
                               membro_texto(e, "DS_MARCADOR")});
    if (const auto* l = lista("EMAILS"))
        for (const auto& e : *l)
            r.emails.push_back({membro_id(e, "ID_CLIFOR_MAIL"), membro_texto(e, "DS_EMAIL"),
                                membro_texto(e, "DS_MARCADOR")});
    if (const auto* l = lista("ENDERECOS"))
        for (const auto& e : *l)
            r.enderecos.push_back({membro_id(e, "ID_CLIFOR_ENDERECO"), membro_texto(e, "DS_LOGRADOURO"),
                                   membro_texto(e, "DS_NRO"), membro_texto(e, "DS_COMPL"),
                                   membro_texto(e, "DS_BAIRRO"), membro_texto(e, "DS_CEP"),
                                   membro_int(e, "ID_CIDADE"), membro_texto(e, "DS_MARCADOR")});
    // One web id given to two rows of a kind would store one over the other.
    const auto unicos = [](const auto& linhas, const char* nome) {
        QSet<int> vistos;
        for (const auto& l : linhas) {
            // Example: two phones both with id 7 throw on the second.
            if (vistos.contains(l.id)) throw std::runtime_error(std::string("Id repetido: ") + nome);
            vistos.insert(l.id);
        }
    };
    unicos(r.fones, "ID_CLIFOR_FONE");
    unicos(r.emails, "ID_CLIFOR_MAIL");
    unicos(r.enderecos, "ID_CLIFOR_ENDERECO");
    return r;
}

// The rows an accepted answer would write must be this customer's: another
// id than the one sent, or a phone, e-mail or address id of another customer,
// would write the registration over someone else's rows. (A new customer may
// come back under an id the shop already has: the web service knows the
// customer, and the row is brought up to date.)
void confere_ids_livres(const resposta_cadastro& rc, int id_enviado) {
    // An existing customer (id sent not 0) must come back under the same id; a new one (0 sent)
    // may come back under any positive id.
    if (id_enviado != 0 && rc.id_clifor != id_enviado)
        throw std::runtime_error(
            QStringLiteral("a resposta traz o cliente %1, não o %2 enviado").arg(rc.id_clifor).arg(id_enviado).toStdString());
    // Uses MySQL4 and closes it before and after each look-up, leaving it closed for the deletes
    // the caller runs later on the same query.
    TConsulta& q = dm->MySQL4;
    const auto dono = [&q](const char* sql, int id) {
        q.Close();
        q.SQL(sql);
        q.bind_int("ID", id);
        q.Open();
        // No row means the id is free and counts as 0; a row owned by rc.id_clifor is this
        // customer's own and passes.
        const int r = q.eof() ? 0 : q.campo_int("ID_CLIFOR");
        q.Close();
        return r;
    };
    const auto confere = [&](const char* sql, const char* nome, int id) {
        const int outro = dono(sql, id);
        if (outro != 0 && outro != rc.id_clifor)
            throw std::runtime_error(
                QStringLiteral("%1 %2 da resposta pertence ao cliente %3").arg(nome).arg(id).arg(outro).toStdString());
    };
    // Every returned phone, e-mail and address id is checked before the first write.
    for (const auto& f : rc.fones)
        confere("SELECT ID_CLIFOR FROM CLIFOR_FONE WHERE ID_CLIFOR_FONE = :ID;", "o telefone", f.id);
    for (const auto& m : rc.emails)
        confere("SELECT ID_CLIFOR FROM CLIFOR_MAIL WHERE ID_CLIFOR_MAIL = :ID;", "o e-mail", m.id);
    for (const auto& e : rc.enderecos)
        confere("SELECT ID_CLIFOR FROM CLIFOR_ENDERECO WHERE ID_CLIFOR_ENDERECO = :ID;", "o endereço", e.id);
}

// " AND <coluna> NOT IN (1, 2)" from ids the program parsed itself; empty
// when there are none, so every local row of the customer goes.
template <class T>
QString lista_ids(const char* coluna, const std::vector<T>& itens) {
    if (itens.empty()) return {};
    // Example: ids 7 and 9 give "AND ID_CLIFOR_FONE NOT IN (7, 9)".
    QString r = QStringLiteral("AND %1 NOT IN (").arg(QLatin1String(coluna));
    for (size_t i = 0; i < itens.size(); ++i) {
        if (i > 0) r += QStringLiteral(", ");
        r += QString::number(itens[i].id);
    }
    return r + u')';
}

void bind_texto_web_ou_null(TConsulta& q, const QString& nome, const QString& valor) {
    // Blank or all-space text is stored as NULL; any other text is bound as the web sent it,
    // untrimmed.
    if (valor.trimmed().isEmpty())
        q.bind_null(nome);
    else
        q.bind_texto(nome, valor);
}

}  // namespace

// Read on each look-up: VAR_URL_CEP trimmed, or the built-in base when it is empty. A final slash
// is added when missing, so appending the script name gives a path under the base.
QString url_cep() {
    QString u = qEnvironmentVariable(VAR_URL_CEP).trimmed();
    if (u.isEmpty()) u = QString::fromLatin1(URL_CEP_PADRAO);
    if (!u.endsWith(u'/')) u += u'/';
    return u;
}

// "Campinas/SP" (11 characters) gives its first 8, "Campinas"; text shorter than 3 characters
// gives an empty string, not a negative count.
QString cidade_do_campo(const QString& texto) { return texto.left(std::max<qsizetype>(0, texto.size() - 3)); }
// The last two characters: "Campinas/SP" gives "SP"; nothing checks that a slash comes before
// them.
QString uf_do_campo(const QString& texto) { return texto.right(2); }

// ---------------------------------------------------------------- creation

TfCadCli::TfCadCli(QWidget* dono) : QDialog(dono) {
    setObjectName("fCadCli");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    menu_principal = new QMenuBar(this);
    mnu_arquivo = menu_principal->addMenu("&Arquivo");
    // Its text and icon are rewritten by btn_atiClick to offer the opposite of the current status.
    mnu_opt_atina = new QAction("Desativar este cliente", this);
    mnu_opt_atina->setObjectName("mnu_opt_atina");
    MenuItem3 = new QAction("Cancela&r", this);
    MenuItem3->setObjectName("MenuItem3");
    mnu_arquivo->addAction(mnu_opt_atina);
    mnu_arquivo->addAction(MenuItem3);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 4, 6, 4);
    raiz->setSpacing(4);
    raiz->setMenuBar(menu_principal);

    // Kind of registration, id and status.
    auto* linha_tipo = new QHBoxLayout();
    // Shows the zero-padded id of an existing customer; blank for a new one.
    st_ID = new QLabel(this);
    st_ID->setObjectName("st_ID");
    st_ID->setMinimumWidth(60);
    op_PF = new QRadioButton("P&F", this);
    op_PF->setObjectName("op_PF");
    op_PJ = new QRadioButton("P&J", this);
    op_PJ->setObjectName("op_PJ");
    // PF and PJ are exclusive and PF starts checked, so a new registration begins as a person.
    grp_tipo = new QButtonGroup(this);
    grp_tipo->addButton(op_PF);
    grp_tipo->addButton(op_PJ);
    op_PF->setChecked(true);
    chk_Cli = new QCheckBox("&Cliente", this);
    chk_Cli->setObjectName("chk_Cli");
    chk_For = new QCheckBox("Fornecedor", this);
    chk_For->setObjectName("chk_For");
    tb_atina = painel_nomeado("tb_atina", this);
    auto* l_atina = new QHBoxLayout(tb_atina);
    l_atina->setContentsMargins(0, 0, 0, 0);
    l_atina->setSpacing(0);
    btn_ati = new QToolButton(tb_atina);
    btn_ati->setObjectName("btn_ati");
    btn_ati->setText("ativo");
    btn_ina = new QToolButton(tb_atina);
    btn_ina->setObjectName("btn_ina");
    btn_ina->setText("inativo");
    for (QToolButton* b : {btn_ati, btn_ina}) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        l_atina->addWidget(b);
    }
    // Active and inactive are exclusive and active starts checked; for a new customer the record
    // step sends active whatever is shown.
    grp_atina = new QButtonGroup(this);
    grp_atina->setExclusive(true);
    grp_atina->addButton(btn_ati);
    grp_atina->addButton(btn_ina);
    btn_ati->setChecked(true);
    linha_tipo->addWidget(st_ID);
    linha_tipo->addWidget(op_PF);
    linha_tipo->addWidget(op_PJ);
    linha_tipo->addSpacing(12);
    linha_tipo->addWidget(chk_Cli);
    linha_tipo->addWidget(chk_For);
    linha_tipo->addStretch(1);
    linha_tipo->addWidget(tb_atina);
    raiz->addLayout(linha_tipo);

    // Identification fields.
    auto* grade = new QGridLayout();
    grade->setHorizontalSpacing(6);
    grade->setVerticalSpacing(3);
    lbl_nm = new QLabel(this);
    lbl_nm->setObjectName("lbl_nm");
    ed_NM_CLIFOR = new QLineEdit(this);
    ed_NM_CLIFOR->setObjectName("ed_NM_CLIFOR");
    ed_NM_CLIFOR->setMaxLength(150);
    lbl_nm_pref = new QLabel(this);
    lbl_nm_pref->setObjectName("lbl_nm_pref");
    ed_NM_CLIFOR_PREF = new QLineEdit(this);
    ed_NM_CLIFOR_PREF->setObjectName("ed_NM_CLIFOR_PREF");
    ed_NM_CLIFOR_PREF->setMaxLength(150);
    pn_Sexo = painel_nomeado("pn_Sexo", this);
    auto* l_sexo = new QHBoxLayout(pn_Sexo);
    l_sexo->setContentsMargins(0, 0, 0, 0);
    auto* lbl_sexo = new QLabel("Sexo", pn_Sexo);
    rb_Masc = new QRadioButton("M", pn_Sexo);
    rb_Masc->setObjectName("rb_Masc");
    rb_Fem = new QRadioButton("F", pn_Sexo);
    rb_Fem->setObjectName("rb_Fem");
    // Nothing is preselected, so recording a person fails until M or F is chosen.
    grp_sexo = new QButtonGroup(this);
    grp_sexo->addButton(rb_Masc);
    grp_sexo->addButton(rb_Fem);
    l_sexo->addWidget(lbl_sexo);
    l_sexo->addWidget(rb_Masc);
    l_sexo->addWidget(rb_Fem);
    lbl_cpf_cnpj = new QLabel(this);
    lbl_cpf_cnpj->setObjectName("lbl_cpf_cnpj");
    ed_NR_CPF_CNPJ = new QLineEdit(this);
    ed_NR_CPF_CNPJ->setObjectName("ed_NR_CPF_CNPJ");
    ed_NR_CPF_CNPJ->setMaxLength(20);
    // Room for a whole CNPJ whichever kind is chosen: switching the kind
    // moves nothing.
    ed_NR_CPF_CNPJ->setMinimumWidth(std::max(largura_para_formatador(ed_NR_CPF_CNPJ, formatador::cpf),
                                             largura_para_formatador(ed_NR_CPF_CNPJ, formatador::cnpj)));
    lbl_cpf_cnpj->setBuddy(ed_NR_CPF_CNPJ);
    lbl_rg_ie = new QLabel(this);
    lbl_rg_ie->setObjectName("lbl_rg_ie");
    ed_NR_RG_IE = new QLineEdit(this);
    ed_NR_RG_IE->setObjectName("ed_NR_RG_IE");
    ed_NR_RG_IE->setMaxLength(30);
    lbl_dt = new QLabel(this);
    lbl_dt->setObjectName("lbl_dt");
    ed_DT_NASC_FUND = new QLineEdit(this);
    ed_DT_NASC_FUND->setObjectName("ed_DT_NASC_FUND");
    ed_DT_NASC_FUND->setMaxLength(10);
    // At least 90 pixels wide, wider when the date mask needs more room.
    ed_DT_NASC_FUND->setFixedWidth(std::max(90, largura_para_formatador(ed_DT_NASC_FUND, formatador::data)));
    lbl_classcli = new QLabel(this);
    lbl_classcli->setObjectName("lbl_classcli");
    cb_ID_CLIFOR_CLASS_TP = new QComboBox(this);
    cb_ID_CLIFOR_CLASS_TP->setObjectName("cb_ID_CLIFOR_CLASS_TP");
    lbl_classcli->setBuddy(cb_ID_CLIFOR_CLASS_TP);

    grade->addWidget(lbl_nm, 0, 0);
    grade->addWidget(ed_NM_CLIFOR, 0, 1, 1, 3);
    grade->addWidget(lbl_nm_pref, 1, 0);
    auto* l_pref = new QHBoxLayout();
    l_pref->addWidget(ed_NM_CLIFOR_PREF);
    l_pref->addStretch(1);
    l_pref->addWidget(pn_Sexo);
    grade->addLayout(l_pref, 1, 1, 1, 3);
    grade->addWidget(lbl_cpf_cnpj, 2, 0);
    grade->addWidget(ed_NR_CPF_CNPJ, 2, 1);
    grade->addWidget(lbl_rg_ie, 2, 2);
    grade->addWidget(ed_NR_RG_IE, 2, 3);
    grade->addWidget(lbl_dt, 3, 0);
    grade->addWidget(ed_DT_NASC_FUND, 3, 1, Qt::AlignLeft);
    grade->addWidget(lbl_classcli, 3, 2);
    grade->addWidget(cb_ID_CLIFOR_CLASS_TP, 3, 3);
    raiz->addLayout(grade);

    // Contacts: phones and e-mails side by side above the addresses.
    sb1 = new QScrollArea(this);
    sb1->setObjectName("sb1");
    // Not resizable: redimensiona_contatos sets pnContacts' height, and the area scrolls
    // vertically when the rows outgrow it.
    sb1->setWidgetResizable(false);
    sb1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below places it in the scroll area. Its fixed width of
    // 556 holds the phone panel (222) and the mail panel at 226, 330 wide.
    pnContacts = painel_nomeado("pnContacts", nullptr);
    pnContacts->setFixedWidth(556);
    // The rows' fixed geometry needs the small font the list was drawn for.
    {
        QFont f = pnContacts->font();
        f.setPointSize(8);
        pnContacts->setFont(f);
    }
    pnTelMail = painel_nomeado("pnTelMail", pnContacts);
    pnTel = painel_nomeado("pnTel", pnTelMail);
    pnMail = painel_nomeado("pnMail", pnTelMail);
    pnEnde = painel_nomeado("pnEnde", pnContacts);
    // Each add bar starts at the top of its panel and dispor_* moves it below the last visible
    // row; the bar pointers kept in tb_btn_* are what load_info hides in read-only mode.
    btn_add_tel = barra_botao(pnTel, "tb_btn_add_tel", "btn_add_tel", 0, 0, 200, 24, 89, &tb_btn_add_tel);
    btn_add_tel->setText(" Adicionar um telefone");
    btn_add_mail = barra_botao(pnMail, "tb_btn_add_mail", "btn_add_mail", 0, 0, 200, 24, 90, &tb_btn_add_mail);
    btn_add_mail->setText(" Adicionar um email");
    btn_add_ende = barra_botao(pnEnde, "tb_btn_add_ende", "btn_add_ende", 0, 0, 200, 24, 91, &tb_btn_add_ende);
    btn_add_ende->setText(" Adicionar um endereço");
    for (QToolButton* b : {btn_add_tel, btn_add_mail, btn_add_ende}) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sb1->setWidget(pnContacts);
    raiz->addWidget(sb1, 1);

    auto* lbl_obs = new QLabel("O&bservações:", this);
    lbl_obs->setObjectName("lbl_obs");
    ed_DS_OBSERVACOES = new QPlainTextEdit(this);
    ed_DS_OBSERVACOES->setObjectName("ed_DS_OBSERVACOES");
    ed_DS_OBSERVACOES->setFixedHeight(54);
    ed_DS_OBSERVACOES->setTabChangesFocus(true);
    // The notes column holds 2000 characters: a longer text would be
    // accepted by the web service and then fail the local store.
    connect(ed_DS_OBSERVACOES, &QPlainTextEdit::textChanged, this, [this]() {
        const QString t = ed_DS_OBSERVACOES->toPlainText();
        if (t.size() <= TAMANHO_OBSERVACOES) return;
        QTextCursor c = ed_DS_OBSERVACOES->textCursor();
        // The cursor is clamped to the limit: typing at position 2005 leaves it at 2000 after the
        // cut. setPlainText resets the cursor, so it is restored from the saved position.
        const int pos = std::min(c.position(), TAMANHO_OBSERVACOES);
        ed_DS_OBSERVACOES->setPlainText(t.left(TAMANHO_OBSERVACOES));
        c = ed_DS_OBSERVACOES->textCursor();
        c.setPosition(pos);
        ed_DS_OBSERVACOES->setTextCursor(c);
    });
    lbl_obs->setBuddy(ed_DS_OBSERVACOES);
    raiz->addWidget(lbl_obs);
    raiz->addWidget(ed_DS_OBSERVACOES);

    auto* barra = new QHBoxLayout();
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setWordWrap(true);
    btn_Confirma = new QPushButton("Grav&ar", this);
    btn_Confirma->setObjectName("btn_Confirma");
    btn_close = new QPushButton("Cancela&r", this);
    btn_close->setObjectName("btn_close");
    // Enter in a city field takes a suggestion; it must never record.
    btn_Confirma->setAutoDefault(false);
    btn_close->setAutoDefault(false);
    // Alt+A records also with the "&Arquivo" menu in the window.
    acelerador_do_botao(btn_Confirma, menu_principal);
    barra->addWidget(btn_Ajuda);
    barra->addWidget(lbl_msg, 1);
    barra->addWidget(btn_Confirma);
    barra->addWidget(btn_close);
    raiz->addLayout(barra);

    // Suggestions float over the form.
    pnChooseCity = painel_nomeado("pnChooseCity", this);
    pnChooseCity->setFrameShape(QFrame::Box);
    pnChooseCity->resize(264, ALTURA_SUGESTOES);
    sg2 = new QTableWidget(pnChooseCity);
    sg2->setObjectName("sg2");
    sg2->setColumnCount(2);
    sg2->setHorizontalHeaderLabels({"Cidade", "UF"});
    sg2->horizontalHeader()->hide();
    sg2->verticalHeader()->hide();
    sg2->setColumnWidth(0, 228);
    sg2->setColumnWidth(1, 30);
    sg2->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg2->setSelectionMode(QAbstractItemView::SingleSelection);
    sg2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without focus the city field keeps the keyboard, and eventFilter drives the list from that
    // field's keys.
    sg2->setFocusPolicy(Qt::NoFocus);
    sg2->verticalHeader()->setDefaultSectionSize(20);
    sg2->setGeometry(1, 1, 262, ALTURA_SUGESTOES - 2);

    // Timer1 sets how long a message stays before Timer1Timer restores cc_msg_padrao. Timer5 is
    // the delay after the last city keystroke before searching; changeCity restarts it on each
    // change.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(4000);
    Timer5 = new QTimer(this);
    Timer5->setObjectName("Timer5");
    Timer5->setSingleShot(true);
    Timer5->setInterval(600);

    // The window becomes each data field's event filter, so entering any of them hides the
    // suggestions.
    for (QWidget* w : std::initializer_list<QWidget*>{ed_NM_CLIFOR, ed_NM_CLIFOR_PREF, ed_NR_CPF_CNPJ, ed_NR_RG_IE,
                                                      ed_DT_NASC_FUND, cb_ID_CLIFOR_CLASS_TP, ed_DS_OBSERVACOES,
                                                      op_PF, op_PJ, chk_Cli, chk_For, rb_Masc, rb_Fem})
        liga_campo(w);
    liga_formatador(ed_DT_NASC_FUND, formatador::data);

    // Wraps a member function so that the call runs inside mensagens::protegido with this window.
    // Only recording and the city search go through it, the two handlers here that query the
    // database.
    auto guarda = [this](auto h) {
        return [this, h]() { mensagens::protegido(this, [this, h]() { (this->*h)(); }); };
    };
    // Both kind buttons run one handler, which reads which one is checked.
    connect(op_PF, &QRadioButton::clicked, this, [this]() { op_PFClick(); });
    connect(op_PJ, &QRadioButton::clicked, this, [this]() { op_PFClick(); });
    connect(btn_ati, &QToolButton::clicked, this, [this]() { btn_atiClick(); });
    connect(btn_ina, &QToolButton::clicked, this, [this]() { btn_atiClick(); });
    connect(mnu_opt_atina, &QAction::triggered, this, [this]() { mnu_opt_atinaClick(); });
    connect(MenuItem3, &QAction::triggered, this, [this]() { btn_closeClick(); });
    connect(btn_add_tel, &QToolButton::clicked, this, [this]() { btn_add_telbakClick(); });
    connect(btn_add_mail, &QToolButton::clicked, this, [this]() { btn_add_mailClick(); });
    connect(btn_add_ende, &QToolButton::clicked, this, [this]() { btn_add_endeClick(); });
    connect(btn_Confirma, &QPushButton::clicked, this, guarda(&TfCadCli::btn_ConfirmaClick));
    connect(btn_close, &QPushButton::clicked, this, [this]() { btn_closeClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this]() { btn_AjudaClick(); });
    connect(Timer1, &QTimer::timeout, this, [this]() { Timer1Timer(); });
    connect(Timer5, &QTimer::timeout, this, guarda(&TfCadCli::Timer5Timer));
    connect(sg2, &QTableWidget::cellDoubleClicked, this, [this]() { sg2DblClick(); });

    // FormCreate throws when pID_SEGMENTO_EMP is not an integer, so building the window can throw.
    FormCreate();
}

TfCadCli::~TfCadCli() = default;

void TfCadCli::FormCreate() {
    bool ok = false;
    // Defaults to "0" when the parameter is missing; trimmed first, so " 1 " reads as 1 and picks
    // the "Convênio:" caption.
    const int segmento = dm->veire_parametro("pID_SEGMENTO_EMP", "0").trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error("pID_SEGMENTO_EMP não é um número inteiro");
    lbl_classcli->setText(segmento == 1 ? QStringLiteral("Convênio:") : QStringLiteral("Classificação:"));

    cc_msg_padrao.clear();
    // The unit's variables outlive the window: a new one starts editable.
    cc_somente_leitura = false;
    lbl_msg->setText(cc_msg_padrao);
    pinta_rotulo(lbl_msg, COR_PADRAO, false);

    // Fixed width of 594; the height may grow from 560 but not drop below 400.
    setFixedWidth(594);
    setMinimumHeight(400);
    resize(594, 560);

    cc_telefones.clear();
    cc_emails.clear();
    cc_enderecos.clear();
    cc_cidades.clear();
    // With no rows, the contacts panel takes its empty height: 40 + 28 = 68.
    redimensiona_contatos();

    pnChooseCity->hide();
    // Default spot; Timer5Timer moves it above the active city field before showing it.
    pnChooseCity->move(160, 136);
    cc_sugestoes_ativas = true;
    // Applies the labels, masks and icons for the initial checked states.
    op_PFClick();
    btn_atiClick();
}

// Every data field hides the suggestion panel when it is entered.
void TfCadCli::liga_campo(QWidget* campo) { campo->installEventFilter(this); }

QLineEdit* TfCadCli::novo_edit(QWidget* pai, const QString& nome, int left, int top, int width, const QString& texto,
                               const QString& placeholder, int tamanho_max) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setGeometry(left, top, width, 23);
    e->setMaxLength(tamanho_max);
    e->setText(texto);
    e->setPlaceholderText(placeholder);
    e->setEnabled(!cc_somente_leitura);
    liga_campo(e);
    return e;
}

// ---------------------------------------------------------------- filling

void TfCadCli::load_info() {
    // A blank document leaves the window as a new, editable registration.
    if (json_clifor.trimmed().isEmpty()) return;
    // Malformed JSON throws from parse; load_info does not catch it.
    const auto doc = nlohmann::ordered_json::parse(json_clifor.toStdString());
    if (!doc.is_object()) throw std::runtime_error("Documento do cliente não é um objeto JSON");

    // 0 is accepted here, and a document with id 0 loads as a new customer.
    cc_id_clifor = membro_int(doc, "ID_CLIFOR");
    // Example: 42 shows as "000042"; 0 shows nothing.
    st_ID->setText(cc_id_clifor == 0 ? QString() : QStringLiteral("%1").arg(cc_id_clifor, 6, 10, QChar('0')));
    ed_NM_CLIFOR->setText(membro_texto(doc, "NM_CLIFOR").trimmed());
    ed_NM_CLIFOR_PREF->setText(membro_texto(doc, "NM_CLIFOR_PREF").trimmed());
    if (membro_int(doc, "OP_TIPOCAD") == 0)
        op_PF->setChecked(true);
    else
        op_PJ->setChecked(true);
    // Runs before the sex is read, because only a person has one; for a company OP_SEXO is never
    // read.
    op_PFClick();
    if (op_PF->isChecked()) {
        // 0 checks M, a positive value checks F, a negative one leaves neither checked.
        const int sexo = membro_int(doc, "OP_SEXO");
        if (sexo == 0)
            rb_Masc->setChecked(true);
        else if (sexo > 0)
            rb_Fem->setChecked(true);
    }
    chk_Cli->setChecked(int_para_bool(membro_int(doc, "OP_CLI")));
    chk_For->setChecked(int_para_bool(membro_int(doc, "OP_FOR")));
    // Only 1 shows active; any other value shows inactive.
    if (membro_int(doc, "OP_STATUS") == 1)
        btn_ati->setChecked(true);
    else
        btn_ina->setChecked(true);
    btn_atiClick();
    ed_NR_CPF_CNPJ->setText(membro_texto(doc, "NR_CPF_CNPJ"));
    ed_NR_RG_IE->setText(membro_texto(doc, "NR_RG_IE"));
    const QString dt = membro_texto(doc, "DT_NASC_FUND").trimmed();
    if (dt.isEmpty()) {
        ed_DT_NASC_FUND->clear();
    } else {
        // The document holds dates as yyyy-MM-dd, e.g. "1990-05-17", shown through formata_data;
        // any other form throws.
        const QDate d = QDate::fromString(dt, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) throw std::runtime_error("DT_NASC_FUND não está no formato yyyy-mm-dd");
        ed_DT_NASC_FUND->setText(formata_data(d));
    }

    const int id_classe = membro_int(doc, "ID_CLIFOR_CLASS_TP");
    cc_classes.clear();
    cb_ID_CLIFOR_CLASS_TP->clear();
    int posicao = -1;
    {
        // The connection is closed when this block ends, also when a read throws.
        FechaConexaoAoSair fecha{dm->MySQL2};
        dm->conectaire();
        // Active classes plus the customer's own even if inactive, default ones first (OP_DEFAULT
        // descending), then by id.
        dm->MySQL2.SQL(
            "SELECT CTP.OP_DEFAULT, CTP.ID_CLIFOR_CLASS_TP, CTP.NM_CLIFOR_CLASS_TP, CTP.OP_STATUS FROM CLIFOR_CLASS_TP CTP "
            "WHERE ((CTP.OP_STATUS = 1) OR (CTP.ID_CLIFOR_CLASS_TP = :IDCFTP)) ORDER BY 1 DESC, 2 ASC;");
        dm->MySQL2.bind_int("IDCFTP", id_classe);
        dm->MySQL2.Open();
        while (!dm->MySQL2.eof()) {
            const int id = dm->MySQL2.campo_int("ID_CLIFOR_CLASS_TP");
            cb_ID_CLIFOR_CLASS_TP->addItem(dm->MySQL2.campo_texto("NM_CLIFOR_CLASS_TP").trimmed());
            cc_classes.push_back({id, dm->MySQL2.campo_int("OP_STATUS")});
            if (id == id_classe) posicao = static_cast<int>(cc_classes.size()) - 1;
            dm->MySQL2.Next();
        }
    }
    // -1 when the customer's class is not found: nothing is selected, and recording then fails
    // with "INFORME A TABELA DE PREÇO".
    cb_ID_CLIFOR_CLASS_TP->setCurrentIndex(posicao);

    ed_DS_OBSERVACOES->setPlainText(membro_texto(doc, "DS_OBSERVACOES"));
    // Set before the rows are added, so padd_* builds them disabled and without delete or fill
    // buttons.
    cc_somente_leitura = membro_int(doc, "OP_OFFLINE") != 0;

    // Absent or non-array lists are ignored here; every listed row is loaded as in use.
    const auto lista = [&](const char* nome) -> const nlohmann::ordered_json* {
        return doc.contains(nome) && doc.at(nome).is_array() ? &doc.at(nome) : nullptr;
    };
    if (const auto* l = lista("FONES"))
        for (const auto& e : *l)
            padd_tel(membro_id(e, "ID_CLIFOR_FONE"), membro_texto(e, "NR_TELEFONE"), membro_texto(e, "DS_MARCADOR"),
                     true);
    if (const auto* l = lista("EMAILS"))
        for (const auto& e : *l)
            padd_mail(membro_id(e, "ID_CLIFOR_MAIL"), membro_texto(e, "DS_EMAIL"), membro_texto(e, "DS_MARCADOR"), true);
    if (const auto* l = lista("ENDES"))
        for (const auto& e : *l)
            padd_ende(membro_id(e, "ID_CLIFOR_ENDERECO"), membro_texto(e, "DS_CEP"), membro_texto(e, "DS_LOGRADOURO"),
                      membro_texto(e, "DS_NRO"), membro_texto(e, "DS_COMPL"), membro_texto(e, "DS_BAIRRO"),
                      membro_texto(e, "DSCIDADEUF"), membro_texto(e, "DS_MARCADOR"), true);
    redimensiona_contatos();

    if (cc_somente_leitura) {
        btn_Confirma->setEnabled(false);
        cc_msg_padrao = QStringLiteral("MODO OFF-LINE (somente leitura).");
        for (QWidget* w : std::initializer_list<QWidget*>{tb_atina, op_PF, op_PJ, chk_Cli, chk_For, pn_Sexo, ed_NM_CLIFOR,
                                                          ed_NM_CLIFOR_PREF, ed_NR_CPF_CNPJ, ed_NR_RG_IE,
                                                          ed_DT_NASC_FUND, ed_DS_OBSERVACOES})
            w->setEnabled(false);
        mnu_opt_atina->setEnabled(false);
        // The add bars are disabled and hidden, so no row can be added.
        for (QFrame* b : {tb_btn_add_tel, tb_btn_add_mail, tb_btn_add_ende}) {
            b->setEnabled(false);
            b->hide();
        }
    } else {
        cc_msg_padrao.clear();
    }
    lbl_msg->setText(cc_msg_padrao);
    pinta_rotulo(lbl_msg, COR_PADRAO, false);
}

// ---------------------------------------------------------------- rows

void TfCadCli::padd_tel(int id, const QString& numero, const QString& marcador, bool em_uso) {
    // n is the row's index, taken before the push; it goes into the widget names and the delete
    // handler, and cc_telefones[n] stays this row's entry.
    const int n = static_cast<int>(cc_telefones.size());
    cc_telefones.push_back({id, numero, marcador, em_uso});
    auto* pn = painel_nomeado(QStringLiteral("pnTel_%1").arg(n), pnTel);
    // Placed at 0,0; dispor_telefones moves it to its slot.
    pn->setGeometry(0, 0, 216, ALTURA_LINHA);
    auto* ico = new QLabel(pn);
    ico->setObjectName(QStringLiteral("icoTel_%1").arg(n));
    figura_linha(ico, 86, QStringLiteral("☎"));
    ico->setGeometry(0, 3, 16, 16);
    auto* ed = novo_edit(pn, QStringLiteral("ed_NR_TELEFONE_%1").arg(n), 20, 0, 96, numero, "nº telefone", 30);
    liga_formatador(ed, formatador::telefone);
    // A mobile number shows whole; the label gives up the room and keeps
    // its right edge, so the delete buttons stay in their column.
    const int extra = std::max(0, largura_para_formatador(ed, formatador::telefone) - 96);
    ed->resize(96 + extra, ed->height());
    novo_edit(pn, QStringLiteral("ed_DS_MARCADOR_%1").arg(n), 120 + extra, 0, 62 - extra, marcador, "marcador", 60);
    if (!cc_somente_leitura) {
        auto* b = barra_botao(pn, QStringLiteral("tb_tel_%1").arg(n), QStringLiteral("btn_del_tel_%1").arg(n), 184, 0,
                              28, 24, 38);
        b->setToolTip(" Clique para excluir este telefone ");
        b->setProperty("Tag", n);
        connect(b, &QToolButton::clicked, this, [this, n]() { aperta_del_tel(n); });
    }
    // A row that is not in use is built hidden; dispor_telefones leaves it out of the stacking.
    pn->setVisible(em_uso);
    dispor_telefones();
}

void TfCadCli::padd_mail(int id, const QString& email, const QString& marcador, bool em_uso) {
    // Same scheme as padd_tel with fixed widths: e-mail at 20 (208 wide), marker at 232, delete at
    // 296 in a 328-wide row.
    const int n = static_cast<int>(cc_emails.size());
    cc_emails.push_back({id, email, marcador, em_uso});
    auto* pn = painel_nomeado(QStringLiteral("pnMail_%1").arg(n), pnMail);
    pn->setGeometry(0, 0, 328, ALTURA_LINHA);
    auto* ico = new QLabel(pn);
    ico->setObjectName(QStringLiteral("icoMail_%1").arg(n));
    figura_linha(ico, 87, QStringLiteral("@"));
    ico->setGeometry(0, 3, 16, 16);
    auto* ed = novo_edit(pn, QStringLiteral("ed_DS_EMAIL_%1").arg(n), 20, 0, 208, email, "email", 150);
    ed->setToolTip(" Email para contato ");
    novo_edit(pn, QStringLiteral("ed_DS_MARCADOR_MAIL_%1").arg(n), 232, 0, 62, marcador, "marcador", 60);
    if (!cc_somente_leitura) {
        auto* b = barra_botao(pn, QStringLiteral("tb_mail_%1").arg(n), QStringLiteral("btn_del_mail_%1").arg(n), 296, 0,
                              28, 24, 38);
        b->setToolTip(" Clique para excluir este email ");
        b->setProperty("Tag", n);
        connect(b, &QToolButton::clicked, this, [this, n]() { aperta_del_mail(n); });
    }
    pn->setVisible(em_uso);
    dispor_emails();
}

void TfCadCli::padd_ende(int id, const QString& cep, const QString& logradouro, const QString& nro,
                         const QString& complemento, const QString& bairro, const QString& cidade_uf,
                         const QString& marcador, bool em_uso) {
    // Off while the row is built: setting the city text fires changeCity, which would otherwise
    // start a search.
    cc_sugestoes_ativas = false;
    const int n = static_cast<int>(cc_enderecos.size());
    // id_cidade starts at 0; the record step resolves it from the city text.
    cc_enderecos.push_back({id, 0, cep, marcador, em_uso});
    auto* pn = painel_nomeado(QStringLiteral("pnEnde_%1").arg(n), pnEnde);
    pn->setGeometry(0, 0, 536, ALTURA_ENDE);
    auto* ico = new QLabel(pn);
    ico->setObjectName(QStringLiteral("icoEnde_%1").arg(n));
    figura_linha(ico, 88, QStringLiteral("⌂"));
    ico->setGeometry(0, 3, 16, 16);
    auto* ed_cep = novo_edit(pn, QStringLiteral("ed_DS_CEP_%1").arg(n), 20, 0, 64, cep, "CEP", 10);
    ed_cep->setToolTip(" Informe o CEP para o endereço (formato: 99999-999) ");
    liga_formatador(ed_cep, formatador::cep);
    // A whole CEP: the fill button moves with its edge and the street gives
    // up the room, keeping its right edge and the columns below it.
    const int extra = std::max(0, largura_para_formatador(ed_cep, formatador::cep) - 64);
    ed_cep->resize(64 + extra, ed_cep->height());
    if (!cc_somente_leitura) {
        auto* b = barra_botao(pn, QStringLiteral("tb_fillende_%1").arg(n), QStringLiteral("bt_fillende_%1").arg(n),
                              88 + extra, 0, 26, 24, 93);
        b->setToolTip(" Clique para preencher o endereço referente ao CEP informado ");
        b->setProperty("Tag", n);
        connect(b, &QToolButton::clicked, this, [this, n]() { fillEndeCEP(n); });
    }
    novo_edit(pn, QStringLiteral("ed_DS_LOGRADOURO_%1").arg(n), 117 + extra, 0, 224 - extra, logradouro, "logradouro",
              200)
        ->setToolTip(" Informe o nome do LOGRADOURO (ex: Rua das Acácias) ");
    novo_edit(pn, QStringLiteral("ed_DS_NRO_%1").arg(n), 344, 0, 45, nro, "nº", 20)
        ->setToolTip(" Informe o NÚMERO do endereço ");
    novo_edit(pn, QStringLiteral("ed_DS_COMPL_%1").arg(n), 392, 0, 104, complemento, "complemento", 100)
        ->setToolTip(" Informe o COMPLEMENTO para o endereço (Ex: Nº apartamento, bloco, etc) ");
    novo_edit(pn, QStringLiteral("ed_DS_BAIRRO_%1").arg(n), 20, 26, 153, bairro, "bairro", 100)
        ->setToolTip(" Informe o nome do BAIRRO ");
    auto* ed_cid = novo_edit(pn, QStringLiteral("ed_ID_CIDADE_%1").arg(n), 176, 26, 213, cidade_uf, "cidade/uf", 110);
    ed_cid->setToolTip(" Informe o nome da CIDADE e UF (Importante: deve ser utilizado o formato: Nome da Cidade/UF) ");
    ed_cid->setProperty("Tag", n);
    // Marks the field for eventFilter's arrow and Enter handling.
    ed_cid->setProperty("campo_cidade", true);
    // Each text change makes this row the active one and restarts the search delay.
    connect(ed_cid, &QLineEdit::textChanged, this, [this, n]() { changeCity(n); });
    novo_edit(pn, QStringLiteral("ed_DS_MARCADOR_ENDE_%1").arg(n), 392, 26, 104, marcador, "marcador", 60);
    if (!cc_somente_leitura) {
        auto* b = barra_botao(pn, QStringLiteral("tb_ende_%1").arg(n), QStringLiteral("btn_del_ende_%1").arg(n), 498,
                              27, 28, 24, 38);
        b->setToolTip(" Clique para excluir este endereço ");
        b->setProperty("Tag", n);
        connect(b, &QToolButton::clicked, this, [this, n]() { aperta_del_ende(n); });
    }
    pn->setVisible(em_uso);
    dispor_enderecos();
    cc_sugestoes_ativas = true;
}

void TfCadCli::dispor_telefones() {
    // Stacks the rows in use with no gaps: with rows 0 and 2 in use and 1 deleted, row 0 sits at
    // 0, row 2 at 26 and the add bar at 52. The add icon changes once at least one row shows.
    int k = 0;
    for (size_t i = 0; i < cc_telefones.size(); ++i) {
        if (!cc_telefones[i].em_uso) continue;
        if (auto* pn = controle<QFrame>("pnTel_", static_cast<int>(i))) pn->move(0, k * ALTURA_LINHA);
        ++k;
    }
    tb_btn_add_tel->move(0, k * ALTURA_LINHA);
    btn_add_tel->setIcon(icone_geral_16(k > 0 ? 92 : 89));
}

void TfCadCli::dispor_emails() {
    // Same stacking as the phones, 26 pixels per row.
    int k = 0;
    for (size_t i = 0; i < cc_emails.size(); ++i) {
        if (!cc_emails[i].em_uso) continue;
        if (auto* pn = controle<QFrame>("pnMail_", static_cast<int>(i))) pn->move(0, k * ALTURA_LINHA);
        ++k;
    }
    tb_btn_add_mail->move(0, k * ALTURA_LINHA);
    btn_add_mail->setIcon(icone_geral_16(k > 0 ? 92 : 90));
}

void TfCadCli::dispor_enderecos() {
    // Same stacking with the taller address rows, 54 pixels each.
    int k = 0;
    for (size_t i = 0; i < cc_enderecos.size(); ++i) {
        if (!cc_enderecos[i].em_uso) continue;
        if (auto* pn = controle<QFrame>("pnEnde_", static_cast<int>(i))) pn->move(0, k * ALTURA_ENDE);
        ++k;
    }
    tb_btn_add_ende->move(0, k * ALTURA_ENDE);
    btn_add_ende->setIcon(icone_geral_16(k > 0 ? 92 : 91));
}

void TfCadCli::redimensiona_contatos() {
    // Example: 2 phones, 1 e-mail, 1 address: top = 2 × 26 + 40 = 92, bottom = 54 + 28 = 82, panel
    // height 174. Phones and e-mails share the top band, sized by the longer list.
    const auto em_uso = [](const auto& v) {
        return static_cast<int>(std::count_if(v.begin(), v.end(), [](const auto& e) { return e.em_uso; }));
    };
    const int nt = em_uso(cc_telefones);
    const int nm = em_uso(cc_emails);
    const int na = em_uso(cc_enderecos);
    const int bottom = na * ALTURA_ENDE + 28;
    const int topo = std::max(nt, nm) * ALTURA_LINHA + 40;
    pnContacts->setFixedHeight(topo + bottom);
    pnTelMail->setGeometry(0, 0, pnContacts->width(), topo);
    pnTel->setGeometry(0, 0, 222, topo);
    pnMail->setGeometry(226, 0, 330, topo);
    pnEnde->setGeometry(0, topo, pnContacts->width(), bottom);
    pnEnde->setFixedHeight(bottom);
}

void TfCadCli::btn_add_telbakClick() {
    // Id 0 marks a row the web has not numbered yet; it is sent as 0 and the answer brings its id.
    padd_tel(0, QString(), QString(), true);
    redimensiona_contatos();
}

void TfCadCli::btn_add_mailClick() {
    padd_mail(0, QString(), QString(), true);
    redimensiona_contatos();
}

void TfCadCli::btn_add_endeClick() {
    padd_ende(0, QString(), QString(), QString(), QString(), QString(), QString(), QString(), true);
    redimensiona_contatos();
}

void TfCadCli::aperta_del_tel(int n) {
    // An index outside the list is ignored. The row stays in the vector and its widgets stay,
    // hidden and disabled, so every later index and name still match.
    if (n < 0 || n >= static_cast<int>(cc_telefones.size())) return;
    cc_telefones[static_cast<size_t>(n)].em_uso = false;
    if (auto* pn = controle<QFrame>("pnTel_", n)) {
        pn->setEnabled(false);
        pn->hide();
    }
    dispor_telefones();
    redimensiona_contatos();
}

void TfCadCli::aperta_del_mail(int n) {
    if (n < 0 || n >= static_cast<int>(cc_emails.size())) return;
    cc_emails[static_cast<size_t>(n)].em_uso = false;
    if (auto* pn = controle<QFrame>("pnMail_", n)) {
        pn->setEnabled(false);
        pn->hide();
    }
    dispor_emails();
    redimensiona_contatos();
}

void TfCadCli::aperta_del_ende(int n) {
    if (n < 0 || n >= static_cast<int>(cc_enderecos.size())) return;
    cc_enderecos[static_cast<size_t>(n)].em_uso = false;
    if (auto* pn = controle<QFrame>("pnEnde_", n)) {
        pn->setEnabled(false);
        pn->hide();
    }
    dispor_enderecos();
    redimensiona_contatos();
}

// ---------------------------------------------------------------- kind and status

void TfCadCli::op_PFClick() {
    // Runs on each kind change and after loading. The sex panel shows only for a person and is
    // enabled only when the window is editable.
    const bool pf = op_PF->isChecked();
    lbl_nm->setText(pf ? "Nome:" : "Razão Social:");
    lbl_nm_pref->setText(pf ? "Nome preferência:" : "Nome fantasia:");
    lbl_cpf_cnpj->setText(pf ? "&CPF:" : "&CNPJ:");
    lbl_rg_ie->setText(pf ? "RG:" : "I.E.:");
    lbl_dt->setText(pf ? "Data nascimento:" : "Data fundação:");
    ed_NM_CLIFOR->setPlaceholderText(pf ? "Nome completo do cliente" : "Razão social");
    ed_NM_CLIFOR_PREF->setPlaceholderText(pf ? "Nome preferencia (apelido)" : "Nome fantasia");
    ed_NR_CPF_CNPJ->setPlaceholderText(pf ? "Número do CPF" : "Número do CNPJ");
    ed_NR_RG_IE->setPlaceholderText(pf ? "Nº do RG" : "Nº IE");
    ed_NM_CLIFOR->setToolTip(pf ? " Informe o nome completo do cliente " : " Informe a razão social do cliente ");
    ed_NM_CLIFOR_PREF->setToolTip(pf ? " Informe o nome de prefencia (nome abreviado ou apelido) "
                                     : " Informe o nome fantasia (ou nome abreviado do cliente) ");
    ed_NR_CPF_CNPJ->setToolTip(pf ? " Informe o número do CPF (digite apenas os números) "
                                  : " Informe o número do CNPJ (digite apenas os números) ");
    ed_NR_RG_IE->setToolTip(pf ? " Informe o número do RG do cliente " : " Informe o número da inscrição estadual (IE) ");
    ed_DT_NASC_FUND->setToolTip(pf ? " Informe a data de nascimento " : " Informe a data de fundação ");
    pn_Sexo->setEnabled(pf && !cc_somente_leitura);
    pn_Sexo->setVisible(pf);
    ed_NM_CLIFOR_PREF->setFixedWidth(pf ? 200 : 264);
    // The text stays; the next keys follow the chosen kind's mask.
    liga_formatador(ed_NR_CPF_CNPJ, pf ? formatador::cpf : formatador::cnpj);
}

// Only the icons and the menu text follow the checked button; the record step reads the status
// from btn_ati.
void TfCadCli::btn_atiClick() {
    if (btn_ati->isChecked()) {
        btn_ati->setIcon(icone_geral_16(124));
        btn_ina->setIcon(icone_geral_16(127));
        mnu_opt_atina->setText("Desativar este cliente");
        mnu_opt_atina->setIcon(icone_geral_16(125));
    } else {
        btn_ati->setIcon(icone_geral_16(125));
        btn_ina->setIcon(icone_geral_16(126));
        mnu_opt_atina->setText("Ativar este cliente");
        mnu_opt_atina->setIcon(icone_geral_16(124));
    }
}

// Flips the pair and refreshes the icons, as clicking the other button would.
void TfCadCli::mnu_opt_atinaClick() {
    if (btn_ati->isChecked())
        btn_ina->setChecked(true);
    else
        btn_ati->setChecked(true);
    btn_atiClick();
}

// ---------------------------------------------------------------- message line

void TfCadCli::mostra_msg(const QString& texto, const QColor& cor) {
    // Timer1 is handed over so that Timer1Timer later restores the default line.
    mostra_linha_msg(lbl_msg, *Timer1, texto, cor, false);
}

void TfCadCli::btn_AjudaClick() { mostra_msg("AJUDA AINDA NÃO DISPONÍVEL", COR_ERRO); }

void TfCadCli::Timer1Timer() {
    Timer1->stop();
    lbl_msg->setText(cc_msg_padrao);
    pinta_rotulo(lbl_msg, COR_PADRAO, false);
}

void TfCadCli::btn_closeClick() { reject(); }

void TfCadCli::keyPressEvent(QKeyEvent* e) {
    // Esc first closes an open suggestion list; it cancels the window only when no list is shown.
    if (e->key() == Qt::Key_Escape) {
        if (!pnChooseCity->isHidden())
            pnChooseCity->hide();
        else
            btn_closeClick();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfCadCli::eventFilter(QObject* alvo, QEvent* e) {
    // FocusIn on any filtered field hides the suggestions, and the event still goes on to the
    // field.
    if (e->type() == QEvent::FocusIn) {
        entraireCampo();
    } else if (e->type() == QEvent::KeyPress && alvo->property("campo_cidade").toBool()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!pnChooseCity->isHidden()) {
            // cityKD: the arrows move the suggestion list.
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                const int linha = sg2->currentRow();
                // Clamped: Up at row 0 stays at 0, Down at the last row stays there.
                const int nova = k->key() == Qt::Key_Up ? std::max(0, linha - 1)
                                                        : std::min(sg2->rowCount() - 1, linha + 1);
                sg2->setCurrentCell(nova, 0);
                sg2->selectRow(nova);
                // Returning true consumes the key, so the field's cursor does not move.
                return true;
            }
            // cityKP: Enter takes the selected suggestion.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                escolhe_cidade();
                // Consumed, so Enter never reaches the dialog; with autoDefault off on both
                // buttons, nothing is recorded.
                return true;
            }
        }
    }
    // Every other event passes on unchanged.
    return QDialog::eventFilter(alvo, e);
}

// ---------------------------------------------------------------- recording

void TfCadCli::btn_ConfirmaClick() {
    // Wait cursor for the whole handler; the button stays disabled until an error path re-enables
    // it or the window closes.
    mensagens::CursorEspera cursor;
    btn_Confirma->setEnabled(false);
    bool erro = false;
    QString msg;
    // Records a failure: the latest call's message wins, and focus moves to its field when one is
    // given.
    const auto falha = [&](const QString& texto, QWidget* foco = nullptr) {
        erro = true;
        msg = texto;
        if (foco) foco->setFocus();
    };
    // Looks up a row's field by prefix and index; a missing widget reads as empty.
    const auto texto_de = [&](const QString& prefixo, int n) {
        auto* e = controle<QLineEdit>(prefixo, n);
        return e ? e->text() : QString();
    };

    // Checks: all run; the last failure's message is the one shown.
    const bool pf = op_PF->isChecked();
    if (!chk_Cli->isChecked() && !chk_For->isChecked()) falha("INFORME TIPO DE CADASTRO: CLIENTE/FORNECEDOR");
    // Only a person needs a sex.
    if (pf && !rb_Masc->isChecked() && !rb_Fem->isChecked()) falha("INFORME O SEXO (M/F)");
    if (ed_NM_CLIFOR->text().trimmed().isEmpty()) falha("INFORME O NOME");
    const QString doc = ed_NR_CPF_CNPJ->text();
    // An empty document number is allowed; a filled one must pass the check for the chosen kind.
    if (pf && !doc.trimmed().isEmpty() && !valida_cpf(doc)) falha("CPF INCORRETO");
    if (!pf && !doc.trimmed().isEmpty() && !valida_cnpj(doc)) falha("CNPJ INCORRETO");
    // A typed date that is not a date would otherwise be dropped silently.
    const QString dt_texto = ed_DT_NASC_FUND->text().trimmed();
    const QDate dt_nasc = dt_texto.isEmpty() ? QDate() : le_data(dt_texto);
    if (!dt_texto.isEmpty() && !dt_nasc.isValid()) falha("DATA INVÁLIDA", ed_DT_NASC_FUND);
    const int classe = cb_ID_CLIFOR_CLASS_TP->currentIndex();
    // -1, nothing selected, fails here too.
    if (classe < 0 || classe >= static_cast<int>(cc_classes.size())) falha("INFORME A TABELA DE PREÇO");

    int qt_fones = 0;
    for (size_t i = 0; i < cc_telefones.size(); ++i) {
        if (!cc_telefones[i].em_uso) continue;
        const QString d = limpa_telefone(texto_de("ed_NR_TELEFONE_", static_cast<int>(i)));
        // limpa_telefone's result of 10 or 11 characters counts for sending; an empty one is
        // skipped, and any other length fails.
        if (d.size() == 10 || d.size() == 11)
            ++qt_fones;
        else if (!d.isEmpty())
            falha("TELEFONE INCORRETO", controle<QLineEdit>("ed_NR_TELEFONE_", static_cast<int>(i)));
    }
    int qt_mails = 0;
    for (size_t i = 0; i < cc_emails.size(); ++i) {
        if (!cc_emails[i].em_uso) continue;
        const QString e = texto_de("ed_DS_EMAIL_", static_cast<int>(i));
        // Blank e-mail rows are skipped; filled ones must pass valida_email.
        if (e.trimmed().isEmpty()) continue;
        if (valida_email(e))
            ++qt_mails;
        else
            falha("EMAIL INVÁLIDO", controle<QLineEdit>("ed_DS_EMAIL_", static_cast<int>(i)));
    }
    int qt_endes = 0;
    {
        // One connection serves every city look-up and is closed when the block ends.
        FechaConexaoAoSair fecha{dm->MySQL1};
        dm->conectaire();
        for (size_t i = 0; i < cc_enderecos.size(); ++i) {
            if (!cc_enderecos[i].em_uso) continue;
            const int n = static_cast<int>(i);
            const QString cep = texto_de("ed_DS_CEP_", n).trimmed();
            const QString log = texto_de("ed_DS_LOGRADOURO_", n).trimmed();
            const QString nro = texto_de("ed_DS_NRO_", n).trimmed();
            const QString complemento = texto_de("ed_DS_COMPL_", n).trimmed();
            const QString bairro = texto_de("ed_DS_BAIRRO_", n).trimmed();
            const QString cidade_bruta = texto_de("ed_ID_CIDADE_", n);
            const QString cidade = cidade_bruta.trimmed();
            const QString marca = texto_de("ed_DS_MARCADOR_ENDE_", n).trimmed();
            // A row with every field blank is ignored, as if deleted.
            if (cep.isEmpty() && log.isEmpty() && nro.isEmpty() && complemento.isEmpty() && bairro.isEmpty() &&
                cidade.isEmpty() && marca.isEmpty())
                continue;
            // Street, number, district and city are required; CEP, complement and marker may be
            // blank.
            if (log.isEmpty() || nro.isEmpty() || bairro.isEmpty() || cidade.isEmpty()) {
                falha("PREENCHA O ENDEREÇO", controle<QLineEdit>("ed_DS_LOGRADOURO_", n));
                continue;
            }
            // A filled CEP needs at least 9 characters, the length of "12345-678".
            if (!cep.isEmpty() && cep.size() < 9) {
                falha("CEP INVÁLIDO", controle<QLineEdit>("ed_DS_CEP_", n));
                continue;
            }
            dm->MySQL1.Close();
            dm->MySQL1.SQL(
                "SELECT C.ID_CIDADE FROM CIDADE C JOIN ESTADO E ON C.ID_ESTADO = E.ID_ESTADO WHERE C.DS_CIDADE = "
                ":NMCIDADE AND  E.DS_ESTADO = :NMUF;");
            // Splits the untrimmed "City/UF" text: "Campinas/SP" looks up city "Campinas" in state
            // "SP".
            dm->MySQL1.bind_texto("NMCIDADE", cidade_do_campo(cidade_bruta));
            dm->MySQL1.bind_texto("NMUF", uf_do_campo(cidade_bruta));
            dm->MySQL1.Open();
            if (dm->MySQL1.eof()) {
                falha("CIDADE INVÁLIDA", controle<QLineEdit>("ed_ID_CIDADE_", n));
            } else {
                // The resolved id is kept on the row and later sent as ID_CIDADE.
                cc_enderecos[i].id_cidade = dm->MySQL1.campo_int("ID_CIDADE");
                ++qt_endes;
            }
        }
    }

    // Shows the failure in the error colour, re-enables Grav&ar and restarts Timer1 so the message
    // clears after its interval.
    const auto termina_com_erro = [&]() {
        lbl_msg->setText(msg);
        pinta_rotulo(lbl_msg, COR_ERRO, false);
        lbl_msg->show();
        btn_Confirma->setEnabled(true);
        Timer1->stop();
        Timer1->start();
    };
    // When any check fails, nothing has been sent.
    if (erro) return termina_com_erro();

    // Identity and probe.
    datainfo id = le_identidade_estacao();
    {
        // A station id that is not a whole number is an installation fault:
        // it ends the event in the error box rather than posting station 0.
        const QString texto = le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "0");
        bool ok = false;
        id.id_unidade_estacao = texto.trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error(
                QStringLiteral("'%1' não é um valor inteiro válido (ID_UNIDADE_ESTACAO)").arg(texto).toStdString());
    }
    // Without the web nothing is stored: the local write follows only an accepted answer.
    if (!verifica_conexao_web()) {
        msg = QStringLiteral("Sem conexão web. Tente novamente mais tarde");
        return termina_com_erro();
    }
    {
        FechaConexaoAoSair fecha{dm->MySQL1};
        dm->conectaire();
        // Completes the identity with the unit's data; the connection is closed when the block
        // ends.
        le_identidade_unidade(dm->MySQL1, id);
    }

    // Request.
    const int id_classe = cc_classes[static_cast<size_t>(classe)].id_clifor_class_tp;
    const int op_tipocad = pf ? 0 : 1;
    const int op_cli = bool_para_int(chk_Cli->isChecked());
    const int op_for = bool_para_int(chk_For->isChecked());
    // A new customer is always sent as active; an existing one as the toggle shows.
    const int op_status = cc_id_clifor == 0 ? 1 : bool_para_int(btn_ati->isChecked());
    // 1 whenever M is not checked, which includes a company, where no sex is chosen.
    const int op_sexo = rb_Masc->isChecked() ? 0 : 1;
    const QString nome = ed_NM_CLIFOR->text().trimmed();
    const QString nome_pref = ed_NM_CLIFOR_PREF->text().trimmed();
    const QString rg = ed_NR_RG_IE->text();
    const QString obs = ed_DS_OBSERVACOES->toPlainText().trimmed();
    const auto s = [](const QString& t) { return t.toStdString(); };

    json_web pedido = envelope_web(id);
    // 0 for a new customer; NR_STEP is always 1.
    pedido["ID_CLIFOR"] = cc_id_clifor;
    pedido["OP_TIPOCAD"] = op_tipocad;
    pedido["ID_CLIFOR_CLASS_TP"] = id_classe;
    pedido["OP_CLI"] = op_cli;
    pedido["OP_FOR"] = op_for;
    pedido["OP_STATUS"] = op_status;
    pedido["NM_CLIFOR"] = s(nome);
    pedido["NM_CLIFOR_PREF"] = s(nome_pref);
    pedido["NR_CPF_CNPJ"] = s(doc);
    pedido["NR_RG_IE"] = s(rg);
    // An empty string when no date was typed.
    pedido["DT_NASC_FUND"] = dt_nasc.isValid() ? s(formata_data_web(dt_nasc)) : std::string();
    pedido["OP_SEXO"] = op_sexo;
    pedido["DS_OBSERVACOES"] = s(obs);
    pedido["NR_STEP"] = 1;
    // A list goes only when it has valid rows; leaving a list out is how no rows of that kind are
    // sent.
    if (qt_fones > 0) {
        json_web lista = json_web::array();
        for (size_t i = 0; i < cc_telefones.size(); ++i) {
            if (!cc_telefones[i].em_uso) continue;
            const QString nr = texto_de("ed_NR_TELEFONE_", static_cast<int>(i));
            // Same rule as the check: only numbers of 10 or 11 characters go, so blank rows are
            // dropped here.
            const qsizetype d = limpa_telefone(nr).size();
            if (d != 10 && d != 11) continue;
            json_web e;
            e["ID_CLIFOR_FONE"] = cc_telefones[i].id_clifor_fone;
            e["NR_TELEFONE"] = s(nr.trimmed());
            e["DS_MARCADOR"] = s(texto_de("ed_DS_MARCADOR_", static_cast<int>(i)).trimmed());
            lista.push_back(e);
        }
        pedido["TELEFONES"] = lista;
    }
    if (qt_mails > 0) {
        json_web lista = json_web::array();
        for (size_t i = 0; i < cc_emails.size(); ++i) {
            if (!cc_emails[i].em_uso) continue;
            // A field of blanks only is no address.
            const QString mail = texto_de("ed_DS_EMAIL_", static_cast<int>(i)).trimmed();
            if (mail.isEmpty()) continue;
            json_web e;
            e["ID_CLIFOR_MAIL"] = cc_emails[i].id_clifor_mail;
            // The address goes through minusculas_ascii; the marker is sent trimmed.
            e["DS_EMAIL"] = s(minusculas_ascii(mail));
            e["DS_MARCADOR"] = s(texto_de("ed_DS_MARCADOR_MAIL_", static_cast<int>(i)).trimmed());
            lista.push_back(e);
        }
        if (!lista.empty()) pedido["EMAILS"] = lista;
    }
    if (qt_endes > 0) {
        json_web lista = json_web::array();
        for (size_t i = 0; i < cc_enderecos.size(); ++i) {
            if (!cc_enderecos[i].em_uso) continue;
            const int n = static_cast<int>(i);
            // Rows of blanks only were skipped by the checks and have no city.
            if (texto_de("ed_DS_LOGRADOURO_", n).trimmed().isEmpty()) continue;
            json_web e;
            e["ID_CLIFOR_ENDERECO"] = cc_enderecos[i].id_clifor_endereco;
            e["DS_CEP"] = s(texto_de("ed_DS_CEP_", n).trimmed());
            e["DS_LOGRADOURO"] = s(texto_de("ed_DS_LOGRADOURO_", n).trimmed());
            e["DS_NRO"] = s(texto_de("ed_DS_NRO_", n).trimmed());
            e["DS_COMPL"] = s(texto_de("ed_DS_COMPL_", n).trimmed());
            e["DS_BAIRRO"] = s(texto_de("ed_DS_BAIRRO_", n).trimmed());
            e["ID_CIDADE"] = cc_enderecos[i].id_cidade;
            e["DS_MARCADOR"] = s(texto_de("ed_DS_MARCADOR_ENDE_", n).trimmed());
            lista.push_back(e);
        }
        pedido["ENDERECOS"] = lista;
    }

    // The web request. Each failure kind picks a message, and every failure leaves the window open
    // for another try.
    const resposta_web r = envia_script("cadCliFor.php", pedido);
    switch (r.falha) {
    case falha_web::nenhuma:
        break;
    case falha_web::vazia:
        msg = QStringLiteral("ERRO API WEB");
        return termina_com_erro();
    case falha_web::id_erro:
        // A refusal without a reason must still be seen as one.
        msg = r.ds_erro.isEmpty() ? QStringLiteral("ERRO API WEB") : r.ds_erro;
        return termina_com_erro();
    // Any other failure kind is shown as a parse error.
    default:
        msg = QStringLiteral("ERRO API WEB (Parse return)");
        return termina_com_erro();
    }

    // Accepted: the customer exists on the web from here on. A failure to
    // store it here loses nothing: the window stays open with what was
    // typed, and the next synchronisation brings the customer anyway.
    try {
        // Parsed whole before the first write; a malformed answer throws into the catch below.
        const resposta_cadastro rc = le_resposta_cadastro(r.objeto);
        dm->conectaire();
        // Kept outside the retried body: the body overwrites cc_id_clifor, so a rerun still
        // compares against the id first sent.
        const int id_enviado = cc_id_clifor;
        // A row another station changed and committed while this one waited
        // for it: the customer is checked and written once more, whole, on
        // the committed rows; a row still held fails after that one wait.
        dm->com_conflito_conferido([&] {
            confere_ids_livres(rc, id_enviado);
            cc_id_clifor = rc.id_clifor;
            cc_id_clifor_class_tp = id_classe;

            TTransacao tr(dm);
            TConsulta& q2 = dm->MySQL2;
            q2.Close();
            // UPDATE OR INSERT ... MATCHING updates the row with this ID_CLIFOR or inserts it, so
            // a new customer returned under an existing id brings that row up to date.
            q2.SQL(
                "UPDATE OR INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF, ID_CLIFOR_CLASS_TP, OP_CLI, OP_FOR, "
                "OP_TIPOCAD, NR_CPF_CNPJ, NR_RG_IE, OP_SEXO, DT_NASC_FUND, OP_STATUS, DS_OBSERVACOES, DT_ADD, DT_UPDATE) "
                "VALUES (:IDCLIFOR, :NMCLIFOR, :NMCLIFORPREF, :IDCFTP, :OPCLI, :OPFOR, :OPTPCAD, :NRCPF, :NRRG, :OPSX, "
                ":DTNASC, :OPSTT, :DSOBSERV, :DTADD, :DTUPDT) MATCHING (ID_CLIFOR);");
            q2.bind_int("IDCLIFOR", rc.id_clifor);
            q2.bind_texto("NMCLIFOR", nome);
            q2.bind_texto_ou_null("NMCLIFORPREF", nome_pref);
            q2.bind_int("IDCFTP", id_classe);
            q2.bind_int("OPCLI", op_cli);
            q2.bind_int("OPFOR", op_for);
            q2.bind_int("OPTPCAD", op_tipocad);
            q2.bind_texto_ou_null("NRCPF", doc.trimmed());
            q2.bind_texto_ou_null("NRRG", rg.trimmed());
            q2.bind_int("OPSX", op_sexo);
            if (dt_nasc.isValid())
                q2.bind_data("DTNASC", dt_nasc);
            else
                q2.bind_null("DTNASC");
            // The status the web service was sent, so both sides agree.
            q2.bind_int("OPSTT", op_status);
            q2.bind_texto_ou_null("DSOBSERV", obs);
            // The timestamps come from the web answer, not from this computer's clock.
            q2.bind_datahora("DTADD", rc.dt_add);
            q2.bind_datahora("DTUPDT", rc.dt_update);
            q2.ExecSQL();
            q2.Commit();

            TConsulta& q3 = dm->MySQL3;
            TConsulta& q4 = dm->MySQL4;
            // Deletes this customer's rows in a table whose ids the answer does not list; each
            // call runs after that table's upserts.
            const auto apaga = [&](const char* tabela, const QString& lista) {
                q4.Close();
                q4.SQL(QStringLiteral("DELETE FROM %1 WHERE ID_CLIFOR = :IDCF %2;").arg(QLatin1String(tabela), lista));
                q4.bind_int("IDCF", rc.id_clifor);
                q4.ExecSQL();
                q4.Commit();
            };
            // Rows are written from the answer, not from the window's fields, so the local copy
            // holds what the web stored.
            for (const auto& f : rc.fones) {
                q3.Close();
                q3.SQL(
                    "UPDATE OR INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE, DS_MARCADOR) VALUES "
                    "(:IDCFF, :IDCF, :NRTEL, :MARCA) MATCHING (ID_CLIFOR_FONE);");
                q3.bind_int("IDCFF", f.id);
                q3.bind_int("IDCF", rc.id_clifor);
                q3.bind_texto("NRTEL", f.numero);
                bind_texto_web_ou_null(q3, "MARCA", f.marcador);
                q3.ExecSQL();
                q3.Commit();
            }
            // Example: answer phones 7 and 9 are upserted, then any other phone of this customer,
            // such as one deleted in the window, is removed.
            apaga("CLIFOR_FONE", lista_ids("ID_CLIFOR_FONE", rc.fones));
            for (const auto& m : rc.emails) {
                q3.Close();
                q3.SQL(
                    "UPDATE OR INSERT INTO CLIFOR_MAIL (ID_CLIFOR_MAIL, ID_CLIFOR, DS_EMAIL, DS_MARCADOR) VALUES (:IDCFM, "
                    ":IDCF, :DSMAIL, :MARCA) MATCHING (ID_CLIFOR_MAIL);");
                q3.bind_int("IDCFM", m.id);
                q3.bind_int("IDCF", rc.id_clifor);
                q3.bind_texto("DSMAIL", m.email);
                bind_texto_web_ou_null(q3, "MARCA", m.marcador);
                q3.ExecSQL();
                q3.Commit();
            }
            apaga("CLIFOR_MAIL", lista_ids("ID_CLIFOR_MAIL", rc.emails));
            for (const auto& e : rc.enderecos) {
                q3.Close();
                q3.SQL(
                    "UPDATE OR INSERT INTO CLIFOR_ENDERECO (ID_CLIFOR_ENDERECO, ID_CLIFOR, DS_LOGRADOURO, DS_NRO, DS_COMPL, "
                    "DS_BAIRRO, DS_CEP, ID_CIDADE, DS_MARCADOR) VALUES (:IDCFE, :IDCF, :DSLOG, :DSNRO, :DSCOM, :DSBAI, "
                    ":DSCEP, :IDCID, :MARCA) MATCHING (ID_CLIFOR_ENDERECO);");
                q3.bind_int("IDCFE", e.id);
                q3.bind_int("IDCF", rc.id_clifor);
                q3.bind_texto("DSLOG", e.logradouro);
                q3.bind_texto("DSNRO", e.nro);
                bind_texto_web_ou_null(q3, "DSCOM", e.complemento);
                q3.bind_texto("DSBAI", e.bairro);
                bind_texto_web_ou_null(q3, "DSCEP", e.cep);
                q3.bind_int("IDCID", e.id_cidade);
                bind_texto_web_ou_null(q3, "MARCA", e.marcador);
                q3.ExecSQL();
                q3.Commit();
            }
            apaga("CLIFOR_ENDERECO", lista_ids("ID_CLIFOR_ENDERECO", rc.enderecos));
            tr.commit();
        });
        // Success path: the connection is closed before the window is accepted.
        dm->desconectaire();
    } catch (const std::exception& e) {
        // A failure while disconnecting is dropped, so the error shown is the store's.
        try { dm->desconectaire(); } catch (...) {}
        lbl_msg->setText(QStringLiteral("CLIENTE CADASTRADO NA WEB, MAS NÃO GRAVADO NESTE COMPUTADOR"));
        pinta_rotulo(lbl_msg, COR_ERRO, false);
        lbl_msg->show();
        // The window stays open: cc_gravou stays false and accept is not called.
        mensagens::mostra_erro(
            this, QStringLiteral("O cliente foi cadastrado na web, mas não foi possível gravá-lo neste computador:\r%1\r\r"
                                 "Ele será trazido na próxima sincronização. Não grave novamente; cancele esta janela.")
                      .arg(QString::fromUtf8(e.what())));
        return;
    }

    // Reached only after the web accepted and the local store finished.
    cc_gravou = true;
    accept();
}

// ---------------------------------------------------------------- city suggestions

void TfCadCli::changeCity(int n) {
    cc_linha_cidade = n;
    // While suggestions are off, a change only records the row and no search is scheduled.
    if (cc_sugestoes_ativas) {
        Timer5->stop();
        Timer5->start();
    }
}

void TfCadCli::Timer5Timer() {
    Timer5->stop();
    const int c = cc_linha_cidade;
    auto* ed = controle<QLineEdit>("ed_ID_CIDADE_", c);
    const QString texto = ed ? ed->text() : QString();
    // Under 3 characters there is no search and the panel is hidden.
    if (texto.size() < 3) {
        pnChooseCity->hide();
        return;
    }
    mensagens::CursorEspera cursor;
    QThread::msleep(300);
    FechaConexaoAoSair fecha{dm->MySQL1};
    dm->conectaire();
    dm->MySQL1.Close();
    // The pattern is matched against city and state joined without a separator, e.g. "CampinasSP":
    // "pinas" becomes "%pinas%" and matches it.
    dm->MySQL1.SQL(
        "SELECT C.DS_CIDADE, E.DS_ESTADO FROM CIDADE C INNER JOIN ESTADO E ON C.ID_ESTADO = E.ID_ESTADO WHERE "
        "(C.DS_CIDADE || E.DS_ESTADO LIKE (:PADRAO))");
    dm->MySQL1.bind_texto("PADRAO", padrao_cidade(texto));
    dm->MySQL1.Open();
    // No match hides the panel and leaves the previous list in cc_cidades.
    if (dm->MySQL1.eof()) {
        pnChooseCity->hide();
        return;
    }
    std::vector<dados_city> novas;
    while (!dm->MySQL1.eof()) {
        novas.push_back({dm->MySQL1.campo_texto("DS_CIDADE"), dm->MySQL1.campo_texto("DS_ESTADO")});
        dm->MySQL1.Next();
    }
    // cc_cidades and the table are replaced together, so row i always names entry i.
    cc_cidades = novas;
    sg2->setRowCount(static_cast<int>(novas.size()));
    for (int i = 0; i < static_cast<int>(novas.size()); ++i) {
        sg2->setItem(i, 0, new QTableWidgetItem(novas[static_cast<size_t>(i)].ds_cidade));
        sg2->setItem(i, 1, new QTableWidgetItem(novas[static_cast<size_t>(i)].ds_estado));
    }
    // The first row is preselected, so Enter takes it at once.
    sg2->setCurrentCell(0, 0);
    sg2->selectRow(0);
    // Just above the row's city field, so the field stays visible.
    int topo = 136;
    // Example: a field whose top is at y 300 in the window puts the panel at 300 − 113 = 187; near
    // the top the position is clamped to 0.
    if (ed) topo = std::max(0, ed->mapTo(this, QPoint(0, 0)).y() - pnChooseCity->height());
    pnChooseCity->move(160, topo);
    pnChooseCity->raise();
    pnChooseCity->show();
}

void TfCadCli::escolhe_cidade() {
    const int c = cc_linha_cidade;
    const int linha = sg2->currentRow();
    // No current row, or a row past the list, ends here without a change.
    if (linha < 0 || linha >= static_cast<int>(cc_cidades.size())) return;
    const dados_city& cid = cc_cidades[static_cast<size_t>(linha)];
    // Written as "City/UF", the form the record step splits. setText fires changeCity, which
    // restarts Timer5; the stop at the end cancels that search.
    if (auto* ed = controle<QLineEdit>("ed_ID_CIDADE_", c)) ed->setText(cid.ds_cidade + "/" + cid.ds_estado);
    // Focus moves to the marker field, and its FocusIn also hides the panel.
    if (auto* m = controle<QLineEdit>("ed_DS_MARCADOR_ENDE_", c)) m->setFocus();
    pnChooseCity->hide();
    Timer5->stop();
}

void TfCadCli::sg2DblClick() { escolhe_cidade(); }

void TfCadCli::entraireCampo() {
    if (!pnChooseCity->isHidden()) pnChooseCity->hide();
}

// ---------------------------------------------------------------- CEP look-up

void TfCadCli::fillEndeCEP(int n) {
    mensagens::CursorEspera cursor;
    // Suggestions stay off for the whole look-up; Reativa's destructor turns them back on at every
    // exit, including the early returns and the catch.
    cc_sugestoes_ativas = false;
    struct Reativa {
        ~Reativa() { cc_sugestoes_ativas = true; }
    } reativa;
    QThread::msleep(200);
    auto* ed_cep = controle<QLineEdit>("ed_DS_CEP_", n);
    auto* ed_log = controle<QLineEdit>("ed_DS_LOGRADOURO_", n);
    auto* ed_bai = controle<QLineEdit>("ed_DS_BAIRRO_", n);
    auto* ed_cid = controle<QLineEdit>("ed_ID_CIDADE_", n);
    auto* ed_nro = controle<QLineEdit>("ed_DS_NRO_", n);
    // The number field is optional; without any of the other four nothing happens.
    if (!ed_cep || !ed_log || !ed_bai || !ed_cid) return;
    try {
        QString cep = ed_cep->text();
        // "12345-678" is sent as "12345678".
        cep.remove(u'-');
        const resposta_http h = http_get((url_cep() + "web_cep.php").toStdString(),
                                         {{"cep", cep.toStdString()}, {"formato", "json"}}, HTTP_GET_TEMPO_CONEXAO_MS);
        // A failed connection or any status other than 200 ends in the generic message.
        if (!h.ok || h.status != 200) throw std::runtime_error("CEP");
        const auto j = nlohmann::json::parse(h.corpo);
        if (!j.is_object()) throw std::runtime_error("CEP");
        // A missing or non-string member also ends in the generic message.
        const auto texto = [&](const char* nome) {
            if (!j.contains(nome) || !j.at(nome).is_string()) throw std::runtime_error("CEP");
            return QString::fromStdString(j.at(nome).get<std::string>());
        };
        // A resultado of "0" means not found: street, district and city are cleared.
        if (texto("resultado") == QLatin1String("0")) {
            ed_log->clear();
            ed_bai->clear();
            ed_cid->clear();
            mostra_msg("CEP NÃO ENCONTRADO", COR_CINZA);
            return;
        }
        const QString tipo = texto("tipo_logradouro");
        const QString logradouro = texto("logradouro");
        const QString bairro = texto("bairro");
        const QString cidade = texto("cidade");
        const QString uf = texto("uf");
        // The street joins type and name, e.g. "Rua" and "das Acácias"; focus moves to the number
        // only when a street came back.
        if (!logradouro.trimmed().isEmpty()) {
            ed_log->setText(tipo + " " + logradouro);
            if (ed_nro) ed_nro->setFocus();
        } else {
            ed_log->clear();
        }
        ed_bai->setText(bairro);
        // Written as "cidade/uf", the form the record step splits; this setText starts no search
        // while suggestions are off.
        ed_cid->setText(cidade + "/" + uf);
    } catch (const std::exception&) {
        mostra_msg("Não foi possível localizar o CEP.", COR_CINZA);
    }
}
