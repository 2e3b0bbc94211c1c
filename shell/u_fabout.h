#pragma once
// The about box: the installed version and who the station belongs to.
#include <QDialog>

class QLabel;
class QPushButton;

class TfAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* owner);

    void btn_ver_histreleaseClick();
    void btn_CloseClick();

    QLabel* lbl_versao = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lbl_licenciada1 = nullptr;
    QLabel* lbl_id_licenciada = nullptr;
    QLabel* lbl_licenciada = nullptr;
    QLabel* lbl_id_unidade = nullptr;
    QLabel* lbl_unidade = nullptr;
    QLabel* lbl_licenciada3 = nullptr;
    QLabel* lbl_estacao = nullptr;
    QPushButton* btn_ver_histrelease = nullptr;
    QPushButton* btn_Close = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();
};

// A whole number as "000" (more digits when it has them); throws when the
// text is not a whole number.
QString formata_id_000(const QString& texto);
