/*
 * Main window of the clerk station. The constructor builds the menus, the top toolbars, the
 * sign-in panel, the sale boards, the footer message line and a status bar, and then runs
 * FormCreate, which restores the saved geometry and calls refresha_tela_inicial to pick the screen
 * from estado_app (1 signed out, 2 signed in). The status bar panels are 0 version, 1 unit, 2
 * station, 3 user email, 4 refresh text, 5 progress bar, 6 offline mark and 7 last update. A
 * refresh goes from the menu, F5, a panel 4 double-click or a timer through mnu_log_refresharClick
 * to mm_refreshaWeb, and the global sync_em_curso keeps it to one run at a time. Every timer is
 * single-shot, so each one fires once per start.
 */
#include "shell/u_fmmenu.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include "shell/u_atalhos.h"
#include "shell/u_fabout.h"
#include "shell/u_fconfig.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_fshowlog.h"
#include "shell/u_fupdatev.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_janelas.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "shell/u_ajuda.h"
#include "shell/u_web.h"
#include "sync/u_procomum.h"
#include "sync/u_refresha_dia.h"

// Cleared by the destructor only while it still points at that window.
TfMMenu* fMMenu = nullptr;
// Both block lists are emptied by FormCreate.
std::vector<dados_arrpend> ar_blocos_ent;
std::vector<dados_arrpend> ar_blocos_ret;
int blocos_por_linha_ent = 0;
int blocos_por_linha_ret = 0;
// Set and cleared by FormKeyDown and FormKeyUp, and cleared when the window is activated.
// StatusBar1DblClick reads it to choose the full sync.
bool ctrl_pressionado = false;

#include "shell/u_fmmenu_interno.h"

using namespace janela_principal;

// Holds its own pixmap and paints it unscaled at its top-left corner.
TImagem::TImagem(QWidget* parent, const QPixmap& imagem) : QWidget(parent), imagem_(imagem) {}

void TImagem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, imagem_);
}

// Top-left point that centres a window of size janela on a screen of size tela. For example, a
// 1280x800 screen and a 400x300 window give (640-200, 400-150) = (440, 250).
QPoint posicao_centrada_tela(const QSize& tela, const QSize& janela) {
    return QPoint(arred(tela.width() / 2.0) - arred(janela.width() / 2.0),
                  arred(tela.height() / 2.0) - arred(janela.height() / 2.0));
}

// ---------------------------------------------------------------- the window

TfMMenu::TfMMenu(QWidget* parent) : QMainWindow(parent) {
    // The object names match the keys used by the style and by the settings, so renaming them
    // changes behaviour.
    setObjectName("fMMenu");
    setWindowIcon(icone_geral_16(128));

    // Each timer gets this window as parent, a name and an interval, and is made single-shot, so a
    // handler must call start() again to repeat. tmr_completa_email's interval is given in seconds
    // and converted to milliseconds here.
    for (auto [t, nome, ms] : {std::tuple{&Timer1, "Timer1", 4000}, std::tuple{&tmr_refreshaire, "tmr_refreshaire", 400},
                               std::tuple{&tmr_focaire, "tmr_focaire", 600},
                               std::tuple{&Timer1_sb_pn4_rst, "Timer1_sb_pn4_rst", 1500},
                               std::tuple{&tmr_refresha_quadros, "tmr_refresha_quadros", 200},
                               std::tuple{&tmr_completa_email, "tmr_completa_email", SEGUNDOS_PAUSA_COMPLETA_EMAIL * 1000}}) {
        t->setParent(this);
        t->setObjectName(nome);
        t->setSingleShot(true);
        t->setInterval(ms);
    }
    // Each timeout is routed to the handler of the same name.
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&tmr_refreshaire, &QTimer::timeout, this, [this] { tmr_refreshaireTimer(); });
    connect(&tmr_focaire, &QTimer::timeout, this, [this] { tmr_focaireTimer(); });
    connect(&Timer1_sb_pn4_rst, &QTimer::timeout, this, [this] { Timer1_sb_pn4_rstTimer(); });
    connect(&tmr_refresha_quadros, &QTimer::timeout, this, [this] { tmr_refresha_quadrosTimer(); });
    connect(&tmr_completa_email, &QTimer::timeout, this, [this] { tmr_completa_emailTimer(); });

    auto* central = new QWidget(this);
    central->setObjectName("pn_central");
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    setCentralWidget(central);

    // The build order matters. The menus and the top bar come first, pn_area must exist before the
    // sign-in panel and the boards are built inside it, and FormCreate runs last because it uses
    // lbl_msg and StatusBar1.
    monta_menus();
    monta_topo();
    v->addWidget(pn_tb_top);

    pn_area = new QWidget(central);
    pn_area->setObjectName("pn_area");
    pn_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lets eventFilter resize the full panel and re-centre the sign-in panel whenever the area
    // changes size.
    pn_area->installEventFilter(this);
    v->addWidget(pn_area, 1);
    monta_signin();
    monta_quadros();

    monta_rodape();
    v->addWidget(pn_Bottom);
    StatusBar1 = new TBarraStatus(central);
    // The status bar calls back here to draw the progress panel (5) and the offline panel (6).
    StatusBar1->ao_desenhar = [this](QPainter& p, int i, const QRect& r) { StatusBar1DrawPanel(p, i, r); };
    connect(StatusBar1, &TBarraStatus::duplo_clique, this, [this](QPoint pt) { StatusBar1DblClick(pt); });
    v->addWidget(StatusBar1);

    // Reads the settings and shows the first screen, so every widget above must already exist.
    FormCreate();
    // A settings file that cannot be written is told on the message line,
    // also when it happened before the window existed.
    define_aviso_falha_ini([this](const QString& texto) { mostra_msg(texto); });
}

TfMMenu::~TfMMenu() {
    // Unhooked first, so a settings write that fails while the window is being torn down reports
    // nowhere instead of calling mostra_msg on a dying window.
    define_aviso_falha_ini(nullptr);
    // Saves the position and size that FormCreate reads back on the next start.
    grava_coordenadas();
    if (fMMenu == this) fMMenu = nullptr;
}

void TfMMenu::liga_botao_menu(QAction* a, const std::function<void()>& f) {
    // The lambda keeps its own copy of f, so the caller's temporary may go.
    connect(a, &QAction::triggered, this, [f] { f(); });
}

