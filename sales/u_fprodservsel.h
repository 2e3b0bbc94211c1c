#pragma once
// Product/service chooser: when the words typed in the order window match
// several products, the clerk picks one of them here.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

class TfProdServSel : public QDialog {
    Q_OBJECT
public:
    // One product offered.
    struct dados_itens {
        int id_prodserv = 0;
        QString nm_prodserv_s;
        int64_t vl_venda = 0;  // price in the customer's table, cents (0 without one)
    };

    explicit TfProdServSel(QWidget* dono = nullptr);
    ~TfProdServSel() override;

    // Row of lv1 that is selected, -1 when none is.
    int indice_selecionado() const;
    // Fills the list from ps_itens and selects the first row.
    void load_itens();

    QTreeWidget* lv1 = nullptr;
    QPushButton* btn_Confirma = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* lbl_msg = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* tmr_loadinfo = nullptr;  // fills the list once the window is shown

public slots:
    void tmr_loadinfoTimer();
    void btn_ConfirmaClick();
    void lv1DblClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent* e) override;            // Esc closes
    bool eventFilter(QObject* alvo, QEvent* e) override;  // Enter in lv1 chooses
};

// Filled by the order window before the chooser opens; row i shows element i.
extern std::vector<TfProdServSel::dados_itens> ps_itens;
// A product was chosen (cleared by the order window before showing it).
extern bool ps_confirmou;
extern TfProdServSel* fProdServSel;
