#pragma once
// The password-change dialog of a signed-in clerk: it only checks what was
// typed and hands the new password back to the configuration window, which
// sends it to the web service and stores its hash.
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Interface with the caller: set before showing the dialog, read after.
// ts_senha_atual is the stored password of the user (the salted hash the
// USUARIO row holds; a clear password left by an older database also works).
extern QString ts_senha_atual;
extern bool ts_confirmou;

// Whether a typed password matches the stored one.
bool senha_atual_confere(const QString& digitada, const QString& armazenada);

class TfTrocaSenha : public QDialog {
    Q_OBJECT
public:
    explicit TfTrocaSenha(QWidget* owner);

    void btn_GravaCliClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();

    QLineEdit* ed_DS_SENHA_ATUAL = nullptr;
    QLineEdit* ed_DS_SENHA_NOVA = nullptr;
    QLineEdit* ed_DS_SENHA_NOVA_REPEAT = nullptr;
    QPushButton* btn_GravaCli = nullptr;
    QPushButton* btn_close = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QLabel* lbl_msg = nullptr;
    QTimer Timer1;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void mostra_msg(const QString& texto, bool negrito);
};