void TfMMenu::monta_menus() {
    // Holds two menu bars, one for signed out and one for signed in. refresha_tela_inicial shows
    // one of them with setCurrentWidget.
    pn_menus = new QStackedWidget(this);
    pn_menus->setObjectName("pn_menus");
    mnu_start = new QMenuBar(pn_menus);
    mnu_start->setObjectName("mnu_start");
    mnu_logado = new QMenuBar(pn_menus);
    mnu_logado->setObjectName("mnu_logado");
    pn_menus->addWidget(mnu_start);
    pn_menus->addWidget(mnu_logado);
    pn_menus->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMenuWidget(pn_menus);

    // Adds one action with a 16-px icon, an object name and an optional shortcut. An empty key
    // sequence leaves the action without a shortcut.
    auto item = [this](QMenu* m, const char* nome, const QString& texto, int img, const QKeySequence& atalho = {}) {
        QAction* a = m->addAction(icone_geral_16(img), texto);
        a->setObjectName(nome);
        if (!atalho.isEmpty()) a->setShortcut(atalho);
        return a;
    };

    // Signed out.
    QMenu* arq = mnu_start->addMenu("&Arquivo");
    arq->setObjectName("mnu_stt_arquivo");
    // Also reached from the sign-in panel's button, which has its own shortcut removed so that
    // this item alone owns Alt+H.
    mnu_stt_recuperarsenha = item(arq, "mnu_stt_recuperarsenha", "Recuperar senha", 15, QKeySequence("Alt+H"));
    liga_botao_menu(mnu_stt_recuperarsenha, [this] { mnu_stt_recuperarsenhaClick(); });
    mnu_stt_refreshar = item(arq, "mnu_stt_refreshar", "Atualizar", 2, QKeySequence(Qt::Key_F5));
    liga_botao_menu(mnu_stt_refreshar, [this] { mnu_stt_refresharClick(); });
    mnu_stt_logatu = item(arq, "mnu_stt_logatu", QString::fromUtf8("Log de atualizações"), 53);
    liga_botao_menu(mnu_stt_logatu, [this] { mnu_log_logatuClick(); });
    arq->addSeparator();
    liga_botao_menu(item(arq, "mnu_stt_sair", "Sai&r", 59), [this] { mnu_log_getOutClick(); });
    QMenu* aj = mnu_start->addMenu("Aj&uda");
    aj->setObjectName("mnu_stt_ajuda");
    liga_botao_menu(item(aj, "mnu_stt_hlp_ind", QString::fromUtf8("Índice"), 0), [this] { mnu_hlp_indClick(); });
    item(aj, "mnu_stt_hlp_faq", "FAQ", 21);
    liga_botao_menu(item(aj, "mnu_stt_hlp_atu", "Pesquisar novas atualizações", 129), [this] { mnu_hlp_atuClick(); });
    aj->addSeparator();
    liga_botao_menu(item(aj, "mnu_stt_hlp_abo", "Sobre", 120), [this] { mnu_hlp_aboClick(); });

    // Signed in.
    QMenu* arq2 = mnu_logado->addMenu("&Arquivo");
    arq2->setObjectName("mnu_log_arquivo");
    mnu_log_arq_novaven_ent = item(arq2, "mnu_log_arq_novaven_ent", "&Nova venda - entrega", 132, QKeySequence(Qt::Key_F6));
    liga_botao_menu(mnu_log_arq_novaven_ent, [this] { mnu_log_arq_novaven_entClick(); });
    mnu_log_arq_novaven_ret = item(arq2, "mnu_log_arq_novaven_ret", "Nova venda - retirada", 128, QKeySequence(Qt::Key_F7));
    liga_botao_menu(mnu_log_arq_novaven_ret, [this] { mnu_log_arq_novaven_retClick(); });
    arq2->addSeparator();
    mnu_log_refreshar = item(arq2, "mnu_log_refreshar", "Atuali&zar", 2, QKeySequence(Qt::Key_F5));
    liga_botao_menu(mnu_log_refreshar, [this] { mnu_log_refresharClick(); });
    mnu_log_logatu = item(arq2, "mnu_log_logatu", QString::fromUtf8("L&og de atualizações"), 53);
    liga_botao_menu(mnu_log_logatu, [this] { mnu_log_logatuClick(); });
    arq2->addSeparator();
    mnu_file_logout = item(arq2, "mnu_file_logout", "&Logout (sair da conta)", 9, QKeySequence("Ctrl+L"));
    liga_botao_menu(mnu_file_logout, [this] { mnu_file_logoutClick(); });
    liga_botao_menu(item(arq2, "mnu_log_getOut", "Sai&r", 59, QKeySequence("Ctrl+Q")), [this] { mnu_log_getOutClick(); });
    QMenu* fer = mnu_logado->addMenu("&Ferramentas");
    fer->setObjectName("mnu_tools");
    // Opens the configuration at position 0, the general node.
    liga_botao_menu(item(fer, "mnu_tools_config", QString::fromUtf8("Configurações"), 60), [this] { mnu_tools_configClick(0); });
    QMenu* aj2 = mnu_logado->addMenu("Aj&uda");
    aj2->setObjectName("mnu_log_ajuda");
    liga_botao_menu(item(aj2, "mnu_log_hlp_ind", QString::fromUtf8("Í&ndice"), 0), [this] { mnu_hlp_indClick(); });
    item(aj2, "mnu_log_hlp_faq", "FAQ", 21);
    liga_botao_menu(item(aj2, "mnu_log_hlp_atu", QString::fromUtf8("Pesquisar atualização de versão"), 129),
                    [this] { mnu_hlp_atuClick(); });
    aj2->addSeparator();
    liga_botao_menu(item(aj2, "mnu_log_hlp_abo", "Sobre", 120), [this] { mnu_hlp_aboClick(); });
}

