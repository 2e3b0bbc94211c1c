#pragma once
// The main window: the sign-in screen (state 1) and the sales board with the
// last-sales grid (state 2), their menus, tool bar, message line, status bar
// and the one-shot timers that defer work.
#include "shell/u_barrastatus.h"
#include "shell/u_cores.h"
#include "shell/u_icones.h"
#include "shell/u_sql_quadros.h"
#include "shell/u_versao.h"
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

// How long the e-mail completion rests after a read that failed, unless the
// clerk leaves the field or tries to sign in before (seconds).
inline constexpr int SEGUNDOS_PAUSA_COMPLETA_EMAIL = 30;

// Top-left corner of a window centred on the screen: half of each size
// rounded to the nearest integer, halves to even.
QPoint posicao_centrada_tela(const QSize& tela, const QSize& janela);

// ---- board and grid data -----------------------------------------------------------

// One tile of a board.
struct dados_arrpend {
    int id_pedven = 0;
    int id_clifor = 0;
    int tp_frete = 0;  // the board's kind: 0 delivery, 1 pick-up
};

// One row of the last-sales grid.
struct dados_sg1 {
    int id_pedven = 0;
    int op_status = 0;
    int op_status_atend = 0;
    int tp_frete = 0;
    int id_clifor = 0;
    int ico_atchang = 0;
    QString cor_fonte;  // six hexadecimal digits: "000000" active, "8c8c8c" cancelled
};

extern std::vector<dados_arrpend> ar_blocos_ent;
extern std::vector<dados_arrpend> ar_blocos_ret;
extern int blocos_por_linha_ent;
extern int blocos_por_linha_ret;
// Ctrl is being held (read by the status bar's double-click).
extern bool ctrl_pressionado;

// What the order window reports back when it closes.
struct fechamento_pedven {
    bool alterou = false;      // pv_alterou
    bool mudou_frete = false;  // the order was switched to the other board's kind
    bool fechou = false;       // pv_fechou
    // The tile's order was found finished or cancelled (at another station)
    // and was not opened: the clerk was told, the board is rebuilt.
    bool nao_pendente = false;
    // The tile's order was found moved to the other kind (at another
    // station), or a command of the window was refused because another
    // station changed it while it was open: the boards are rebuilt.
    bool desatualizado = false;
};

// A tile whose order another station finished or cancelled meanwhile; %1 is
// the order's number as "000000".
inline constexpr const char* MSG_VENDA_FINALIZADA_OUTRA_ESTACAO =
    "A venda %1 já foi finalizada em outra estação. O quadro de vendas pendentes será atualizado.";
inline constexpr const char* MSG_VENDA_CANCELADA_OUTRA_ESTACAO =
    "A venda %1 foi cancelada em outra estação. O quadro de vendas pendentes será atualizado.";

// A new sale's customer, as the customer search (or the registration of a
// new customer) hands it over; id_clifor below 1 means no sale.
struct cliente_nova_venda {
    int id_clifor = 0;
    int id_tabpreco = 0;
};

// A picture drawn at the top left of its own area: the tiles' background
// and icon (hundreds of them, so lighter than a label).
class TImagem : public QWidget {
public:
    TImagem(QWidget* parent, const QPixmap& imagem);
    const QPixmap& imagem() const { return imagem_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap imagem_;
};

// ---- the window ---------------------------------------------------------------------------

class TfMMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMMenu(QWidget* parent = nullptr);
    ~TfMMenu() override;

    // Screens and status bar.
    void refresha_tela_inicial();
    void logaire_dispositivo();
    void logaire_usr();
    void resiza_pnLogin();
    void grava_coordenadas();
    // Shows a text on the message line in red and restarts its timer.
    void mostra_msg(const QString& texto);

    // Sign-in and sign-out.
    void btn_AcessarClick();
    // Both return true when the key is consumed.
    bool ed_DS_EMAILKeyPress(QKeyEvent* e);
    bool ed_DS_SENHAKeyPress(QKeyEvent* e);
    // The release of a key in the e-mail field: completes what the clerk
    // typed when that key put characters in at the end.
    void ed_DS_EMAILKeyUp(int tecla);
    void mnu_file_logoutClick();
    // Ends the completion's rest after a read that failed.
    void tmr_completa_emailTimer();

