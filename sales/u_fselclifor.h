#pragma once
// Customer search: finds active customers by any part of their name,
// preferred name, notes, phone numbers or e-mail addresses and hands back the
// one chosen with the price table of its class, or the clerk's wish to
// register a new customer. It only reads the database.
#include <QDialog>
#include <QString>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

// One customer found.
struct dados_cfs {
    int id_clifor = 0;
    int id_tabpreco = 0;   // price table of the customer's class
    QString nm_clifor;     // NM_CLIFOR, else NM_CLIFOR_PREF, else empty
    QString fone_clifor;   // the phone with the lowest id, else empty
};

class TfSelCliFor;

// Results, read by the caller after the dialog closed.
extern bool sc_confirmou;              // ended with a choice (a customer or a new registration)
extern bool sc_novo_clifor;            // the choice is to register a new customer
extern std::vector<dados_cfs> sc_clifors;  // element i belongs to row i of lst1
extern TfSelCliFor* fSelCliFor;        // the instance, while its caller holds it

class TfSelCliFor : public QDialog {
    Q_OBJECT
public:
    explicit TfSelCliFor(QWidget* dono = nullptr);
    ~TfSelCliFor() override;

    // The layout the caller opens the dialog in, and where an empty or too
    // short text and Esc return it: only the search field.
    void layout_recolhido();
    // Row of lst1 that is selected, -1 when none is.
    int indice_selecionado() const;

    QFrame* pn_All = nullptr;
    QFrame* pn_top = nullptr;
    QLabel* lbl_filtrar = nullptr;
    QLineEdit* ed_pesq = nullptr;
    QToolButton* ed_pesq_botao = nullptr;  // the "Ok" button of the search field
    QLabel* Label1 = nullptr;
    QFrame* pn_Body = nullptr;
    QTreeWidget* lst1 = nullptr;
    QFrame* pn_Bottom = nullptr;
    QLabel* lbl_qt_regs = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* btn_Confirma = nullptr;
    QPushButton* btn_close = nullptr;
    QLabel* lbl_msg = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QTimer* Timer1 = nullptr;
    QMenuBar* menu_principal = nullptr;
    QMenu* mnu_opcoes = nullptr;
    QAction* mnu_cadnew_clifor = nullptr;
    QAction* N1 = nullptr;
    QAction* mnu_cancelar = nullptr;

public slots:
    // The search. A database error propagates (the wiring shows it in an
    // error box and the dialog stays open).
    void ed_pesqButtonClick();
    void ed_pesqChange();
    void btn_ConfirmaClick();
    void lst1DblClick();
    void mnu_cadnew_cliforClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent* e) override;  // Esc
    bool eventFilter(QObject* alvo, QEvent* e) override;  // Enter in ed_pesq

private:
    void layout_nada_encontrado();
    void layout_resultados();
    void mostra_msg(const QString& texto);
    void fixa_altura(int minima, int maxima, int altura);
    bool expandido() const;
};

// What the main window's new-sale command gets from the search.
struct escolha_clifor {
    bool confirmou = false;  // the clerk chose a customer or registered one
    int id_clifor = 0;       // below 1: no customer, no sale
    int id_tabpreco = 0;     // the class's price table; for a customer just
                             // registered, its class id (the order window
                             // replaces it with the class's price table)
};

// The new-sale command's use of the search: opens the dialog collapsed with
// `dono` as owner, shows it modally (mensagens::mostra_modal) and returns
// the customer chosen. When the clerk asked for a new customer it runs
// cadastra_novo_clifor (at dono's left + 2, top + 77) and returns the
// customer registered, if any. A database error propagates.
escolha_clifor seleciona_clifor(QWidget* dono, const QString& titulo = QStringLiteral("SELECIONAR CLIENTE"));

// The search statement for a text whose first `palavras` blank-free words
// (longest first) are required field by field: parameters Pn_1 to Pn_5 are
// each the LIKE pattern of word n and, for a text with a blank or without
// a word, PESQ the pattern of the whole text (all lower-cased, with '\' as
// escape).
QString sql_busca_clifor(int palavras, bool com_espaco);