void TfMMenu::monta_topo() {
    pn_tb_top = new QWidget(this);
    pn_tb_top->setObjectName("pn_tb_top");
    auto* h = new QHBoxLayout(pn_tb_top);
    h->setContentsMargins(4, 2, 4, 2);

    pn_tb_left = new QWidget(pn_tb_top);
    pn_tb_left->setObjectName("pn_tb_left");
    auto* hl = new QHBoxLayout(pn_tb_left);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(pn_tb_left);
    tb->setObjectName("ToolBar1");
    tb->setIconSize(QSize(32, 32));
    btn_new_venda_ent = new QToolButton(tb);
    btn_new_venda_ent->setObjectName("btn_new_venda_ent");
    btn_new_venda_ent->setIcon(icone_geral_32(132));
    btn_new_venda_ent->setIconSize(QSize(32, 32));
    btn_new_venda_ent->setToolTip(" Nova venda - entrega (F6) ");
    connect(btn_new_venda_ent, &QToolButton::clicked, this, [this] { mnu_log_arq_novaven_entClick(); });
    btn_new_venda_ret = new QToolButton(tb);
    btn_new_venda_ret->setObjectName("btn_new_venda_ret");
    btn_new_venda_ret->setIcon(icone_geral_32(128));
    btn_new_venda_ret->setIconSize(QSize(32, 32));
    btn_new_venda_ret->setToolTip(" Nova venda - retirada(F7) ");
    connect(btn_new_venda_ret, &QToolButton::clicked, this, [this] { mnu_log_arq_novaven_retClick(); });
    tb->addWidget(btn_new_venda_ent);
    tb->addWidget(btn_new_venda_ret);
    hl->addWidget(tb);
    h->addWidget(pn_tb_left);

    pn_top_central = new QWidget(pn_tb_top);
    pn_top_central->setObjectName("pn_top_central");
    h->addWidget(pn_top_central, 1);

    pn_tb_top_right = new QWidget(pn_tb_top);
    pn_tb_top_right->setObjectName("pn_tb_top_right");
    auto* hr = new QHBoxLayout(pn_tb_top_right);
    hr->setContentsMargins(0, 0, 0, 0);
    auto* tb2 = new QToolBar(pn_tb_top_right);
    tb2->setObjectName("ToolBar2");
    tb2->setIconSize(QSize(32, 32));
    auto* rel = new QToolButton(tb2);
    rel->setObjectName("btn_relatorios");
    rel->setIcon(icone_geral_32(140));
    rel->setIconSize(QSize(32, 32));
    rel->setToolTip(QString::fromUtf8(" Relatórios "));
    tb2->addWidget(rel);
    // The reports button is built but the whole second toolbar stays disabled.
    tb2->setEnabled(false);
    hr->addWidget(tb2);
    h->addWidget(pn_tb_top_right);
}

void TfMMenu::monta_signin() {
    pn_Signin = new QFrame(pn_area);
    pn_Signin->setObjectName("pn_Signin");
    pn_Signin->setFrameShape(QFrame::StyledPanel);
    // A fixed 380x250 panel that starts hidden. resiza_pnLogin centres it while it is visible.
    pn_Signin->setFixedSize(380, 250);
    pn_Signin->setAutoFillBackground(true);
    pn_Signin->hide();

    auto* v = new QVBoxLayout(pn_Signin);
    v->setContentsMargins(24, 16, 24, 16);
    auto* logo = new QLabel(pn_Signin);
    logo->setObjectName("img_logo");
    logo->setPixmap(imagem(":/icones/logo.png"));
    logo->setAlignment(Qt::AlignCenter);
    v->addWidget(logo);

    auto* le = new QLabel("&Email:", pn_Signin);
    le->setObjectName("lbl_email");
    ed_DS_EMAIL = new QLineEdit(pn_Signin);
    ed_DS_EMAIL->setObjectName("ed_DS_EMAIL");
    le->setBuddy(ed_DS_EMAIL);
    auto* ls = new QLabel("&Senha:", pn_Signin);
    ls->setObjectName("lbl_senha");
    ed_DS_SENHA = new QLineEdit(pn_Signin);
    ed_DS_SENHA->setObjectName("ed_DS_SENHA");
    ed_DS_SENHA->setEchoMode(QLineEdit::Password);
    ed_DS_SENHA->setStyleSheet("lineedit-password-character: 42;");
    ls->setBuddy(ed_DS_SENHA);
    v->addWidget(le);
    v->addWidget(ed_DS_EMAIL);
    v->addWidget(ls);
    v->addWidget(ed_DS_SENHA);

    auto* h = new QHBoxLayout();
    btn_recuperarsenha = new QToolButton(pn_Signin);
    btn_recuperarsenha->setObjectName("btn_recuperarsenha");
    btn_recuperarsenha->setText("Esqueci min&ha senha");
    btn_recuperarsenha->setIcon(icone_geral_16(15));
    btn_recuperarsenha->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btn_recuperarsenha->setAutoRaise(true);
    btn_recuperarsenha->setToolTip(" Clique para receber sua senha por email  (Alt+H) ");
    // Alt+H belongs to the menu item, which opens the same window; two
    // owners of one key would leave it doing nothing.
    btn_recuperarsenha->setShortcut(QKeySequence());
    connect(btn_recuperarsenha, &QToolButton::clicked, this, [this] { mnu_stt_recuperarsenhaClick(); });
    h->addWidget(btn_recuperarsenha);
    h->addStretch(1);
    btn_Acessar = new QPushButton("Acess&ar", pn_Signin);
    btn_Acessar->setObjectName("btn_Acessar");
    btn_Acessar->setMinimumWidth(100);
    connect(btn_Acessar, &QPushButton::clicked, this, [this] { btn_AcessarClick(); });
    h->addWidget(btn_Acessar);
    v->addLayout(h);
    // Alt+A signs in; the signed-out menu's "&Arquivo" would otherwise make
    // the key ambiguous and leave it only moving the focus.
    acelerador_do_botao(btn_Acessar, mnu_start);

    // eventFilter takes the key and focus events of both fields to drive login and email
    // completion.
    ed_DS_EMAIL->installEventFilter(this);
    ed_DS_SENHA->installEventFilter(this);
    // Only edits of the clerk count; the completion's own writes do not.
    connect(ed_DS_EMAIL, &QLineEdit::textEdited, this, [this] { email_mudou_ = true; });
}

void TfMMenu::monta_rodape() {
    pn_Bottom = new QWidget(this);
    pn_Bottom->setObjectName("pn_Bottom");
    auto* h = new QHBoxLayout(pn_Bottom);
    h->setContentsMargins(6, 2, 4, 2);
    lbl_msg = new QLabel(pn_Bottom);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setMinimumHeight(22);
    // Passed to reserva_linha_msg, which the message line helpers work with.
    reserva_linha_msg(lbl_msg);
    h->addWidget(lbl_msg, 1);
    auto* tb = new QToolBar(pn_Bottom);
    tb->setObjectName("ToolBar4");
    tb->setIconSize(QSize(16, 16));
    auto* ajuda = new QToolButton(tb);
    ajuda->setObjectName("btn_ajuda");
    ajuda->setIcon(icone_geral_16(21));
    tb->addWidget(ajuda);
    h->addWidget(tb);
}

