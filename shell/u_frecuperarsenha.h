#pragma once
// The password-recovery dialog of the sign-in screen: asks the web service
// to send the user an e-mail with instructions to reset the password.
// Nothing is stored.
#include <QDialog>
#include <QString>
#include <QTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfRecuperarSenha : public QDialog {
    Q_OBJECT
public:
    explicit TfRecuperarSenha(QWidget* owner);

    void btn_ConfirmaClick();
    void btn_closeClick();
    void Timer1Timer();

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLineEdit* ed_DS_EMAIL = nullptr;
    QLabel* lbl_msg2a = nullptr;
    QPushButton* btn_Confirma = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* lbl_msg = nullptr;
    QTimer Timer1;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void mostra_msg(const QString& texto);
    // Steps 4 to 7 of a confirmed address; returns the message to show, empty
    // when the web service accepted the request.
    QString pede_recuperacao(const QString& email);
};
