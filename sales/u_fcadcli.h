#pragma once
// Customer registration: the window in which the clerk registers a new
// customer or supplier with its phones, e-mail addresses and postal
// addresses. The customer is posted to the web service first and stored
// locally only under the ids the web service gives back. Address rows get
// city suggestions from the local tables and a postal-code (CEP) look-up.
#include <QDialog>
#include <QString>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTimer;
class QToolButton;

// One row ever added in the window; the texts remember the row's starting
// values, its current values are always read from its edits.
struct dados_tel {
    int id_clifor_fone = 0;  // web id, 0 for a row added in the window
    QString nr_telefone;
    QString ds_marcador;
    bool em_uso = false;
};
struct dados_mail {
    int id_clifor_mail = 0;
    QString ds_email;
    QString ds_marcador;
    bool em_uso = false;
};
struct dados_ende {
    int id_clifor_endereco = 0;
    int id_cidade = 0;  // set by the checks when the city is found
    QString ds_cep;
    QString ds_marcador;
    bool em_uso = false;
};
struct dados_cftp {
    int id_clifor_class_tp = 0;
    int op_status = 0;
};
struct dados_city {
    QString ds_cidade;
    QString ds_estado;
};

// Inputs and results; they outlive the window, which is created anew for
// each registration.
extern QString json_clifor;        // the customer document the window fills itself from
extern int cc_id_clifor;           // the document's id; after an accepted post the web's id
extern int cc_id_clifor_class_tp;  // the chosen class, set by an accepted post
extern bool cc_gravou;             // the customer was posted and stored; the caller clears it
extern bool cc_somente_leitura;
extern QString cc_msg_padrao;      // the message line's resting text
extern std::vector<dados_tel> cc_telefones;  // element n belongs to the row with suffix n
extern std::vector<dados_mail> cc_emails;
extern std::vector<dados_ende> cc_enderecos;
extern std::vector<dados_cftp> cc_classes;   // in the order of the class box's items
extern std::vector<dados_city> cc_cidades;   // in the order of the suggestion grid's rows
extern int cc_linha_cidade;        // suffix of the address row whose city changed last
extern bool cc_sugestoes_ativas;   // while false, a city change starts no search

// Environment variable with the CEP look-up service's base address (the
// folder holding "web_cep.php"); without it the public service is used.
inline constexpr const char* VAR_URL_CEP = "ZIRMO_URL_CEP";
// The base address, always ending in "/".
QString url_cep();

// The part of a city field the city check and the look-up use: the text
// without its last 3 characters ("/UF"), and its last 2 characters.
QString cidade_do_campo(const QString& texto);
QString uf_do_campo(const QString& texto);

class TfCadCli : public QDialog {
    Q_OBJECT
public:
    explicit TfCadCli(QWidget* dono = nullptr);
    ~TfCadCli() override;

    // Fills the window from json_clifor. A document that is not a complete
    // customer object, or a date not in "yyyy-mm-dd", throws.
    void load_info();

    void padd_tel(int id, const QString& numero, const QString& marcador, bool em_uso);
    void padd_mail(int id, const QString& email, const QString& marcador, bool em_uso);
    void padd_ende(int id, const QString& cep, const QString& logradouro, const QString& nro,
                   const QString& complemento, const QString& bairro, const QString& cidade_uf,
                   const QString& marcador, bool em_uso);
    void redimensiona_contatos();

    // A row's control by its prefix and suffix ("ed_DS_CEP_", 2).
    template <class T>
    T* controle(const QString& prefixo, int n) const {
        return findChild<T*>(prefixo + QString::number(n));
    }

    QLabel* st_ID = nullptr;
    QRadioButton* op_PF = nullptr;
    QRadioButton* op_PJ = nullptr;
    QCheckBox* chk_Cli = nullptr;
    QCheckBox* chk_For = nullptr;
    QFrame* tb_atina = nullptr;
    QToolButton* btn_ati = nullptr;
    QToolButton* btn_ina = nullptr;
    QLabel* lbl_nm = nullptr;
    QLineEdit* ed_NM_CLIFOR = nullptr;
    QLabel* lbl_nm_pref = nullptr;
    QLineEdit* ed_NM_CLIFOR_PREF = nullptr;
    QFrame* pn_Sexo = nullptr;
    QRadioButton* rb_Masc = nullptr;
    QRadioButton* rb_Fem = nullptr;
    QLabel* lbl_cpf_cnpj = nullptr;
    QLineEdit* ed_NR_CPF_CNPJ = nullptr;
    QLabel* lbl_rg_ie = nullptr;
    QLineEdit* ed_NR_RG_IE = nullptr;
    QLabel* lbl_dt = nullptr;
    QLineEdit* ed_DT_NASC_FUND = nullptr;  // "dd/mm/yyyy", empty for no date
    QLabel* lbl_classcli = nullptr;
    QComboBox* cb_ID_CLIFOR_CLASS_TP = nullptr;
    QScrollArea* sb1 = nullptr;
    QFrame* pnContacts = nullptr;
    QFrame* pnTelMail = nullptr;
    QFrame* pnTel = nullptr;
    QFrame* pnMail = nullptr;
    QFrame* pnEnde = nullptr;
    QFrame* tb_btn_add_tel = nullptr;
    QToolButton* btn_add_tel = nullptr;
    QFrame* tb_btn_add_mail = nullptr;
    QToolButton* btn_add_mail = nullptr;
    QFrame* tb_btn_add_ende = nullptr;
    QToolButton* btn_add_ende = nullptr;
    QPlainTextEdit* ed_DS_OBSERVACOES = nullptr;
    QLabel* lbl_msg = nullptr;
    QPushButton* btn_Confirma = nullptr;
    QPushButton* btn_close = nullptr;
    QToolButton* btn_Ajuda = nullptr;
    QFrame* pnChooseCity = nullptr;
    QTableWidget* sg2 = nullptr;
    QMenuBar* menu_principal = nullptr;
    QMenu* mnu_arquivo = nullptr;
    QAction* mnu_opt_atina = nullptr;
    QAction* MenuItem3 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer5 = nullptr;

public slots:
    void btn_add_telbakClick();
    void btn_add_mailClick();
    void btn_add_endeClick();
    // The sender's Tag is the row's suffix; here it is passed directly.
    void aperta_del_tel(int n);
    void aperta_del_mail(int n);
    void aperta_del_ende(int n);
    void op_PFClick();
    void btn_atiClick();
    void mnu_opt_atinaClick();
    // Checks, web post and local store. Expected failures go to the message
    // line; a database error or an unusable accepted answer propagates.
    void btn_ConfirmaClick();
    void btn_closeClick();
    void btn_AjudaClick();
    void Timer1Timer();
    // City suggestions of the address rows.
    void changeCity(int n);
    void Timer5Timer();
    void sg2DblClick();
    void entraireCampo();
    // CEP look-up of address row n.
    void fillEndeCEP(int n);

protected:
    void keyPressEvent(QKeyEvent* e) override;  // FormKeyDown: Esc
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void FormCreate();
    void mostra_msg(const QString& texto, const QColor& cor);
    void liga_campo(QWidget* campo);
    void dispor_telefones();
    void dispor_emails();
    void dispor_enderecos();
    void escolhe_cidade();
    QLineEdit* novo_edit(QWidget* pai, const QString& nome, int left, int top, int width,
                         const QString& texto, const QString& placeholder, int tamanho_max);
    QButtonGroup* grp_tipo = nullptr;
    QButtonGroup* grp_sexo = nullptr;
    QButtonGroup* grp_atina = nullptr;
};