    // Board and grid.
    void refresha_pend_ent();
    void refresha_pend_ret();
    void abreVend_Pend_Ent(QObject* sender);
    void abreVend_Pend_Ret(QObject* sender);
    void tmr_refresha_quadrosTimer();
    void load_sg1(int id_selecionar, int linha_padrao, int pagina, bool ampulheta);
    void muda_pagina1(const QString& direcao);
    void btn_first_1Click(QObject* sender);
    // True when the key is consumed.
    bool sg1KeyDown(int tecla, Qt::KeyboardModifiers shift);
    void sg1DblClick();
    // The font colour of a grid row.
    QColor sg1PrepareCanvas(int linha) const;
    // Draws the kind and upload-state icons over column 0 of a row.
    void sg1DrawCell(QPainter& p, const QRect& celula, int linha, int coluna) const;

    // New sale: F6 (kind 0, delivery) and F7 (kind 1, pick-up).
    void add_pedven(int tipo);
    void mnu_log_arq_novaven_entClick() { add_pedven(0); }
    void mnu_log_arq_novaven_retClick() { add_pedven(1); }

    // Hand-over to the customer search and the order window. Each opens its
    // window modally and reports what the clerk did there.
    cliente_nova_venda escolhe_cliente_nova_venda(int tipo);
    bool abre_pedven_novo(int tipo, const cliente_nova_venda& cliente);
    fechamento_pedven abre_pedven_quadro(const dados_arrpend& bloco);
    // True when the grid wants reading again: the order was changed in its
    // window, or was found changed (at another station) since the grid read
    // its row.
    bool abre_pedven_grid(const dados_sg1& linha);
    // The version window shown when the start-up check finds another version.
    void abre_versao_inicio();

    // Commands that open the shell's other windows, each modally.
    void mnu_hlp_atuClick();
    void mnu_hlp_aboClick();
    void mnu_hlp_indClick();
    // Page 0 from the menu, 1 from the status bar; above 100 counts as 0.
    void mnu_tools_configClick(int pagina);
    void mnu_log_logatuClick();
    void mnu_stt_recuperarsenhaClick();

    // What the board and the grid do once the order window has closed.
    // A new order: rebuild both boards 200 ms later when it was stored.
    void apos_pedven_novo(bool alterou);
    // An order opened from tile `indice` of the board of kind `tp_frete`:
    // rebuild both boards when it moved to the other kind (here or at
    // another station) or was finished or cancelled, otherwise refresh only
    // that tile's label.
    void apos_pedven_quadro(int tp_frete, int indice, const fechamento_pedven& r);
    // An order opened from the grid: reload the grid at its current page
    // when `reler`.
    void apos_pedven_grid(int id_pedven, bool reler);

    // Start-up version check and the off-line mode it may lead to.
    void verifica_versao_inicio();
    void entra_modo_offline();
    bool modo_offline() const { return modo_offline_; }

    // Keys and activation of the window.
    void FormActivate();
    void FormKeyDown(int tecla);
    void FormKeyUp(int tecla);
    // The close box; returns whether the window may close.
    bool FormCloseQuery();
    void mnu_log_getOutClick();

    // Timer handlers.
    void Timer1Timer();
    void Timer1_sb_pn4_rstTimer();
    void tmr_focaireTimer();
    void tmr_refreshaireTimer();

    // Refresh command (F5, status panel 4, the start-up and quit options).
    // A command that arrives while a run is under way is ignored.
    void mnu_log_refresharClick();
    void mnu_stt_refresharClick() { mnu_log_refresharClick(); }
    // The run driver: starts the run, carries out each loaded step, marks
    // the successful ones done, ends the run and shows the outcome on the
    // status bar. True when the run ended without error.
    bool mm_refreshaWeb();

    // Status bar.
    void StatusBar1DrawPanel(QPainter& p, int painel, const QRect& r);
    void StatusBar1DblClick(const QPoint& posicao);

    // Data of the board and the grid.
    std::array<dados_sg1, 10> linhas_sg1{};
    int pagina_atual = 1;
    int qt_paginas = 1;
    int pos_progresso = 0;
    int max_progresso = 0;

