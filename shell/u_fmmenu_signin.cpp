// The main window's sign-in screen: e-mail completion, sign-in and sign-out.
#include "shell/u_fmmenu.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "shell/u_funcoes.h"
#include "shell/u_mensagens.h"
#include "shell/u_senha.h"
#include "shell/u_web.h"

#include "shell/u_fmmenu_interno.h"

using namespace janela_principal;

// ---------------------------------------------------------------- sign-in

namespace {
// The sign-in fields' key-press handlers see only keys that type a
// character: a bare Shift, an arrow or a function key leaves the message.
bool tecla_de_caractere(const QKeyEvent* e) {
    const int k = e->key();
    return !e->text().isEmpty() || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape;
}
}  // namespace

bool TfMMenu::ed_DS_EMAILKeyPress(QKeyEvent* e) {
    if (!tecla_de_caractere(e)) return false;
    lbl_msg->clear();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btn_Acessar->click();
        return true;
    }
    return e->key() == Qt::Key_Escape;
}

bool TfMMenu::ed_DS_SENHAKeyPress(QKeyEvent* e) {
    if (!tecla_de_caractere(e)) return false;
    lbl_msg->clear();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btn_AcessarClick();
        return true;
    }
    return e->key() == Qt::Key_Escape;
}

void TfMMenu::btn_AcessarClick() {
    retoma_completa_email();
    ++tentativas_entrada_;
    const QString email = ed_DS_EMAIL->text();
    const QString senha = ed_DS_SENHA->text();
    mensagens::protegido(this, [&] { logaire_usuario(email, senha); });
}

void TfMMenu::grava_hash_usuario(int id_usuario, const QString& senha) {
    auto& q = dm->MySQL3;
    q.Close();
    q.SQL("UPDATE USUARIO SET DS_SENHA = :DSPASSNEW WHERE ID_USUARIO_UNIDADE = :IDUU;");
    q.bind_texto("DSPASSNEW", gera_hash_senha(senha));
    q.bind_int("IDUU", id_usuario);
    q.ExecSQL();
    q.Commit();
    q.Close();
}

void TfMMenu::logaire_usuario(const QString& email, const QString& senha) {
    mensagens::CursorEspera cursor;
    id_usuario_logado = 0;
    if (email.trimmed().isEmpty() || senha.trimmed().isEmpty()) {
        mostra_msg("INFORME EMAIL E SENHA");
        return;
    }

    QString msg;
    int id = 0;
    if (!cabe_em_ds_email(email.trimmed())) {
        mostra_msg(QString::fromUtf8("EMAIL NÃO CADASTRADO"));
        return;
    }
    {
        FechaConexaoAoSair fim;
        dm->conectaire();
        auto& q = dm->MySQL1;
        q.Close();
        // One e-mail may name several users: the web service deactivates a
        // clerk and registers her again under a new id, or removes the old
        // user, which never reaches the station. Only active users may sign
        // in, newest (highest id) first.
        q.SQL("SELECT U.ID_USUARIO_UNIDADE, U.DS_EMAIL, U.DS_SENHA, U.NM_USUARIO, U.OP_STATUS FROM USUARIO U "
              "WHERE (U.DS_EMAIL = :MAILINFO) ORDER BY U.ID_USUARIO_UNIDADE DESC;");
        q.bind_texto("MAILINFO", email.trimmed());
        q.Open();
        struct usuario_do_email {
            int id;
            QString armazenado;
        };
        std::vector<usuario_do_email> ativos;
        bool algum = false;
        while (!q.eof()) {
            algum = true;
            if (q.campo_int("OP_STATUS") != 0)
                ativos.push_back({q.campo_int("ID_USUARIO_UNIDADE"), q.campo_texto("DS_SENHA")});
            q.Next();
        }
        q.Close();
        if (!algum) {
            msg = QString::fromUtf8("EMAIL NÃO CADASTRADO");
        } else if (ativos.empty()) {
            msg = QString::fromUtf8("USUÁRIO INATIVO");
        } else {
            for (const usuario_do_email& u : ativos) {
                if (eh_hash_senha(u.armazenado)) {
                    if (confere_senha(senha, u.armazenado)) id = u.id;
                } else if (!u.armazenado.isEmpty() && u.armazenado == senha) {
                    // A password left in clear by an older database is accepted
                    // once and replaced by its hash.
                    grava_hash_usuario(u.id, senha);
                    id = u.id;
                }
                if (id != 0) break;
            }
            // The web service answers for its current user of the e-mail,
            // the one it registered last: the active user with the highest id.
            const int id_usuario = ativos.front().id;
            if (id == 0) {
                // Ask the web service for the user's current password.
                datainfo idw = le_identidade_estacao();
                le_identidade_unidade(dm->MySQL2, idw);
                json_web pedido = envelope_web(idw);
                pedido["DS_EMAIL"] = minusculas_ascii(email).trimmed().toStdString();
                const resposta_web r = envia_script("getPassUsr.php", pedido);
                if (r.falha == falha_web::vazia) {
                    msg = "ERRO (API WEB)";
                } else {
                    if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
                        throw std::runtime_error(QString::fromUtf8("Resposta inválida do serviço web (%1)")
                                                     .arg(QString::fromStdString(r.erro_leitura))
                                                     .toStdString());
                    // An answer without DS_ERRO is as unreadable as one without ID_ERRO.
                    (void)r.campo("DS_ERRO");
                    if (r.id_erro != 0) {
                        msg = "SENHA INCORRETA";
                    } else {
                        const QString web = QString::fromStdString(r.campo("DS_PASSWORD").get<std::string>());
                        if (web != senha.trimmed()) {
                            msg = "SENHA INCORRETA";
                        } else {
                            grava_hash_usuario(id_usuario, web);
                            id = id_usuario;
                        }
                    }
                }
            }
        }
        if (msg.isEmpty()) id_usuario_logado = id;
    }

    if (!msg.isEmpty()) {
        mostra_msg(msg);
        return;
    }
    estado_app = 2;
    refresha_tela_inicial();
}

