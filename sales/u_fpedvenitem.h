#pragma once
// Item dialog of the order window: quantity, unit price and discount (in
// money or in percent) of one order item, recalculated as the clerk types.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

class TfPedVenItem;

extern bool pvi_confirmou;      // confirmed (cleared by the order window before showing it)
extern int pvi_op_vl_auto;      // money entry of the signed-in user: 1 implied cents,
                                // 2 typed decimal comma, anything else free text
extern TfPedVenItem* fPedVenItem;

class TfPedVenItem : public QDialog {
    Q_OBJECT
public:
    // Reads the signed-in user's money-entry option ("op_ValAuto", the key the
    // configuration window and the web service store; 2 when the
    // user has none) into pvi_op_vl_auto and sets the money edits up for
    // it. A database error propagates.
    explicit TfPedVenItem(QWidget* dono = nullptr);
    ~TfPedVenItem() override;

    // What the item takes on confirmation: the values as shown, in cents.
    struct valores {
        int64_t qt_venda = 0;
        int64_t vl_unitario = 0;
        int64_t vl_total = 0;
        int64_t vl_desconto = 0;
        int64_t vl_total_final = 0;
    };
    // Nothing when a shown text cannot be read as money, or the unit price
    // or the discount is typed finer than a cent.
    std::optional<valores> valores_mostrados() const;

    QLabel* st_ID = nullptr;
    QLabel* st_NM_PRODVEN = nullptr;
    QSpinBox* se_QT_ITEM = nullptr;
    QLineEdit* ed_VL_UNITARIO = nullptr;
    QLabel* st_VL_TOTAL = nullptr;
    QLineEdit* ed_VL_DESCONTO = nullptr;
    QLineEdit* ed_PC_DESCONTO = nullptr;
    QLabel* st_VL_TOTAL_FINAL = nullptr;
    QPushButton* btn_Confirma = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* lbl_msg = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // Quantity changed: total, percent and final from the money discount.
    void se_QT_ITEMChange();
    // Key released in the unit price or the money discount: the same.
    void ed_VL_UNITARIOKeyUp();
    // Key released in the percent: the money discount from the percent.
    void ed_PC_DESCONTOKeyUp();
    // Confirms, unless a value cannot be read or a discount has no total
    // to come off (the message line says which).
    void btn_ConfirmaClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent* e) override;            // Esc closes
    bool eventFilter(QObject* alvo, QEvent* e) override;  // key releases, leaving a money edit

private:
    void recalcula_pelo_desconto(bool reescreve_desconto);
    void invalida(const QString& motivo);
    void mostra_msg(const QString& texto);

    // Why the values shown cannot be taken; empty when they can.
    QString motivo_recusa_;
};