    // Controls the logic uses, by their names.
    QStackedWidget* pn_menus = nullptr;
    QMenuBar* mnu_start = nullptr;
    QMenuBar* mnu_logado = nullptr;
    QAction* mnu_stt_recuperarsenha = nullptr;
    QAction* mnu_stt_refreshar = nullptr;
    QAction* mnu_stt_logatu = nullptr;
    QAction* mnu_log_arq_novaven_ent = nullptr;
    QAction* mnu_log_arq_novaven_ret = nullptr;
    QAction* mnu_log_refreshar = nullptr;
    QAction* mnu_log_logatu = nullptr;
    QAction* mnu_file_logout = nullptr;

    QWidget* pn_tb_top = nullptr;
    QWidget* pn_tb_left = nullptr;
    QWidget* pn_top_central = nullptr;
    QWidget* pn_tb_top_right = nullptr;
    QToolButton* btn_new_venda_ent = nullptr;
    QToolButton* btn_new_venda_ret = nullptr;

    QWidget* pn_area = nullptr;
    QFrame* pn_Signin = nullptr;
    QLineEdit* ed_DS_EMAIL = nullptr;
    QLineEdit* ed_DS_SENHA = nullptr;
    QPushButton* btn_Acessar = nullptr;
    QToolButton* btn_recuperarsenha = nullptr;

    QFrame* pnTIFull = nullptr;
    QWidget* pnTILeft = nullptr;
    QWidget* pnTIRight = nullptr;
    QGroupBox* gb_venpen_ent = nullptr;
    QGroupBox* gb_venpen_ret = nullptr;
    QGroupBox* gb_lastvends = nullptr;
    QScrollArea* sb1 = nullptr;
    QScrollArea* sb2 = nullptr;
    QTableWidget* sg1 = nullptr;
    QToolButton* btn_first_1 = nullptr;
    QToolButton* btn_previous_1 = nullptr;
    QToolButton* btn_next_1 = nullptr;
    QToolButton* btn_last_1 = nullptr;
    QLabel* pn_paginas_1 = nullptr;
    QLabel* lbl_count1 = nullptr;
    QLabel* Label12 = nullptr;

    QWidget* pn_Bottom = nullptr;
    QLabel* lbl_msg = nullptr;
    TBarraStatus* StatusBar1 = nullptr;

    QTimer Timer1;
    QTimer tmr_refreshaire;
    QTimer tmr_focaire;
    QTimer Timer1_sb_pn4_rst;
    QTimer tmr_refresha_quadros;
    // The completion's rest after a read that failed.
    QTimer tmr_completa_email;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void monta_menus();
    void monta_topo();
    void monta_signin();
    void monta_quadros();
    void monta_rodape();
    void mostra_tela_signin();
    void ajusta_caixas();
    void ajusta_conteudo(QScrollArea* sb);
    void liga_botao_menu(QAction* a, const std::function<void()>& f);

    // The board of one kind: its names, scroll box, array and statement.
    void refresha_pend(int tp_frete);
    void libera_blocos(int tp_frete);
    void abre_bloco(int tp_frete, QObject* sender);
    QString codvennmclifor_pedido(int id_pedven);

    // Sign-in steps against the database and the web service.
    void logaire_usuario(const QString& email, const QString& senha);
    void grava_hash_usuario(int id_usuario, const QString& senha);

    bool modo_offline_ = false;
    bool pnTIFull_alinhado_ = false;

    // E-mail completion: the field as the key that changed it found it (its
    // length up to the completed tail), and whether a key changed it since.
    int email_digitado_antes_ = 0;
    bool email_mudou_ = false;
    void completa_email(const QString& digitado);
    // After a read that failed the completion reads nothing until the clerk
    // leaves the field, tries to sign in, or tmr_completa_email ends: a
    // server that does not answer would otherwise hold up every key.
    bool completa_email_em_pausa_ = false;
    // A read under way: the keys it holds back, delivered before its error
    // box, start no read of their own.
    bool completa_email_lendo_ = false;
    // Sign-in attempts so far: the completion's read that failed learns
    // whether a sign-in ran while the keys it held back were delivered.
    int tentativas_entrada_ = 0;
    void retoma_completa_email();
};

extern TfMMenu* fMMenu;