namespace {
// Keys that never put text into a field: their release completes nothing.
bool tecla_modificadora_ou_de_navegacao(int tecla) {
    switch (tecla) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_Menu:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape: case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}
}  // namespace

void TfMMenu::ed_DS_EMAILKeyUp(int tecla) {
    if (tecla_modificadora_ou_de_navegacao(tecla) || !email_mudou_) return;
    email_mudou_ = false;
    const QString digitado = ed_DS_EMAIL->text();
    // Erasing leaves no more than was typed before: completing again would
    // put back what the clerk just removed.
    if (digitado.size() <= email_digitado_antes_) return;
    // Characters put in before the end are a correction, not a prefix.
    if (ed_DS_EMAIL->hasSelectedText() || ed_DS_EMAIL->cursorPosition() != static_cast<int>(digitado.size())) return;
    completa_email(digitado);
}

void TfMMenu::completa_email(const QString& digitado) {
    if (completa_email_em_pausa_ || completa_email_lendo_) return;
    completa_email_lendo_ = true;
    struct FimLeitura {
        bool& lendo;
        ~FimLeitura() { lendo = false; }
    } fim_leitura{completa_email_lendo_};
    mensagens::protegido(this, [&] {
        QString achado;
        try {
            auto& q = dm->MySQL1;
            q.Close();
            if (digitado.isEmpty() || !cabe_em_ds_email(digitado)) return;
            // Runs on a key: a connection it finds open is left open, only one
            // its own query opened is closed.
            const bool estava_conectado = dm->conectado();
            struct Fim {
                bool conectado;
                ~Fim() {
                    dm->MySQL1.Close();
                    if (!conectado) try { dm->desconectaire(); } catch (...) {}
                }
            } fim{estava_conectado};
            q.SQL("SELECT DS_EMAIL FROM USUARIO WHERE (DS_EMAIL STARTING WITH :PREFIXO) ORDER BY DS_EMAIL");
            q.bind_texto("PREFIXO", digitado);
            q.Open();
            if (q.eof()) return;
            achado = q.campo_texto("DS_EMAIL");
        } catch (...) {
            // The keys typed while the read waited are queued for this
            // window; behind the error box they would reach a window it
            // blocks and be lost. They reach the field first (and start no
            // read of their own).
            const int tentativas = tentativas_entrada_;
            QCoreApplication::processEvents();
            // A sign-in started by those keys has told the clerk its own
            // outcome; this read's box would come after it, stale. A window
            // the clerk closed meanwhile is on its way out: a box would keep
            // the program alive with no window.
            if (tentativas_entrada_ != tentativas || !isVisible()) return;
            // Those keys were typed before the clerk knew of the failure: a
            // Tab among them does not end the rest, which starts with the box.
            completa_email_em_pausa_ = true;
            throw;
        }
        if (achado.isEmpty()) return;
        const int n = static_cast<int>(digitado.size());
        ed_DS_EMAIL->setText(digitado + achado.mid(n));
        const int total = static_cast<int>(ed_DS_EMAIL->text().size());
        ed_DS_EMAIL->setSelection(n, total - n);
    });
    // The rest counts from the error box being closed: a clerk who reads it
    // longer than the rest lasts would otherwise wait on the next key again.
    if (completa_email_em_pausa_) tmr_completa_email.start();
}

void TfMMenu::retoma_completa_email() {
    completa_email_em_pausa_ = false;
    tmr_completa_email.stop();
}

void TfMMenu::tmr_completa_emailTimer() { retoma_completa_email(); }

void TfMMenu::mnu_file_logoutClick() {
    mensagens::protegido(this, [this] {
        mensagens::CursorEspera cursor;
        estado_app = 1;
        id_usuario_logado = 0;
        refresha_tela_inicial();
    });
}