// ---------------------------------------------------------------- creation

void TfMMenu::FormCreate() {
    // 1
    setWindowTitle("ATENDIMENTO");
    lbl_msg->clear();
    lbl_msg->setVisible(true);
    {
        // Sets the label's text colour to the window's button colour.
        QPalette pal = Label12->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Button));
        Label12->setPalette(pal);
    }
    // 2: an empty or unreadable value takes the built-in default.
    const QSize tela = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size()
                                                       : QSize(1280, 800);
    auto geo = [](const char* chave, int padrao) {
        bool ok = false;
        // The value is trimmed before conversion, so " 300 " gives 300, while "abc" or an empty
        // string gives the default.
        const int v = le_ini("Preferences", chave, "").trimmed().toInt(&ok);
        return ok ? v : padrao;
    };
    const int topo = geo("MainForm_Top", 5);
    const int esq = geo("MainForm_Left", 2);
    // The default width and height fill most of the screen. For example, a 1280x800 screen gives
    // 1262x720.
    const int larg = geo("MainForm_Width", tela.width() - 18);
    const int alt = geo("MainForm_Height", tela.height() - 80);
    // 3
    const bool verNVini = le_ini_int("Preferences", "verNVini", 0) != 0;
    // 4
    setMinimumSize(971, 550);
    move(esq, topo);
    // Never smaller than the minimum size: a saved width of 800 still opens at 971.
    resize(std::max(larg, 971), std::max(alt, 550));
    // Saved on another screen or at another scale, it may not fit this one.
    mantem_na_tela(this);
    // 5
    const versao_programa v = versao_instalada();
    // The installed version key is written on every start.
    grava_ini("Sobre", "vAtual", chave_versao(v));
    // 6
    const QString txt_versao = QString::fromUtf8("Versão ") + texto_versao(v);
    StatusBar1->define_texto(0, txt_versao);
    // Each text panel is sized to its text plus 18 px. The same rule is used for panels 1, 2, 3
    // and 7.
    StatusBar1->define_largura(0, StatusBar1->largura_texto(txt_versao) + 18);
    // 8
    StatusBar1->define_largura(4, 180);
    StatusBar1->define_largura(5, 0);
    StatusBar1->define_largura(6, 0);
    ar_blocos_ent.clear();
    ar_blocos_ret.clear();
    // 9
    mensagens::protegido(this, [this] { refresha_tela_inicial(); });
    StatusBar1->update();
    // No user is signed in yet, so the configuration command refuses until sign-in sets this.
    id_usuario_logado = 0;
    // 10: not on the way out after a failed database test, where the request
    // would go with default ids and its window would keep the program alive.
    if (verNVini && !dm->encerrando()) verifica_versao_inicio();
    // 11
    mensagens::protegido(this, [this] { refresha_tela_inicial(); });
    StatusBar1->update();
    id_usuario_logado = 0;
    ctrl_pressionado = false;
}

void TfMMenu::verifica_versao_inicio() {
    // Without a web connection the check is skipped and nothing is shown.
    if (!verifica_conexao_web()) return;
    QString erro;
    bool difere = false;
    mensagens::protegido(this, [&] {
        json_web pedido;
        // texto_para_int is given the key name with each value. The unit and database ids fall
        // back to "9999" and the station to "0" when they are missing.
        pedido["ID_LIC"] = texto_para_int(dm->veire_parametro("pID_UNIDADE", "9999"), "pID_UNIDADE");
        pedido["ID_UNIDADE_ESTACAO"] = texto_para_int(le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "0"), "ID_UNIDADE_ESTACAO");
        pedido["ID_UNIDADE_DATABASE"] = texto_para_int(dm->veire_parametro("pID_UNIDADE_DATABASE", "9999"), "pID_UNIDADE_DATABASE");
        pedido["OP_FIRST_SYNC"] = texto_para_int(le_ini("Controls", "FirstSync", "1"), "FirstSync");
        const resposta_web r = envia_script(SCRIPT_VERSAO, pedido);
        // An empty answer gets its own message. Any other failure except nenhuma and id_erro is
        // thrown and ends up as the invalid-json message.
        if (r.falha == falha_web::vazia) {
            erro = QString::fromUtf8("Erro ao carregar informações");
            return;
        }
        try {
            if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro) throw std::runtime_error(r.erro_leitura);
            const QString ds_erro = QString::fromStdString(r.campo("DS_ERRO").get<std::string>());
            // The service reported an error, so its DS_ERRO text is shown and the version is not
            // compared.
            if (r.id_erro != 0) {
                erro = ds_erro;
                return;
            }
            const QString atual = QString::fromStdString(r.campo("VERSAO_ATUAL").get<std::string>());
            difere = atual != chave_versao(versao_instalada());
            // Cleared only after a full, error-free answer, so a failed check sends
            // OP_FIRST_SYNC=1 again next time.
            grava_ini("Controls", "FirstSync", "0");
        } catch (const std::exception&) {
            erro = QString::fromUtf8("Erro ao carregar informações (json inválido)");
        }
    });
    // A message is shown instead of going offline. Only a successful answer whose version differs
    // opens the update window and then the offline mode.
    if (!erro.isEmpty()) {
        mostra_msg(erro);
    } else if (difere) {
        abre_versao_inicio();
        entra_modo_offline();
    }
}

void TfMMenu::abre_versao_inicio() {
    mensagens::protegido(this, [this] {
        TfUpdateV janela(this);
        janela.move(x() + 10, y() + 77);
        mensagens::mostra_modal(&janela);
    });
}

void TfMMenu::mnu_hlp_atuClick() {
    mensagens::protegido(this, [this] {
        TfUpdateV janela(this);
        janela.setWindowIcon(icone_geral_16(129));
        janela.move(x() + 10, y() + 77);
        mensagens::mostra_modal(&janela);
    });
}

void TfMMenu::mnu_hlp_indClick() { mostra_ajuda(this, QStringLiteral("ZIRMOAtend/apres.html")); }

