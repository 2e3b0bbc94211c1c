#pragma once
// The configuration window of a signed-in clerk: station preferences and
// the receipt printer (settings file), and two items of the user that belong
// to the web service, the money-entry option and the password (sent to the
// web service, then stored from its answer).
#include <QDialog>
#include <QString>
#include <QTimer>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// One user item of the window.
struct dados_itemChanged {
    int op_owner = 0;       // 0 unit parameter, 1 user parameter, 2 user record field
    bool alterado = false;  // changed since the last successful apply
    bool tem_arquivo = false;
    QString op_parametro;   // the item's key
    QString ds_parametro;   // its value
    QString nm_arquivo;     // local file for items that carry one
};

// Set up by every window creation: element 0 the option "op_ValAuto"
// (owner 1), element 1 the password "DS_SENHA" (owner 2). Element 1 holds
// the stored password (its hash) until the clerk types a new one.
extern std::vector<dados_itemChanged> itens_alterados;
extern bool cfg_carregado;
extern bool cfg_aplicou;
extern QString cfg_msg_erro;

class TfConfig : public QDialog {
    Q_OBJECT
public:
    explicit TfConfig(QWidget* owner);

    void carrega_dados();
    bool aplica_alteracoes();
    // Selects the tree node at this position of the whole tree (0 general,
    // 1 user, 2 printing, 3 reports, 4 receipt printer).
    void seleciona_no(int posicao);

    void tv1Change();
    void pc1Change();
    void chanja_item(QObject* sender);
    void ativa_btn_aplicaire();
    void btn_chanjapassClick();
    void btn_OkClick();
    void btn_AplicarClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();

    QLineEdit* TreeFilterEdit1 = nullptr;
    QTreeWidget* tv1 = nullptr;
    QStackedWidget* pc1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QCheckBox* cb_syncOnStart = nullptr;
    QCheckBox* cb_syncOnQuit = nullptr;
    QCheckBox* cb_verNVini = nullptr;
    QCheckBox* cb_opValAutoCD = nullptr;
    QLabel* lbl_usr_email = nullptr;
    QLabel* lbl_usr_nome = nullptr;
    QToolButton* btn_chanjapass = nullptr;
    QScrollArea* sb6 = nullptr;
    QComboBox* cbxModelo = nullptr;
    QComboBox* cbxPorta = nullptr;
    QComboBox* cbxPagCodigo = nullptr;
    QPushButton* btn_Ok = nullptr;
    QPushButton* btn_Aplicar = nullptr;
    QPushButton* btn_close = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QLabel* lbl_msg = nullptr;
    QTimer Timer1;

    bool impressora_carregada = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();
    void filtra_arvore(const QString& texto);
    void mostra_msg(const QString& texto, const QColor& cor);
    void aplicou();
    std::vector<QTreeWidgetItem*> nos_;
};

// The entries of the receipt printer's port list after the ports found on
// the machine.
QStringList portas_fixas_impressora();

extern TfConfig* fConfig;
