#pragma once
// The version window: compares the installed version with the one the web
// service announces and offers the hand-over to the updater program.
#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QPushButton;
class QToolButton;

// The updater program, looked for beside the executable.
inline constexpr const char* PROGRAMA_ATUALIZADOR = "RIDOVOZU_ROZURE.exe";

// "01002003" -> "1.2.3": characters 1-2, 3-5 and 6-8 read as whole numbers.
// Throws when one of them is not a whole number.
QString texto_versao_web(const QString& chave);
// The release-history page on the maker's host.
QUrl url_historico_versoes();
// Opens the release-history page in the default browser, with the
// hourglass meanwhile when `ampulheta`. When none can be opened (a machine
// without a browser) the clerk is told so, with the page's address, in a
// message box over `pai`. Where the desktop's launcher (xdg-open) is on the
// PATH the page goes through it without waiting for it, and its failure is
// told when it ends, over `pai` if that window is still open.
void abre_historico_versoes(QWidget* pai, bool ampulheta);

class TfUpdateV : public QDialog {
    Q_OBJECT
public:
    explicit TfUpdateV(QWidget* owner);

    void FormActivate();
    void load_infos();
    void btn_AtualizarClick();
    void btn_ver_histreleaseClick();
    void btn_CloseClick();

    QLabel* Label1 = nullptr;
    QLabel* img_alert = nullptr;
    QLabel* lbl_alert = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* btn_Atualizar = nullptr;
    QPushButton* btn_Close = nullptr;
    QToolButton* btn_ver_histrelease = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
};

// Starts the updater beside the executable, without arguments and without
// waiting; false when it is missing or cannot be started.
bool inicia_atualizador(const QString& pasta);