void TfMMenu::mnu_hlp_aboClick() {
    mensagens::protegido(this, [this] {
        std::unique_ptr<TfAbout> janela;
        {
            mensagens::CursorEspera cursor;
            janela = std::make_unique<TfAbout>(this);
            janela->setWindowIcon(icone_geral_16(120));
            // Built under the wait cursor, which is restored before the modal loop starts.
            janela->move(arred(width() / 2.0) - arred(janela->width() / 2.0), y() + 120);
        }
        mensagens::mostra_modal(janela.get());
    });
}

void TfMMenu::mnu_tools_configClick(int pagina) {
    // Reached from the Tools menu (page 0) and from a double-click on status panel 3 (page 1, the
    // user node).
    if (id_usuario_logado == 0) {
        mostra_msg(QString::fromUtf8("ERRO: USUÁRIO NÃO LOGADO"));
        return;
    }
    // Values above 100 fall back to the general node. Other values are passed to seleciona_no
    // unchanged.
    if (pagina > 100) pagina = 0;
    mensagens::protegido(this, [this, pagina] {
        auto janela = std::make_unique<TfConfig>(this);
        // The global points at the window only while it is shown. Fim's destructor resets it on
        // every exit from the lambda, an exception included.
        fConfig = janela.get();
        struct Fim {
            ~Fim() { fConfig = nullptr; }
        } fim;
        {
            mensagens::CursorEspera cursor;
            janela->setWindowTitle(QString::fromUtf8("CONFIGURAÇÕES"));
            janela->move(x() + 2, y() + 90);
            janela->setWindowIcon(icone_geral_16(11));
            janela->carrega_dados();
            janela->seleciona_no(pagina);
            // Reset before the window opens so that, after it closes, cfg_aplicou tells whether
            // this session applied anything.
            cfg_aplicou = false;
            cfg_carregado = true;
        }
        mensagens::mostra_modal(janela.get());
        // Repainted only when something was applied.
        if (cfg_aplicou) {
            mensagens::CursorEspera cursor;
            DesenhoSuspenso desenho(this);
            repaint();
        }
    });
}

void TfMMenu::mnu_log_logatuClick() {
    mensagens::protegido(this, [this] {
        auto janela = std::make_unique<TfShowLog>(this);
        fShowLog = janela.get();
        {
            mensagens::CursorEspera cursor;
            const QRect tela = screen() ? screen()->geometry() : QRect(0, 0, 1280, 800);
            janela->move(posicao_centrada_tela(tela.size(), janela->size()));
            // load_logs is called through the global fShowLog, which was set to this window just
            // above.
            fShowLog->load_logs();
        }
        mensagens::mostra_modal(janela.get());
        // Closes the database connection after the log window. A failure there is swallowed so
        // that it does not raise an error over a window that already closed.
        try { dm->desconectaire(); } catch (...) {}
    });
}

void TfMMenu::mnu_stt_recuperarsenhaClick() {
    mensagens::protegido(this, [this] {
        std::unique_ptr<TfRecuperarSenha> janela;
        {
            mensagens::CursorEspera cursor;
            janela = std::make_unique<TfRecuperarSenha>(this);
            janela->setWindowIcon(icone_geral_16(15));
            janela->setWindowTitle("RECUPERAR SENHA");
            janela->move(x() + (width() - janela->width()) / 2, y() + (height() - janela->height()) / 2);
            // The typed email is copied over trimmed and in ASCII lowercase.
            janela->ed_DS_EMAIL->setText(minusculas_ascii(ed_DS_EMAIL->text()).trimmed());
        }
        mensagens::mostra_modal(janela.get());
    });
}

