/*
 * A dialog that asks the web service to send a password-reset e-mail for an address the clerk
 * types. btn_ConfirmaClick checks the address and hands it to pede_recuperacao, which first looks
 * the address up in the USUARIO table, then reads the station's and the unit's identity, and posts
 * the request to the web script. An empty result swaps the input page for the notice page and
 * turns Cancel into Close. Any other result goes to the bold red message line, which Timer1 hides
 * again after four seconds.
 */
#include "shell/u_frecuperarsenha.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "shell/u_web.h"

TfRecuperarSenha::TfRecuperarSenha(QWidget* owner) : QDialog(owner) {
    setObjectName("fRecuperarSenha");
    auto* v = new QVBoxLayout(this);

    // Both pages in the same place.
    auto* paginas = new QWidget(this);
    auto* pilha = new QStackedLayout(paginas);
    // StackAll keeps both pages in the layout at once, so the stack is sized for the larger page.
    // Which page is seen then depends only on the show/hide calls made on Panel1 and Panel2.
    pilha->setStackingMode(QStackedLayout::StackAll);
    Panel1 = new QFrame(paginas);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    auto* v1 = new QVBoxLayout(Panel1);
    v1->addWidget(new QLabel(QString::fromUtf8("Informe o email cadastrado para receber as instruções de redefinição da senha."), Panel1));
    auto* h1 = new QHBoxLayout;
    auto* rot = new QLabel("&Email:", Panel1);
    ed_DS_EMAIL = new QLineEdit(Panel1);
    ed_DS_EMAIL->setObjectName("ed_DS_EMAIL");
    rot->setBuddy(ed_DS_EMAIL);
    h1->addWidget(rot);
    h1->addWidget(ed_DS_EMAIL);
    v1->addLayout(h1);
    Panel2 = new QFrame(paginas);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::NoFrame);
    auto* v2 = new QVBoxLayout(Panel2);
    lbl_msg2a = new QLabel(QString::fromUtf8("Foi enviada uma mensagem para o seu email, com instruções \n"
                                             "para redefinir a senha.\n\n"
                                             "Por favor, verifique sua caixa postal em alguns instantes."),
                           Panel2);
    lbl_msg2a->setObjectName("lbl_msg2a");
    QPalette pal = lbl_msg2a->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lbl_msg2a->setPalette(pal);
    v2->addWidget(lbl_msg2a);
    pilha->addWidget(Panel1);
    pilha->addWidget(Panel2);
    v->addWidget(paginas);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btn_Confirma = new QPushButton("Recuper&ar senha", this);
    btn_Confirma->setObjectName("btn_Confirma");
    btn_Confirma->setDefault(true);
    btn_close = new QPushButton("Cancela&r", this);
    btn_close->setObjectName("btn_close");
    btn_close->setAutoDefault(false);
    botoes->addWidget(btn_Confirma);
    botoes->addWidget(btn_close);
    v->addLayout(botoes);

    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    // It may show the web service's error text: never read as markup, which
    // could make the label load local files.
    lbl_msg->setTextFormat(Qt::PlainText);
    QFont f = lbl_msg->font();
    f.setBold(true);
    lbl_msg->setFont(f);
    reserva_linha_msg(lbl_msg);
    v->addWidget(lbl_msg);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(4000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btn_Confirma, &QPushButton::clicked, this, [this] { btn_ConfirmaClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });

    // FormCreate
    Panel1->show();
    Panel2->hide();
    lbl_msg->clear();
    lbl_msg->setVisible(false);
    adjustSize();
    // The width is fixed at no less than 460 pixels and the height at what the layout asks for.
    // The dialog therefore keeps one size when the pages swap or the message line appears.
    setFixedSize(std::max(width(), 460), height());
}

void TfRecuperarSenha::mostra_msg(const QString& texto) {
    mostra_linha_msg(lbl_msg, Timer1, texto, QColor(255, 0, 0), false);
}

