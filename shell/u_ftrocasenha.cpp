/*
 * Runs the password-change dialog: three masked fields, confirm, cancel and help buttons, and a
 * red message line. On confirm, btn_GravaCliClick trims the three entries and checks them against
 * each other and against ts_senha_atual through senha_atual_confere. On success it sets
 * ts_confirmou and closes as accepted; on failure it focuses a field and shows the message.
 * Messages go through mostra_msg, and the single-shot Timer1 later calls Timer1Timer, which hands
 * the label back to esconde_linha_msg.
 */
#include "shell/u_ftrocasenha.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/u_icones.h"
#include "shell/u_senha.h"
#include "shell/u_visual.h"

QString ts_senha_atual;
bool ts_confirmou = false;

bool senha_atual_confere(const QString& digitada, const QString& armazenada) {
    // When eh_hash_senha recognises the stored text as a hash, the comparison is left to
    // confere_senha; otherwise the stored text is compared character for character.
    if (eh_hash_senha(armazenada)) return confere_senha(digitada, armazenada);
    // A password an older database still keeps in clear (exact text). An
    // empty one matches only an empty entry, which the first check refuses.
    return digitada == armazenada;
}

TfTrocaSenha::TfTrocaSenha(QWidget* owner) : QDialog(owner) {
    setObjectName("fTrocaSenha");
    setWindowTitle("ALTERAR MINHA SENHA");

    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Builds one masked field with its label as buddy, so the & letter in the label moves focus to
    // that field; the field is returned to fill the member pointers.
    auto edit = [this, form](const char* nome, const QString& rotulo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setEchoMode(QLineEdit::Password);
        auto* l = new QLabel(rotulo, this);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    ed_DS_SENHA_ATUAL = edit("ed_DS_SENHA_ATUAL", "&Senha atual:");
    ed_DS_SENHA_NOVA = edit("ed_DS_SENHA_NOVA", "N&ova senha:");
    ed_DS_SENHA_NOVA_REPEAT = edit("ed_DS_SENHA_NOVA_REPEAT", "Repita a no&va senha:");
    v->addLayout(form);

    auto* botoes = new QHBoxLayout;
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    btn_Ajuda->setAutoRaise(true);
    botoes->addWidget(btn_Ajuda);
    botoes->addStretch();
    btn_GravaCli = new QPushButton("Confirm&ar", this);
    btn_GravaCli->setObjectName("btn_GravaCli");
    // Confirm is the default button, so Enter in any field confirms; Cancel never becomes the
    // default, even while it has focus.
    btn_GravaCli->setDefault(true);
    btn_close = new QPushButton("Cancela&r", this);
    btn_close->setObjectName("btn_close");
    btn_close->setAutoDefault(false);
    botoes->addWidget(btn_GravaCli);
    botoes->addWidget(btn_close);
    v->addLayout(botoes);

    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    QFont f = lbl_msg->font();
    f.setBold(true);
    lbl_msg->setFont(f);
    reserva_linha_msg(lbl_msg);
    v->addWidget(lbl_msg);

    Timer1.setObjectName("Timer1");
    // Fires once, 4000 ms after each start, and then calls Timer1Timer.
    Timer1.setInterval(4000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btn_GravaCli, &QPushButton::clicked, this, [this] { btn_GravaCliClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this] { btn_AjudaClick(); });

    // FormCreate
    lbl_msg->clear();
    lbl_msg->setVisible(false);
    adjustSize();
    // After layout the width is at least 330 pixels and the height is what the layout needs; both
    // are then fixed.
    setFixedSize(std::max(width(), 330), height());
}

void TfTrocaSenha::mostra_msg(const QString& texto, bool negrito) {
    mostra_linha_msg(lbl_msg, Timer1, texto, QColor(255, 0, 0), negrito);
}

void TfTrocaSenha::btn_GravaCliClick() {
    // Entries are trimmed, so leading and trailing blanks never take part in any comparison here.
    const QString atual = ed_DS_SENHA_ATUAL->text().trimmed();
    const QString nova = ed_DS_SENHA_NOVA->text().trimmed();
    const QString repete = ed_DS_SENHA_NOVA_REPEAT->text().trimmed();
    // Every check runs; the last one that fails leaves its message and focus.
    QString msg;
    QLineEdit* foco = nullptr;
    if (atual.isEmpty() || nova.isEmpty() || repete.isEmpty()) {
        msg = "INFORME TODOS OS CAMPOS";
        foco = ed_DS_SENHA_ATUAL;
    }
    if (!senha_atual_confere(atual, ts_senha_atual)) {
        msg = QString::fromUtf8("SENHA ATUAL NÃO CONFERE");
        foco = ed_DS_SENHA_ATUAL;
    }
    if (repete != nova) {
        msg = "REPITA CORRETAMENTE A NOVA SENHA";
        foco = ed_DS_SENHA_NOVA_REPEAT;
    }
    if (msg.isEmpty()) {
        ts_confirmou = true;
        accept();
        return;
    }
    // foco is set together with every message, so it is non-null whenever msg is non-empty.
    foco->setFocus();
    mostra_msg(msg, true);
}

void TfTrocaSenha::btn_closeClick() { reject(); }

void TfTrocaSenha::btn_AjudaClick() { mostra_msg(QString::fromUtf8("AJUDA AINDA NÃO DISPONÍVEL"), false); }

void TfTrocaSenha::Timer1Timer() {
    esconde_linha_msg(lbl_msg, Timer1);
}

// Escape rejects without touching ts_confirmou; other keys keep QDialog's handling, including
// Enter on the default button.
void TfTrocaSenha::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