void TfMMenu::entra_modo_offline() {
    modo_offline_ = true;
    // Panel 4 is hidden and panel 6 shown, and StatusBar1DrawPanel paints "MODO OFF-LINE" in red
    // there.
    StatusBar1->define_largura(4, 0);
    StatusBar1->define_largura(6, 180);
    // Both refresh actions are hidden and disabled, which also turns off their F5 shortcut.
    for (QAction* a : {mnu_stt_refreshar, mnu_log_refreshar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // Timer1 clears the message line. It is doubled here so that this notice stays longer, and
    // Timer1Timer sets the interval back to 4000.
    Timer1.setInterval(8000);
    mostra_msg(QString::fromUtf8("VERSÃO NÃO ATUALIZADA, ACESSANDO EM MODO OFF-LINE (SOMENTE LEITURA BASE LOCAL)."));
}

// ---------------------------------------------------------------- screens

void TfMMenu::mostra_tela_signin() {
    ed_DS_EMAIL->clear();
    // Completion state starts over with the empty field.
    email_mudou_ = false;
    ed_DS_SENHA->clear();
    // While this flag is false, a resize of pn_area no longer stretches the full panel.
    pnTIFull_alinhado_ = false;
    pnTIFull->hide();
    pn_Signin->setEnabled(true);
    pn_Signin->show();
    for (QWidget* w : {pn_tb_left, pn_top_central, pn_tb_top_right}) {
        w->setEnabled(false);
        w->hide();
    }
    StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
    // stop() and then start() restarts the 600 ms delay. The focus moves to the email field only
    // if the app is still signed out when it fires.
    tmr_focaire.stop();
    tmr_focaire.start();
}

void TfMMenu::refresha_tela_inicial() {
    // Fim's destructor runs on every path, including the early return in the syncOnStart branch,
    // so the panels are always re-centred or re-sized.
    struct Fim {
        TfMMenu* w;
        ~Fim() {
            w->resiza_pnLogin();
            w->StatusBar1->update();
        }
    } fim{this};

    if (estado_app == 1) {
        const bool syncOnStart = le_ini_int("Preferences", "syncOnStart", 0) != 0;
        pn_menus->setCurrentWidget(mnu_start);
        logaire_dispositivo();
        StatusBar1->define_texto(4, QString());
        StatusBar1->define_texto(3, QString());
        update();
        // With syncOnStart, the sign-in screen is not shown yet: 400 ms later tmr_refreshaireTimer
        // runs the refresh and only then shows it.
        if (syncOnStart) {
            tmr_refreshaire.stop();
            tmr_refreshaire.start();
            return;
        }
        mostra_tela_signin();
    } else if (estado_app == 2) {
        mensagens::CursorEspera cursor;
        DesenhoSuspenso desenho(this);
        pn_Signin->setEnabled(false);
        pn_Signin->hide();
        // eventFilter keeps the full panel sized to pn_area from now on.
        pnTIFull_alinhado_ = true;
        pnTIFull->setGeometry(pn_area->rect());
        pnTIFull->show();
        // The layout is activated before ajusta_caixas reads pnTILeft's size, so the split uses
        // the final width.
        if (pnTIFull->layout()) pnTIFull->layout()->activate();
        ajusta_caixas();
        for (QWidget* w : {pn_tb_left, pn_top_central, pn_tb_top_right}) {
            w->setEnabled(true);
            w->show();
        }
        pn_menus->setCurrentWidget(mnu_logado);
        logaire_usr();
        refresha_pend_ent();
        refresha_pend_ret();
        load_sg1(0, 0, 1, false);
    }
}

void TfMMenu::logaire_dispositivo() {
    const QString unidade = dm->veire_parametro("pNM_UNIDADE", "");
    bool ok = false;
    // The station number is zero-padded to five digits, and an unreadable value counts as 0. For
    // example, 12 and "CAIXA" give "00012-CAIXA".
    const int estacao = le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "").trimmed().toInt(&ok);
    const QString txt_estacao = QStringLiteral("%1").arg(ok ? estacao : 0, 5, 10, QChar('0')) + "-" +
                                le_ini("InfoDispositivo", "NM_ESTACAO", "");
    StatusBar1->define_texto(1, unidade);
    StatusBar1->define_largura(1, StatusBar1->largura_texto(unidade) + 18);
    StatusBar1->define_texto(2, txt_estacao);
    StatusBar1->define_largura(2, StatusBar1->largura_texto(txt_estacao) + 18);
    const QString ultima = dm->veire_parametro("pDT_LAST_UPDT_PROCSE", "");
    // A blank last-update date shows the no-updates text instead of a date.
    const QString t7 = ultima.trimmed().isEmpty() ? QString::fromUtf8("Sem atualizações")
                                                  : QStringLiteral("Dados atualizados em ") + ultima;
    StatusBar1->define_texto(7, t7);
    StatusBar1->define_largura(7, StatusBar1->largura_texto(t7) + 18);
}

void TfMMenu::logaire_usr() {
    QString email;
    {
        FechaConexaoAoSair fim;
        dm->conectaire();
        auto& q = dm->MySQL2;
        q.Close();
        q.SQL("SELECT U.DS_EMAIL FROM USUARIO U WHERE U.ID_USUARIO_UNIDADE = :IDUSR;");
        q.bind_int("IDUSR", id_usuario_logado);
        q.Open();
        // No matching row leaves panel 3 empty, at the bare 18-px width.
        if (!q.eof()) email = q.campo_texto("DS_EMAIL");
        q.Close();
    }
    StatusBar1->define_texto(3, email);
    StatusBar1->define_largura(3, StatusBar1->largura_texto(email) + 18);
}

void TfMMenu::ajusta_caixas() {
    const int w = pnTILeft->width();
    const int h = pnTILeft->height();
    // The board is split in half, with the remainder going to the pickup box. For example, w = 501
    // gives we = 250 on the left and 251 on the right.
    const int we = static_cast<int>(std::trunc(w * 0.5));
    gb_venpen_ent->setGeometry(0, 0, we, h);
    gb_venpen_ret->setGeometry(we, 0, w - we, h);
}

void TfMMenu::ajusta_conteudo(QScrollArea* sb) {
    QWidget* c = sb->widget();
    int fundo = 0;
    // The content height is the lowest bottom edge among the direct child widgets.
    for (QObject* o : c->children())
        if (auto* w = qobject_cast<QWidget*>(o)) fundo = std::max(fundo, w->geometry().bottom() + 1);
    const int vw = sb->viewport()->width();
    // The content is as wide as the viewport and at least as tall as it. For example, a child
    // ending at y = 419 gives fundo = 420 and a height of max(423, viewport height).
    c->resize(vw, std::max(fundo + 3, sb->viewport()->height()));
}

void TfMMenu::resiza_pnLogin() {
    if (!pn_Signin->isHidden()) {
        // Centres the panel in the window less 20 px of width and 80 px of height. For example, a
        // 1000x700 window gives (490-190, 310-125) = (300, 185).
        pn_Signin->move(arred((width() - 20) * 0.5) - arred(pn_Signin->width() * 0.5),
                        arred((height() - 80) * 0.5) - arred(pn_Signin->height() * 0.5));
    } else {
        // When the sign-in panel is hidden, the board boxes are re-split instead.
        ajusta_caixas();
    }
    update();
}

void TfMMenu::grava_coordenadas() {
    grava_ini("Preferences", "MainForm_Top", QString::number(y()));
    grava_ini("Preferences", "MainForm_Left", QString::number(x()));
    grava_ini("Preferences", "MainForm_Width", QString::number(width()));
    grava_ini("Preferences", "MainForm_Height", QString::number(height()));
}

void TfMMenu::mostra_msg(const QString& texto) {
    // Always red, and always given Timer1, the timer whose handler clears the line.
    mostra_linha_msg(lbl_msg, Timer1, texto, QColor(255, 0, 0), false);
}

// ---------------------------------------------------------------- events

void TfMMenu::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    resiza_pnLogin();
}