QString TfRecuperarSenha::pede_recuperacao(const QString& e) {
    {
        // Each query sits in its own block, so fim is destroyed before the next step runs and the
        // web request is made outside both blocks.
        FechaConexaoAoSair fim{dm->MySQL1};
        dm->conectaire();
        auto& q = dm->MySQL1;
        q.Close();
        // One e-mail may name several users (a clerk registered again under
        // a new id): the one the sign-in would take, active first, then the
        // highest id.
        q.SQL("SELECT COALESCE((SELECT FIRST 1 U.ID_USUARIO_UNIDADE FROM USUARIO U WHERE U.DS_EMAIL = :DSEMAIL "
              "ORDER BY IIF(COALESCE(U.OP_STATUS, 0) = 0, 1, 0), U.ID_USUARIO_UNIDADE DESC),0) AS IDUU FROM RDB$DATABASE;");
        q.bind_texto("DSEMAIL", e);
        q.Open();
        // COALESCE turns "no matching row" into 0. An address that no user has therefore returns
        // this text and never reaches the web service.
        if (q.campo_int("IDUU") == 0) return QString::fromUtf8("EMAIL NÃO CADASTRADO");
    }

    datainfo id = le_identidade_estacao();
    {
        FechaConexaoAoSair fim{dm->MySQL1};
        dm->conectaire();
        le_identidade_unidade(dm->MySQL1, id);
    }

    json_web pedido = envelope_web(id);
    // Only the web request gets the address in lowercase. The lookup above binds it exactly as
    // btn_ConfirmaClick passed it, already trimmed.
    pedido["DS_EMAIL"] = minusculas_ascii(e).trimmed().toStdString();
    const resposta_web r = envia_script_raiz("sendMailRedPassFromDesk.php", pedido);
    // An empty reply is reported as a message, while an unreadable reply throws. The throw reaches
    // the catch in btn_ConfirmaClick, which shows it in a message box.
    if (r.falha == falha_web::vazia) return "ERRO (API WEB)";
    if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
        throw std::runtime_error(QString::fromUtf8("Resposta inválida do serviço web (%1)")
                                     .arg(QString::fromStdString(r.erro_leitura))
                                     .toStdString());
    const QString ds_erro = QString::fromStdString(r.campo("DS_ERRO").get<std::string>());
    // An error id from the service returns its DS_ERRO text, or the generic text when DS_ERRO is
    // empty. An empty return is what btn_ConfirmaClick takes as success.
    if (r.id_erro != 0) return ds_erro.isEmpty() ? QStringLiteral("ERRO (API WEB)") : ds_erro;
    return QString();
}

void TfRecuperarSenha::btn_ConfirmaClick() {
    mensagens::CursorEspera cursor;
    const QString e = ed_DS_EMAIL->text().trimmed();
    QString msg;
    if (e.isEmpty()) {
        msg = "INFORME UM EMAIL";
    } else if (!valida_email(e)) {
        msg = QString::fromUtf8("EMAIL INVÁLIDO");
    } else {
        try {
            msg = pede_recuperacao(e);
        } catch (const std::exception& ex) {
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            mensagens::mostra_erro(this, QString::fromUtf8("Erro ao redefinir senha\r") + QString::fromUtf8(ex.what()));
            return;
        }
        if (msg.isEmpty()) {
            Panel1->hide();
            Panel2->show();
            // The button is disabled as well as hidden, so its "a" shortcut cannot send a second
            // request from the notice page.
            btn_Confirma->setEnabled(false);
            btn_Confirma->hide();
            btn_close->setText("Fecha&r");
            // The default button goes with it: Enter on the notice does nothing.
            btn_Confirma->setDefault(false);
            repaint();
            return;
        }
    }
    mostra_msg(msg);
}

void TfRecuperarSenha::btn_closeClick() { reject(); }

void TfRecuperarSenha::Timer1Timer() {
    // Timer1 is single-shot at 4000 ms and hands its timeout here, so a message shown by
    // mostra_msg goes away on its own.
    esconde_linha_msg(lbl_msg, Timer1);
}

void TfRecuperarSenha::keyPressEvent(QKeyEvent* e) {
    // Esc is taken here and rejects the dialog directly, so it closes on either page. Every other
    // key goes to QDialog's default handling.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