bool TfMMenu::eventFilter(QObject* o, QEvent* e) {
    const QEvent::Type t = e->type();
    if (o == ed_DS_EMAIL || o == ed_DS_SENHA) {
        if (t == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Password keys are decided by ed_DS_SENHAKeyPress alone.
            if (o == ed_DS_SENHA) return ed_DS_SENHAKeyPress(k);
            if (ed_DS_EMAILKeyPress(k)) return true;
            // What the field holds before the key acts, unless an earlier key
            // still held down already changed it.
            if (!email_mudou_) {
                const QString texto = ed_DS_EMAIL->text();
                const bool cauda = ed_DS_EMAIL->hasSelectedText() &&
                                   ed_DS_EMAIL->selectionEnd() == static_cast<int>(texto.size());
                // If the completion has selected a tail up to the end, only the part before it
                // counts. For example, "ana@gm" followed by a selected "ail.com" gives 6.
                email_digitado_antes_ = cauda ? ed_DS_EMAIL->selectionStart() : static_cast<int>(texto.size());
            }
            return false;
        }
        if (t == QEvent::KeyRelease && o == ed_DS_EMAIL) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Auto-repeat releases are ignored, so a held key reaches ed_DS_EMAILKeyUp once.
            if (!k->isAutoRepeat()) ed_DS_EMAILKeyUp(k->key());
        }
        // The clerk leaving the field, not a box or a menu taking the focus
        // for a moment.
        if (t == QEvent::FocusOut && o == ed_DS_EMAIL) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason)
                retoma_completa_email();
        }
        return false;
    }
    if (o == sg1 && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is dropped so that keypad keys match the same combinations as the main
        // keys.
        return sg1KeyDown(k->key(), k->modifiers() & ~Qt::KeypadModifier);
    }
    if (o == pn_area && t == QEvent::Resize) {
        if (pnTIFull_alinhado_) pnTIFull->setGeometry(pn_area->rect());
        resiza_pnLogin();
        return false;
    }
    if (o == pnTILeft && t == QEvent::Resize) {
        ajusta_caixas();
        return false;
    }
    if ((o == sb1 || o == sb2) && t == QEvent::Resize) {
        ajusta_conteudo(static_cast<QScrollArea*>(o));
        return false;
    }
    // Clicks on a tile: its pictures and label pass them on to the panel.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease) return QMainWindow::eventFilter(o, e);
    const QVariant quadro = o->property("quadro");
    if (quadro.isValid()) {
        // The left press is swallowed so that the tile alone handles the click. Other buttons pass
        // through.
        if (t == QEvent::MouseButtonPress) return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            auto* w = static_cast<QWidget*>(o);
            // Opens only when the release falls inside the widget, so a press dragged off the tile
            // opens nothing. Either way, the left release is swallowed.
            if (w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
                // The "quadro" property chooses the board: 0 is delivery, and any other value is
                // pickup.
                if (quadro.toInt() == 0)
                    abreVend_Pend_Ent(o);
                else
                    abreVend_Pend_Ret(o);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TfMMenu::keyPressEvent(QKeyEvent* e) {
    FormKeyDown(e->key());
    QMainWindow::keyPressEvent(e);
}

void TfMMenu::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeat releases are ignored, as for the email field.
    if (!e->isAutoRepeat()) FormKeyUp(e->key());
    QMainWindow::keyReleaseEvent(e);
}

void TfMMenu::changeEvent(QEvent* e) {
    // Reaches FormActivate only when the window has become active, not when it loses activation.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

void TfMMenu::closeEvent(QCloseEvent* e) {
    // FormCloseQuery always returns true, so a close is always accepted.
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}

// A Ctrl released while another window was active never arrives here, so the flag is cleared on
// activation.
void TfMMenu::FormActivate() { ctrl_pressionado = false; }

void TfMMenu::FormKeyDown(int tecla) {
    // Ctrl is tracked only while estado_app > 0.
    if (tecla == Qt::Key_Control && estado_app > 0) ctrl_pressionado = true;
}

void TfMMenu::FormKeyUp(int tecla) {
    if (tecla == Qt::Key_Control && estado_app > 0) ctrl_pressionado = false;
}

bool TfMMenu::FormCloseQuery() {
    // When signed in with syncOnQuit set, a refresh runs before the event loop is told to end.
    if (estado_app == 2 && le_ini_int("Preferences", "syncOnQuit", 0) != 0) {
        mnu_log_refresharClick();
        QCoreApplication::exit(0);
    }
    return true;
}

void TfMMenu::mnu_log_getOutClick() {
    // The connection is closed first, and a failure is ignored so that quitting goes on.
    try { dm->desconectaire(); } catch (...) {}
    if (estado_app == 2 && le_ini_int("Preferences", "syncOnQuit", 0) != 0) {
        mnu_log_refresharClick();
        repaint();
        // The wait cursor stays until the program ends.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // exit() only tells the event loop to finish once control returns to it.
    QCoreApplication::exit(0);
}

void TfMMenu::mnu_log_refresharClick() {
    // The engine's state holds one run; a command handled while a run lets
    // the window process its messages must not start a second one.
    if (sync_em_curso) return;
    struct EmCurso {
        // Cleared by the destructor, so an exception or a return inside the run cannot leave the
        // flag stuck.
        EmCurso() { sync_em_curso = true; }
        ~EmCurso() { sync_em_curso = false; }
    } em_curso;

    bool concluiu = false;
    mensagens::protegido(this, [this, &concluiu] {
        mensagens::CursorEspera cursor;
        if (!mm_refreshaWeb()) mostra_msg(QString::fromUtf8("HOUVE FALHA NA ATUALIZAÇÃO"));
        // The other stations' sales reach this station's boards and grid
        // only when it reads them again: the refresh does, also after a run
        // that failed or could not start (off line), since the database
        // shared with them is still there.
        if (estado_app == 2) {
            // Keeps the selected sale across the reload. If no row is selected, or the row lies
            // beyond linhas_sg1, id 0 is used.
            const int r = sg1->currentRow();
            const int id = r >= 0 && r < sg1->rowCount() && r < static_cast<int>(linhas_sg1.size())
                               ? linhas_sg1[static_cast<size_t>(r)].id_pedven
                               : 0;
            DesenhoSuspenso desenho(this);
            refresha_pend_ent();
            refresha_pend_ret();
            load_sg1(id, 0, pagina_atual, false);
        }
        // Reached only when the lambda ran to its end.
        concluiu = true;
    });
    // The update opens once the normal cursor is back, and never after a
    // run that ended in an error box.
    if (concluiu && atualiza_versao) mnu_hlp_atuClick();
}

bool TfMMenu::mm_refreshaWeb() {
    StatusBar1->define_texto(4, QStringLiteral("Atualizando..."));
    StatusBar1->repaint();

    // Sets up ar_sync_paths and the run's state. finaliza_sync closes the run below.
    prepara_sync(this);

    // Upload days that were waiting run also after a failed planning.
    if (!ar_sync_paths.empty()) {
        // The progress bar is shown only when there are steps. For example, 12 steps give
        // max_progresso = 12.
        StatusBar1->define_largura(4, 0);
        StatusBar1->define_largura(5, 180);
        pos_progresso = 0;
        max_progresso = static_cast<int>(ar_sync_paths.size());
        StatusBar1->repaint();
    }

    // The loop walks a copy, so any change the steps make to ar_sync_paths does not disturb it.
    const std::vector<dados_dayarrd> passos = ar_sync_paths;
    for (const dados_dayarrd& passo : passos) {
        // A failed upload day holds nothing back; after a failed refresh day
        // the refresh days left stay pending for the next run.
        if (!passo_a_executar(passo)) continue;
        // Counts only the steps that actually run, so the bar can stop short of 100% when some are
        // skipped.
        ++pos_progresso;
        StatusBar1->repaint();
        // Each successful step is marked done and committed on its own, so a later failure keeps
        // it from running again.
        if (executa_passo(passo)) {
            dm->conectaire();
            dm->MySQL2.Close();
            dm->MySQL2.SQL("UPDATE SYNC_PATH SET OP_EFETIVADO = 1 WHERE ID_SYNC_PATH = :IDSP;");
            dm->MySQL2.bind_int("IDSP", passo.id_sync_path);
            dm->MySQL2.ExecSQL();
            dm->MySQL2.Commit();
            dm->MySQL2.Close();
            dm->desconectaire();
        }
        // Short pause between steps, during which the status bar has just been repainted.
        QThread::msleep(100);
    }

    finaliza_sync();

    // Whatever happened, panel 5 is hidden again and panel 4 is shown at 180 px.
    StatusBar1->define_largura(5, 0);
    StatusBar1->define_largura(4, 180);
    QString pn7;
    if (erro_sync) {
        StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
        pn7 = QStringLiteral("FALHA AO ATUALIZAR");
    } else {
        StatusBar1->define_texto(4, QString::fromUtf8("Atualização concluída"));
        pn7 = QStringLiteral("Dados atualizados em ") + dt_inicio_sync.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        // Only after success: Timer1_sb_pn4_rst puts back the default panel 4 text 1.5 s later.
        Timer1_sb_pn4_rst.stop();
        Timer1_sb_pn4_rst.start();
    }
    StatusBar1->define_texto(7, pn7);
    StatusBar1->define_largura(7, StatusBar1->largura_texto(pn7) + 18);
    StatusBar1->repaint();
    // Returns true only when the run reported no error.
    return !erro_sync;
}

void TfMMenu::StatusBar1DblClick(const QPoint& posicao) {
    // Maps the x position of the click to a panel index.
    const int painel = StatusBar1->painel_em(posicao.x());
    if (painel == 0) {
        mnu_hlp_aboClick();
    } else if (painel == 3) {
        // Opens the configuration at position 1, the user node, and only while signed in.
        if (estado_app == 2) mnu_tools_configClick(1);
    } else if (painel == 4) {
        if (estado_app != 1 && estado_app != 2) return;
        if (ctrl_pressionado) {
            const bool sim = mensagens::pergunta_sim_nao(
                this,
                QString::fromUtf8("Esta ação irá executar o sincronismo das informações web de forma COMPLETA.\r"
                                  "Este processo poderá ser demorado.\r\rConfirma?"),
                QString::fromUtf8("PROCESSAR ATUALIZAÇÃO COMPLETA"));
            // Cleared after the question, since the Ctrl release may have gone to the question
            // box.
            ctrl_pressionado = false;
            if (!sim) return;
            // Never reset the steps under a run in progress.
            if (sync_em_curso) return;
            bool preparou = false;
            mensagens::protegido(this, [&preparou] {
                prepara_sync_completo();
                preparou = true;
            });
            // If preparing the full sync threw, no refresh follows.
            if (!preparou) return;
            QThread::msleep(400);
            repaint();
        }
        // Without Ctrl held, this runs a normal refresh.
        mnu_log_refresharClick();
    } else if (painel == 7) {
        if (estado_app == 1 || estado_app == 2) mnu_log_logatuClick();
    }
}

void TfMMenu::StatusBar1DrawPanel(QPainter& p, int painel, const QRect& r) {
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    if (painel == 6) {
        p.setPen(QColor(255, 0, 0));
        p.drawText(r, flags, p.fontMetrics().elidedText("MODO OFF-LINE", Qt::ElideRight, r.width()));
    } else if (painel == 5) {
        const int w = r.width();
        p.fillRect(r, QColor(128, 128, 128));
        p.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
        const QRect g = r.adjusted(2, 2, -2, -2);
        QLinearGradient grad(g.topLeft(), g.topRight());
        grad.setColorAt(0, QColor(252, 252, 252));
        grad.setColorAt(1, QColor(200, 200, 200));
        p.fillRect(g, grad);
        if (pos_progresso > 0 && max_progresso > 0) {
            // For example, with a 180-px panel and 3 of 12 steps done, x = 45, the green bar ends
            // 42 px from the left, and the text reads 25%.
            const int x = arred(static_cast<double>(w) * pos_progresso / max_progresso);
            // Up to left + x - 2, that column itself left out.
            p.fillRect(QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + x - 3, r.bottom() - 2)),
                       QColor(13, 166, 36));
        }
        // The percentage is truncated, so 2 of 3 steps shows 66%, and no steps show 0%.
        const int pct = max_progresso > 0 ? static_cast<int>(pos_progresso * 100.0 / max_progresso) : 0;
        p.setPen(Qt::black);
        p.drawText(r, flags, QStringLiteral("Atualizando... %1%").arg(pct));
    }
}

// ---------------------------------------------------------------- timers

void TfMMenu::Timer1Timer() {
    lbl_msg->clear();
    lbl_msg->setVisible(false);
    Timer1.stop();
    cursor_normal();
    // Sets back the normal 4-second interval after entra_modo_offline raised it to 8000.
    Timer1.setInterval(4000);
}

void TfMMenu::Timer1_sb_pn4_rstTimer() {
    StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
    StatusBar1->update();
    Timer1_sb_pn4_rst.stop();
}

void TfMMenu::tmr_focaireTimer() {
    tmr_focaire.stop();
    // Checks estado_app again, since a sign-in during the delay makes the email field pointless.
    if (estado_app == 1) ed_DS_EMAIL->setFocus();
}

void TfMMenu::tmr_refreshaireTimer() {
    tmr_refreshaire.stop();
    // Runs the refresh first and shows the sign-in screen only after it ends. This is the delayed
    // path started by syncOnStart.
    mnu_log_refresharClick();
    {
        DesenhoSuspenso desenho(this);
        mostra_tela_signin();
        resiza_pnLogin();
    }
    repaint();
}
