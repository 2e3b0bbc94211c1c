#include "shell/u_fmmenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "sales/u_fpedven.h"
#include "sales/u_fselclifor.h"
#include "shell/u_atalhos.h"
#include "shell/u_dm.h"
#include "shell/u_fabout.h"
#include "shell/u_fconfig.h"
#include "shell/u_frecuperarsenha.h"
#include "shell/u_fshowlog.h"
#include "shell/u_fupdatev.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "shell/u_ajuda.h"
#include "shell/u_senha.h"
#include "shell/u_web.h"
#include "sync/u_procomum.h"
#include "sync/u_refresha_dia.h"

TfMMenu* fMMenu = nullptr;
std::vector<dados_arrpend> ar_blocos_ent;
std::vector<dados_arrpend> ar_blocos_ret;
int blocos_por_linha_ent = 0;
int blocos_por_linha_ret = 0;
bool ctrl_pressionado = false;


namespace {

const char* const MSG_REFRESH_PADRAO = "F5 - Atualizar dados";

// Rounding of the layout formulas: to the nearest integer, ties to even.
int arred(double v) { return static_cast<int>(std::nearbyint(v)); }

// Restores the window's drawing and repaints it however a rebuild ends.
class DesenhoSuspenso {
public:
    explicit DesenhoSuspenso(QWidget* w) : w_(w), antes_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~DesenhoSuspenso() {
        w_->setUpdatesEnabled(antes_);
        w_->update();
    }
    DesenhoSuspenso(const DesenhoSuspenso&) = delete;
    DesenhoSuspenso& operator=(const DesenhoSuspenso&) = delete;

private:
    QWidget* w_;
    bool antes_;
};

// Closes the connection when an operation ends, also on an error.
class FimConexao {
public:
    FimConexao() = default;
    ~FimConexao() {
        try { if (dm) dm->desconectaire(); } catch (...) {}
    }
    FimConexao(const FimConexao&) = delete;
    FimConexao& operator=(const FimConexao&) = delete;
};

void cursor_normal() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// USUARIO.DS_EMAIL holds at most 150 characters of the database's character
// set (WIN1252). A longer text, or one with a character outside that set, is
// no stored e-mail; bound as a parameter it would only make the database
// refuse the statement.
bool cabe_em_ds_email(const QString& s) {
    constexpr qsizetype TAM_DS_EMAIL = 150;
    if (s.size() > TAM_DS_EMAIL) return false;
    static const QString alem_latin1 = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) continue;
        if (!alem_latin1.contains(c)) return false;
    }
    return true;
}

int texto_para_int(const QString& t, const char* o_que) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2)")
                                          .arg(t, QString::fromLatin1(o_que)).toStdString());
    return v;
}

QPixmap imagem(const QString& caminho) { return imagem_recurso(caminho); }

// Draws the grid's icons over the default drawing and gives each row its
// font colour, also on the highlighted row.
class DelegadoSg1 : public QStyledItemDelegate {
public:
    DelegadoSg1(TfMMenu* janela, QObject* parent) : QStyledItemDelegate(parent), janela_(janela) {}

protected:
    void initStyleOption(QStyleOptionViewItem* op, const QModelIndex& idx) const override {
        QStyledItemDelegate::initStyleOption(op, idx);
        const QColor c = janela_->sg1PrepareCanvas(idx.row());
        op->palette.setColor(QPalette::Text, c);
        op->palette.setColor(QPalette::HighlightedText, c);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& idx) const override {
        QStyledItemDelegate::paint(p, op, idx);
        janela_->sg1DrawCell(*p, op.rect, idx.row(), idx.column());
    }

private:
    TfMMenu* janela_;
};

}  // namespace

TImagem::TImagem(QWidget* parent, const QPixmap& imagem) : QWidget(parent), imagem_(imagem) {}

void TImagem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, imagem_);
}

QPoint posicao_centrada_tela(const QSize& tela, const QSize& janela) {
    return QPoint(arred(tela.width() / 2.0) - arred(janela.width() / 2.0),
                  arred(tela.height() / 2.0) - arred(janela.height() / 2.0));
}

// ---------------------------------------------------------------- statements

namespace {
// The order number is padded to five digits but never cut: numbers of six
// digits and more are shown whole.
QString sql_quadro_com(const QString& onde) {
    return QStringLiteral(
               "SELECT T1.*, "
               "IIF(CHAR_LENGTH(CAST(T1.ID_PEDVEN_L AS VARCHAR(11))) < 5, LPAD(CAST(T1.ID_PEDVEN_L AS VARCHAR(11)), 5, '0'), CAST(T1.ID_PEDVEN_L AS VARCHAR(11))) || ' ' || "
               "LPAD(CAST(EXTRACT(HOUR FROM T1.DTHR_PEDVEN) AS VARCHAR(2)), 2, '0') || ':' || "
               "LPAD(CAST(EXTRACT(MINUTE FROM T1.DTHR_PEDVEN) AS VARCHAR(2)), 2, '0') || "
               "LPAD(REPLACE(CAST(CAST(T1.VLTOTALFINAL AS DECIMAL(9,2)) AS VARCHAR(30)),'.',','),10,' ') || "
               "ASCII_CHAR(13) || ASCII_CHAR(10) || "
               "IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS CODVENNMCLIFOR "
               "FROM ( SELECT PV.ID_PEDVEN_L, PV.DTHR_PEDVEN, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, CF.ID_CLIFOR, "
               "COALESCE(SUM(PP.VL_TOTAL_FINAL),0) AS VLTOTALFINAL "
               "FROM PEDVEN PV JOIN CLIFOR CF ON CF.ID_CLIFOR = PV.ID_CLIFOR "
               "LEFT JOIN PEDVEN_PRODSERV PP ON PV.ID_PEDVEN_L = PP.ID_PEDVEN_L "
               "WHERE %1 GROUP BY 1,2,3,4 ) AS T1 ORDER BY 2 ASC, 1 ASC")
        .arg(onde);
}
}  // namespace

QString sql_quadro(int tp_frete) {
    return sql_quadro_com(QStringLiteral("((PV.TP_FRETE = %1) AND (PV.OP_STATUS_ATEND IN (0,1)))").arg(tp_frete == 1 ? 1 : 0));
}

QString sql_quadro_pedido() { return sql_quadro_com(QStringLiteral("(PV.ID_PEDVEN_L = :IDPVL)")); }

QString sql_grid() {
    // Rows with the same time keep a fixed order, so paging never shows a
    // sale twice or skips one. Only the page's ten orders are joined to
    // their customer and summed: doing it for every finished order before
    // the page is cut made each page cost the whole table.
    // The shown time has an index the engine walks newest first: the first
    // SKIPAR + REGS orders on it give the oldest time the page can reach,
    // and only the orders from that time on (ties included) are sorted and
    // cut. The count groups the finished orders by customer and checks each
    // customer once, instead of joining every order to its customer.
    return QStringLiteral(
        "SELECT T1.*, IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS NMABREV, "
        "CASE OP_CHANGED_L WHEN 1 THEN 135 WHEN 0 THEN 136 END AS ICOATCHANG "
        "FROM ( SELECT P1.*, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, "
        "(SELECT COALESCE(SUM(PP.VL_TOTAL_FINAL),0) FROM PEDVEN_PRODSERV PP WHERE PP.ID_PEDVEN_L = P1.ID_PEDVEN_L) AS VLTOTALFINAL "
        "FROM ( SELECT FIRST :REGS SKIP :SKIPAR PV.ID_PEDVEN_L, COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) AS DTHRSHOW, "
        "PV.OP_STATUS, PV.TP_FRETE, PV.ID_CLIFOR, PV.OP_STATUS_ATEND, PV.OP_CHANGED_L, QT.QTREGS "
        "FROM PEDVEN PV CROSS JOIN ( SELECT COALESCE(SUM(G.N), 0) AS QTREGS FROM ( SELECT PC.ID_CLIFOR, COUNT(1) AS N "
        "FROM PEDVEN PC WHERE ((PC.OP_STATUS_ATEND=3) OR (PC.OP_STATUS=0)) GROUP BY PC.ID_CLIFOR) AS G "
        "JOIN CLIFOR CFC ON CFC.ID_CLIFOR = G.ID_CLIFOR) AS QT "
        "WHERE ((PV.OP_STATUS_ATEND=3) OR (PV.OP_STATUS=0)) "
        "AND EXISTS (SELECT 1 FROM CLIFOR CFX WHERE CFX.ID_CLIFOR = PV.ID_CLIFOR) "
        "AND ((COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) >= ( SELECT MIN(L.DTHRSHOW) FROM ( "
        "SELECT FIRST (CAST(:REGS AS INTEGER) + CAST(:SKIPAR AS INTEGER)) COALESCE(PL.DT_FINALIZACAO, PL.DTHR_PEDVEN) AS DTHRSHOW "
        "FROM PEDVEN PL WHERE ((PL.OP_STATUS_ATEND=3) OR (PL.OP_STATUS=0)) "
        "AND EXISTS (SELECT 1 FROM CLIFOR CFL WHERE CFL.ID_CLIFOR = PL.ID_CLIFOR) "
        "ORDER BY COALESCE(PL.DT_FINALIZACAO, PL.DTHR_PEDVEN) DESC) AS L)) "
        // Orders without any time sort after every other one.
        "OR (COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) IS NULL)) "
        "ORDER BY 2 DESC, 1 DESC) AS P1 "
        "JOIN CLIFOR CF ON P1.ID_CLIFOR = CF.ID_CLIFOR) AS T1 ORDER BY T1.DTHRSHOW DESC, T1.ID_PEDVEN_L DESC");
}

// ---------------------------------------------------------------- status bar

TBarraStatus::TBarraStatus(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusBar1");
    // Layout widths; 5 and 6 are painted by the window.
    paineis_ = {
        {QString(), 115, true, false}, {QString(), 115, true, false}, {QString(), 115, true, false},
        {QString(), 115, true, false}, {QString(), 115, true, false}, {QString(), 200, true, true},
        {QString(), 55, false, true},  {QString(), 200, true, false}, {QString(), 50, false, false},
    };
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::gray);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TBarraStatus::define_texto(int i, const QString& t) {
    paineis_.at(i).texto = t;
    update();
}

void TBarraStatus::define_largura(int i, int largura) {
    paineis_.at(i).largura = largura < 0 ? 0 : largura;
    update();
}

int TBarraStatus::largura_texto(const QString& t) const { return fontMetrics().horizontalAdvance(t); }

QRect TBarraStatus::retangulo(int i) const {
    int x = 0;
    for (int k = 0; k < i; ++k) x += paineis_[k].largura;
    return QRect(x, 0, paineis_.at(i).largura, height());
}

int TBarraStatus::painel_em(int x) const {
    const int n = quantidade();
    if (n <= 1) return 0;
    int soma = 0;
    int achado = -1;
    for (int i = 0; i < n - 1; ++i) {
        soma += paineis_[i].largura;
        if (paineis_[i].largura > 0 && x <= soma) return i;
        if (paineis_[i].largura > 0) achado = i;
    }
    return achado < 0 ? 0 : achado;
}

QSize TBarraStatus::sizeHint() const { return QSize(600, fontMetrics().height() + 8); }

void TBarraStatus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = 0;
    for (int i = 0; i < quantidade(); ++i) {
        const auto& pn = paineis_[i];
        if (pn.largura <= 0) continue;
        const QRect r(x, 0, pn.largura, height());
        x += pn.largura;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.right(), r.top() + 2, r.right(), r.bottom() - 2);
        if (pn.do_dono) {
            if (ao_desenhar) {
                p.save();
                ao_desenhar(p, i, r.adjusted(1, 1, -2, -1));
                p.restore();
            }
            continue;
        }
        p.setPen(palette().color(QPalette::WindowText));
        const QRect rt = r.adjusted(4, 0, -4, 0);
        p.drawText(rt, Qt::AlignVCenter | (pn.centrado ? Qt::AlignHCenter : Qt::AlignLeft),
                   fontMetrics().elidedText(pn.texto, Qt::ElideRight, rt.width()));
    }
}

void TBarraStatus::mouseDoubleClickEvent(QMouseEvent* e) {
    emit duplo_clique(e->position().toPoint());
    QWidget::mouseDoubleClickEvent(e);
}

// ---------------------------------------------------------------- the window

TfMMenu::TfMMenu(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fMMenu");
    setWindowIcon(icone_geral_16(128));

    for (auto [t, nome, ms] : {std::tuple{&Timer1, "Timer1", 4000}, std::tuple{&tmr_refreshaire, "tmr_refreshaire", 400},
                               std::tuple{&tmr_focaire, "tmr_focaire", 600},
                               std::tuple{&Timer1_sb_pn4_rst, "Timer1_sb_pn4_rst", 1500},
                               std::tuple{&tmr_refresha_quadros, "tmr_refresha_quadros", 200}}) {
        t->setParent(this);
        t->setObjectName(nome);
        t->setSingleShot(true);
        t->setInterval(ms);
    }
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&tmr_refreshaire, &QTimer::timeout, this, [this] { tmr_refreshaireTimer(); });
    connect(&tmr_focaire, &QTimer::timeout, this, [this] { tmr_focaireTimer(); });
    connect(&Timer1_sb_pn4_rst, &QTimer::timeout, this, [this] { Timer1_sb_pn4_rstTimer(); });
    connect(&tmr_refresha_quadros, &QTimer::timeout, this, [this] { tmr_refresha_quadrosTimer(); });

    auto* central = new QWidget(this);
    central->setObjectName("pn_central");
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    setCentralWidget(central);

    monta_menus();
    monta_topo();
    v->addWidget(pn_tb_top);

    pn_area = new QWidget(central);
    pn_area->setObjectName("pn_area");
    pn_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pn_area->installEventFilter(this);
    v->addWidget(pn_area, 1);
    monta_signin();
    monta_quadros();

    monta_rodape();
    v->addWidget(pn_Bottom);
    StatusBar1 = new TBarraStatus(central);
    StatusBar1->ao_desenhar = [this](QPainter& p, int i, const QRect& r) { StatusBar1DrawPanel(p, i, r); };
    connect(StatusBar1, &TBarraStatus::duplo_clique, this, [this](QPoint pt) { StatusBar1DblClick(pt); });
    v->addWidget(StatusBar1);

    FormCreate();
    // A settings file that cannot be written is told on the message line,
    // also when it happened before the window existed.
    define_aviso_falha_ini([this](const QString& texto) { mostra_msg(texto); });
}

TfMMenu::~TfMMenu() {
    define_aviso_falha_ini(nullptr);
    grava_coordenadas();
    if (fMMenu == this) fMMenu = nullptr;
}

void TfMMenu::liga_botao_menu(QAction* a, const std::function<void()>& f) {
    connect(a, &QAction::triggered, this, [f] { f(); });
}

void TfMMenu::monta_menus() {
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

    auto item = [this](QMenu* m, const char* nome, const QString& texto, int img, const QKeySequence& atalho = {}) {
        QAction* a = m->addAction(icone_geral_16(img), texto);
        a->setObjectName(nome);
        if (!atalho.isEmpty()) a->setShortcut(atalho);
        return a;
    };

    // Signed out.
    QMenu* arq = mnu_start->addMenu("&Arquivo");
    arq->setObjectName("mnu_stt_arquivo");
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
    tb2->setEnabled(false);
    hr->addWidget(tb2);
    h->addWidget(pn_tb_top_right);
}

void TfMMenu::monta_signin() {
    pn_Signin = new QFrame(pn_area);
    pn_Signin->setObjectName("pn_Signin");
    pn_Signin->setFrameShape(QFrame::StyledPanel);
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

    ed_DS_EMAIL->installEventFilter(this);
    ed_DS_SENHA->installEventFilter(this);
    // Only edits of the clerk count; the completion's own writes do not.
    connect(ed_DS_EMAIL, &QLineEdit::textEdited, this, [this] { email_mudou_ = true; });
}

void TfMMenu::monta_quadros() {
    pnTIFull = new QFrame(pn_area);
    pnTIFull->setObjectName("pnTIFull");
    pnTIFull->setFrameShape(QFrame::NoFrame);
    pnTIFull->hide();
    auto* h = new QHBoxLayout(pnTIFull);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(4);

    pnTILeft = new QWidget(pnTIFull);
    pnTILeft->setObjectName("pnTILeft");
    pnTILeft->installEventFilter(this);
    h->addWidget(pnTILeft, 1);

    auto caixa = [this](const char* nome, const char* titulo, const char* nome_sb) {
        auto* gb = new QGroupBox(QString::fromUtf8(titulo), pnTILeft);
        gb->setObjectName(nome);
        gb->setFlat(true);
        auto* l = new QVBoxLayout(gb);
        l->setContentsMargins(2, 2, 2, 2);
        auto* sb = new QScrollArea(gb);
        sb->setObjectName(nome_sb);
        sb->setFrameShape(QFrame::NoFrame);
        sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sb->setWidgetResizable(false);
        auto* conteudo = new QWidget();
        conteudo->setObjectName(QString::fromLatin1(nome_sb) + "_conteudo");
        // The tiles' labels line their texts up in columns.
        QFont fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fonte.setPixelSize(9);
        fonte.setStretch(92);
        conteudo->setFont(fonte);
        sb->setWidget(conteudo);
        sb->installEventFilter(this);
        l->addWidget(sb);
        return std::pair{gb, sb};
    };
    std::tie(gb_venpen_ent, sb1) = caixa("gb_venpen_ent", " Entregas pendentes ", "sb1");
    std::tie(gb_venpen_ret, sb2) = caixa("gb_venpen_ret", " Retiradas pendentes ", "sb2");

    pnTIRight = new QWidget(pnTIFull);
    pnTIRight->setObjectName("pnTIRight");
    auto* vr = new QVBoxLayout(pnTIRight);
    vr->setContentsMargins(0, 0, 0, 0);
    gb_lastvends = new QGroupBox(QString::fromUtf8(" Últimas vendas "), pnTIRight);
    gb_lastvends->setObjectName("gb_lastvends");
    vr->addWidget(gb_lastvends);
    vr->addStretch(1);
    auto* vg = new QVBoxLayout(gb_lastvends);
    vg->setContentsMargins(4, 4, 4, 4);

    sg1 = new QTableWidget(0, 4, gb_lastvends);
    sg1->setObjectName("sg1");
    sg1->horizontalHeader()->hide();
    sg1->verticalHeader()->hide();
    sg1->setShowGrid(false);
    sg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg1->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg1->setSelectionMode(QAbstractItemView::SingleSelection);
    sg1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sg1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sg1->setAlternatingRowColors(true);
    sg1->setWordWrap(false);
    {
        QPalette pal = sg1->palette();
        pal.setColor(QPalette::AlternateBase, cor_borda_inativa());
        pal.setColor(QPalette::Highlight, QColor(0xC8, 0xDD, 0xF5));
        sg1->setPalette(pal);
        // Narrow type, so the fixed column widths hold their texts.
        QFont f = sg1->font();
        f.setPixelSize(10);
        f.setStretch(QFont::SemiCondensed);
        sg1->setFont(f);
    }
    const int larguras[4] = {77, 69, 120, 63};
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        sg1->setColumnWidth(c, larguras[c]);
        total += larguras[c];
    }
    sg1->verticalHeader()->setDefaultSectionSize(22);
    sg1->setFixedSize(total + 2 * sg1->frameWidth(), 10 * 22 + 2 * sg1->frameWidth());
    sg1->setItemDelegate(new DelegadoSg1(this, sg1));
    sg1->installEventFilter(this);
    connect(sg1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { sg1DblClick(); });
    vg->addWidget(sg1);

    auto* hb = new QHBoxLayout();
    auto* tb3 = new QToolBar(gb_lastvends);
    tb3->setObjectName("ToolBar3");
    tb3->setIconSize(QSize(16, 16));
    auto botao = [this, tb3](const char* nome, int tag, const char* dica) {
        auto* b = new QToolButton(tb3);
        b->setObjectName(nome);
        b->setProperty("Tag", tag);
        b->setIcon(QIcon(imagem(QStringLiteral(":/icones/resultset/%1.png").arg(tag))));
        b->setToolTip(QString::fromUtf8(dica));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, b] { btn_first_1Click(b); });
        tb3->addWidget(b);
        return b;
    };
    btn_first_1 = botao("btn_first_1", 0, "Volta para a primeira página (Ctrl+Shift+Esquerda)");
    btn_previous_1 = botao("btn_previous_1", 1, "Volta uma página (Ctrl+Esquerda)");
    pn_paginas_1 = new QLabel(tb3);
    pn_paginas_1->setObjectName("pn_paginas_1");
    pn_paginas_1->setAlignment(Qt::AlignCenter);
    pn_paginas_1->setMinimumWidth(120);
    tb3->addWidget(pn_paginas_1);
    btn_next_1 = botao("btn_next_1", 2, "Avança uma página  (Ctrl+Direita)");
    btn_last_1 = botao("btn_last_1", 3, "Avança para a última página (Ctrl+Shift+Direita)");
    hb->addWidget(tb3);
    hb->addStretch(1);
    lbl_count1 = new QLabel("0", gb_lastvends);
    lbl_count1->setObjectName("lbl_count1");
    hb->addWidget(lbl_count1);
    Label12 = new QLabel("&e", gb_lastvends);
    Label12->setObjectName("Label12");
    Label12->setBuddy(sg1);
    hb->addWidget(Label12);
    vg->addLayout(hb);
    pnTIRight->setFixedWidth(sg1->width() + 16);
    h->addWidget(pnTIRight);
}

void TfMMenu::monta_rodape() {
    pn_Bottom = new QWidget(this);
    pn_Bottom->setObjectName("pn_Bottom");
    auto* h = new QHBoxLayout(pn_Bottom);
    h->setContentsMargins(6, 2, 4, 2);
    lbl_msg = new QLabel(pn_Bottom);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setMinimumHeight(22);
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
        QPalette pal = Label12->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Button));
        Label12->setPalette(pal);
    }
    // 2: an empty or unreadable value takes the built-in default.
    const QSize tela = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size()
                                                       : QSize(1280, 800);
    auto geo = [](const char* chave, int padrao) {
        bool ok = false;
        const int v = le_ini("Preferences", chave, "").trimmed().toInt(&ok);
        return ok ? v : padrao;
    };
    const int topo = geo("MainForm_Top", 5);
    const int esq = geo("MainForm_Left", 2);
    const int larg = geo("MainForm_Width", tela.width() - 18);
    const int alt = geo("MainForm_Height", tela.height() - 80);
    // 3
    const bool verNVini = le_ini_int("Preferences", "verNVini", 0) != 0;
    // 4
    setMinimumSize(971, 550);
    move(esq, topo);
    resize(std::max(larg, 971), std::max(alt, 550));
    // 5
    const versao_programa v = versao_instalada();
    grava_ini("Sobre", "vAtual", chave_versao(v));
    // 6
    const QString txt_versao = QString::fromUtf8("Versão ") + texto_versao(v);
    StatusBar1->define_texto(0, txt_versao);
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
    id_usuario_logado = 0;
    // 10
    if (verNVini) verifica_versao_inicio();
    // 11
    mensagens::protegido(this, [this] { refresha_tela_inicial(); });
    StatusBar1->update();
    id_usuario_logado = 0;
    ctrl_pressionado = false;
}

void TfMMenu::verifica_versao_inicio() {
    if (!verifica_conexao_web()) return;
    QString erro;
    bool difere = false;
    mensagens::protegido(this, [&] {
        json_web pedido;
        pedido["ID_LIC"] = texto_para_int(dm->veire_parametro("pID_UNIDADE", "9999"), "pID_UNIDADE");
        pedido["ID_UNIDADE_ESTACAO"] = texto_para_int(le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "0"), "ID_UNIDADE_ESTACAO");
        pedido["ID_UNIDADE_DATABASE"] = texto_para_int(dm->veire_parametro("pID_UNIDADE_DATABASE", "9999"), "pID_UNIDADE_DATABASE");
        pedido["OP_FIRST_SYNC"] = texto_para_int(le_ini("Controls", "FirstSync", "1"), "FirstSync");
        const resposta_web r = envia_script(SCRIPT_VERSAO, pedido);
        if (r.falha == falha_web::vazia) {
            erro = QString::fromUtf8("Erro ao carregar informações");
            return;
        }
        try {
            if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro) throw std::runtime_error(r.erro_leitura);
            const QString ds_erro = QString::fromStdString(r.campo("DS_ERRO").get<std::string>());
            if (r.id_erro != 0) {
                erro = ds_erro;
                return;
            }
            const QString atual = QString::fromStdString(r.campo("VERSAO_ATUAL").get<std::string>());
            difere = atual != chave_versao(versao_instalada());
            grava_ini("Controls", "FirstSync", "0");
        } catch (const std::exception&) {
            erro = QString::fromUtf8("Erro ao carregar informações (json inválido)");
        }
    });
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
            janela->move(arred(width() / 2.0) - arred(janela->width() / 2.0), y() + 120);
        }
        mensagens::mostra_modal(janela.get());
    });
}

void TfMMenu::mnu_tools_configClick(int pagina) {
    if (id_usuario_logado == 0) {
        mostra_msg(QString::fromUtf8("ERRO: USUÁRIO NÃO LOGADO"));
        return;
    }
    if (pagina > 100) pagina = 0;
    mensagens::protegido(this, [this, pagina] {
        auto janela = std::make_unique<TfConfig>(this);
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
            cfg_aplicou = false;
            cfg_carregado = true;
        }
        mensagens::mostra_modal(janela.get());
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
            fShowLog->load_logs();
        }
        mensagens::mostra_modal(janela.get());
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
            janela->ed_DS_EMAIL->setText(minusculas_ascii(ed_DS_EMAIL->text()).trimmed());
        }
        mensagens::mostra_modal(janela.get());
    });
}

void TfMMenu::entra_modo_offline() {
    modo_offline_ = true;
    StatusBar1->define_largura(4, 0);
    StatusBar1->define_largura(6, 180);
    for (QAction* a : {mnu_stt_refreshar, mnu_log_refreshar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    Timer1.setInterval(8000);
    mostra_msg(QString::fromUtf8("VERSÃO NÃO ATUALIZADA, ACESSANDO EM MODO OFF-LINE (SOMENTE LEITURA BASE LOCAL)."));
}

// ---------------------------------------------------------------- screens

void TfMMenu::mostra_tela_signin() {
    ed_DS_EMAIL->clear();
    email_mudou_ = false;
    ed_DS_SENHA->clear();
    pnTIFull_alinhado_ = false;
    pnTIFull->hide();
    pn_Signin->setEnabled(true);
    pn_Signin->show();
    for (QWidget* w : {pn_tb_left, pn_top_central, pn_tb_top_right}) {
        w->setEnabled(false);
        w->hide();
    }
    StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
    tmr_focaire.stop();
    tmr_focaire.start();
}

void TfMMenu::refresha_tela_inicial() {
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
        pnTIFull_alinhado_ = true;
        pnTIFull->setGeometry(pn_area->rect());
        pnTIFull->show();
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
    const int estacao = le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "").trimmed().toInt(&ok);
    const QString txt_estacao = QStringLiteral("%1").arg(ok ? estacao : 0, 5, 10, QChar('0')) + "-" +
                                le_ini("InfoDispositivo", "NM_ESTACAO", "");
    StatusBar1->define_texto(1, unidade);
    StatusBar1->define_largura(1, StatusBar1->largura_texto(unidade) + 18);
    StatusBar1->define_texto(2, txt_estacao);
    StatusBar1->define_largura(2, StatusBar1->largura_texto(txt_estacao) + 18);
    const QString ultima = dm->veire_parametro("pDT_LAST_UPDT_PROCSE", "");
    const QString t7 = ultima.trimmed().isEmpty() ? QString::fromUtf8("Sem atualizações")
                                                  : QStringLiteral("Dados atualizados em ") + ultima;
    StatusBar1->define_texto(7, t7);
    StatusBar1->define_largura(7, StatusBar1->largura_texto(t7) + 18);
}

void TfMMenu::logaire_usr() {
    QString email;
    {
        FimConexao fim;
        dm->conectaire();
        auto& q = dm->MySQL2;
        q.Close();
        q.SQL("SELECT U.DS_EMAIL FROM USUARIO U WHERE U.ID_USUARIO_UNIDADE = :IDUSR;");
        q.bind_int("IDUSR", id_usuario_logado);
        q.Open();
        if (!q.eof()) email = q.campo_texto("DS_EMAIL");
        q.Close();
    }
    StatusBar1->define_texto(3, email);
    StatusBar1->define_largura(3, StatusBar1->largura_texto(email) + 18);
}

void TfMMenu::ajusta_caixas() {
    const int w = pnTILeft->width();
    const int h = pnTILeft->height();
    const int we = static_cast<int>(std::trunc(w * 0.5));
    gb_venpen_ent->setGeometry(0, 0, we, h);
    gb_venpen_ret->setGeometry(we, 0, w - we, h);
}

void TfMMenu::ajusta_conteudo(QScrollArea* sb) {
    QWidget* c = sb->widget();
    int fundo = 0;
    for (QObject* o : c->children())
        if (auto* w = qobject_cast<QWidget*>(o)) fundo = std::max(fundo, w->geometry().bottom() + 1);
    const int vw = sb->viewport()->width();
    c->resize(vw, std::max(fundo + 3, sb->viewport()->height()));
}

void TfMMenu::resiza_pnLogin() {
    if (!pn_Signin->isHidden()) {
        pn_Signin->move(arred((width() - 20) * 0.5) - arred(pn_Signin->width() * 0.5),
                        arred((height() - 80) * 0.5) - arred(pn_Signin->height() * 0.5));
    } else {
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
            if (o == ed_DS_SENHA) return ed_DS_SENHAKeyPress(k);
            if (ed_DS_EMAILKeyPress(k)) return true;
            // What the field holds before the key acts, unless an earlier key
            // still held down already changed it.
            if (!email_mudou_) {
                const QString texto = ed_DS_EMAIL->text();
                const bool cauda = ed_DS_EMAIL->hasSelectedText() &&
                                   ed_DS_EMAIL->selectionEnd() == static_cast<int>(texto.size());
                email_digitado_antes_ = cauda ? ed_DS_EMAIL->selectionStart() : static_cast<int>(texto.size());
            }
            return false;
        }
        if (t == QEvent::KeyRelease && o == ed_DS_EMAIL) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat()) ed_DS_EMAILKeyUp(k->key());
        }
        return false;
    }
    if (o == sg1 && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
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
        if (t == QEvent::MouseButtonPress) return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            auto* w = static_cast<QWidget*>(o);
            if (w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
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
    if (!e->isAutoRepeat()) FormKeyUp(e->key());
    QMainWindow::keyReleaseEvent(e);
}

void TfMMenu::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

void TfMMenu::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}

void TfMMenu::FormActivate() { ctrl_pressionado = false; }

void TfMMenu::FormKeyDown(int tecla) {
    if (tecla == Qt::Key_Control && estado_app > 0) ctrl_pressionado = true;
}

void TfMMenu::FormKeyUp(int tecla) {
    if (tecla == Qt::Key_Control && estado_app > 0) ctrl_pressionado = false;
}

bool TfMMenu::FormCloseQuery() {
    if (estado_app == 2 && le_ini_int("Preferences", "syncOnQuit", 0) != 0) {
        mnu_log_refresharClick();
        QCoreApplication::exit(0);
    }
    return true;
}

void TfMMenu::mnu_log_getOutClick() {
    try { dm->desconectaire(); } catch (...) {}
    if (estado_app == 2 && le_ini_int("Preferences", "syncOnQuit", 0) != 0) {
        mnu_log_refresharClick();
        repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QCoreApplication::exit(0);
}

void TfMMenu::mnu_log_refresharClick() {
    // The engine's state holds one run; a command handled while a run lets
    // the window process its messages must not start a second one.
    if (sync_em_curso) return;
    struct EmCurso {
        EmCurso() { sync_em_curso = true; }
        ~EmCurso() { sync_em_curso = false; }
    } em_curso;

    bool concluiu = false;
    mensagens::protegido(this, [this, &concluiu] {
        mensagens::CursorEspera cursor;
        if (!mm_refreshaWeb()) {
            mostra_msg(QString::fromUtf8("HOUVE FALHA NA ATUALIZAÇÃO"));
        } else if (estado_app == 2) {
            const int r = sg1->currentRow();
            const int id = r >= 0 && r < sg1->rowCount() && r < static_cast<int>(linhas_sg1.size())
                               ? linhas_sg1[static_cast<size_t>(r)].id_pedven
                               : 0;
            load_sg1(id, 0, pagina_atual, false);
        }
        concluiu = true;
    });
    // The update opens once the normal cursor is back, and never after a
    // run that ended in an error box.
    if (concluiu && atualiza_versao) mnu_hlp_atuClick();
}

bool TfMMenu::mm_refreshaWeb() {
    StatusBar1->define_texto(4, QStringLiteral("Atualizando..."));
    StatusBar1->repaint();

    prepara_sync(this);

    if (!erro_sync && !ar_sync_paths.empty()) {
        StatusBar1->define_largura(4, 0);
        StatusBar1->define_largura(5, 180);
        pos_progresso = 0;
        max_progresso = static_cast<int>(ar_sync_paths.size());
        StatusBar1->repaint();
    }

    const std::vector<dados_dayarrd> passos = ar_sync_paths;
    for (const dados_dayarrd& passo : passos) {
        // After the first failure the remaining steps stay pending for the
        // next run.
        if (erro_sync) continue;
        ++pos_progresso;
        StatusBar1->repaint();
        const bool ok = passo.op_sentido == 1
                            ? refresha_dia_w2l(info_unidade.id_unidade, info_unidade.cd_key_unidade, passo.dt_movimento,
                                               passo.hr_from, passo.hr_to, passo.nr_passada)
                            : refresha_dia_l2w(info_unidade.id_unidade, info_unidade.cd_key_unidade, passo.dt_movimento,
                                               passo.hr_from, passo.hr_to, passo.nr_passada);
        if (ok) {
            dm->conectaire();
            dm->MySQL2.Close();
            dm->MySQL2.SQL("UPDATE SYNC_PATH SET OP_EFETIVADO = 1 WHERE ID_SYNC_PATH = :IDSP;");
            dm->MySQL2.bind_int("IDSP", passo.id_sync_path);
            dm->MySQL2.ExecSQL();
            dm->MySQL2.Commit();
            dm->MySQL2.Close();
            dm->desconectaire();
        }
        QThread::msleep(100);
    }

    finaliza_sync();

    StatusBar1->define_largura(5, 0);
    StatusBar1->define_largura(4, 180);
    QString pn7;
    if (erro_sync) {
        StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
        pn7 = QStringLiteral("FALHA AO ATUALIZAR");
    } else {
        StatusBar1->define_texto(4, QString::fromUtf8("Atualização concluída"));
        pn7 = QStringLiteral("Dados atualizados em ") + dt_inicio_sync.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        Timer1_sb_pn4_rst.stop();
        Timer1_sb_pn4_rst.start();
    }
    StatusBar1->define_texto(7, pn7);
    StatusBar1->define_largura(7, StatusBar1->largura_texto(pn7) + 18);
    StatusBar1->repaint();
    return !erro_sync;
}

void TfMMenu::StatusBar1DblClick(const QPoint& posicao) {
    const int painel = StatusBar1->painel_em(posicao.x());
    if (painel == 0) {
        mnu_hlp_aboClick();
    } else if (painel == 3) {
        if (estado_app == 2) mnu_tools_configClick(1);
    } else if (painel == 4) {
        if (estado_app != 1 && estado_app != 2) return;
        if (ctrl_pressionado) {
            const bool sim = mensagens::pergunta_sim_nao(
                this,
                QString::fromUtf8("Esta ação irá executar o sincronismo das informações web de forma COMPLETA.\r"
                                  "Este processo poderá ser demorado.\r\rConfirma?"),
                QString::fromUtf8("PROCESSAR ATUALIZAÇÃO COMPLETA"));
            ctrl_pressionado = false;
            if (!sim) return;
            // Never reset the steps under a run in progress.
            if (sync_em_curso) return;
            bool preparou = false;
            mensagens::protegido(this, [&preparou] {
                prepara_sync_completo();
                preparou = true;
            });
            if (!preparou) return;
            QThread::msleep(400);
            repaint();
        }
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
            const int x = arred(static_cast<double>(w) * pos_progresso / max_progresso);
            // Up to left + x - 2, that column itself left out.
            p.fillRect(QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + x - 3, r.bottom() - 2)),
                       QColor(13, 166, 36));
        }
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
    Timer1.setInterval(4000);
}

void TfMMenu::Timer1_sb_pn4_rstTimer() {
    StatusBar1->define_texto(4, MSG_REFRESH_PADRAO);
    StatusBar1->update();
    Timer1_sb_pn4_rst.stop();
}

void TfMMenu::tmr_focaireTimer() {
    tmr_focaire.stop();
    if (estado_app == 1) ed_DS_EMAIL->setFocus();
}

void TfMMenu::tmr_refreshaireTimer() {
    tmr_refreshaire.stop();
    mnu_log_refresharClick();
    {
        DesenhoSuspenso desenho(this);
        mostra_tela_signin();
        resiza_pnLogin();
    }
    repaint();
}

// ---------------------------------------------------------------- sign-in

namespace {
// The sign-in fields' key-press handlers see only keys that type a
// character: a bare Shift, an arrow or a function key leaves the message.
bool tecla_de_caractere(const QKeyEvent* e) {
    const int k = e->key();
    return !e->text().isEmpty() || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape;
}
}  // namespace

bool TfMMenu::ed_DS_EMAILKeyPress(QKeyEvent* e) {
    if (!tecla_de_caractere(e)) return false;
    lbl_msg->clear();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btn_Acessar->click();
        return true;
    }
    return e->key() == Qt::Key_Escape;
}

bool TfMMenu::ed_DS_SENHAKeyPress(QKeyEvent* e) {
    if (!tecla_de_caractere(e)) return false;
    lbl_msg->clear();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btn_AcessarClick();
        return true;
    }
    return e->key() == Qt::Key_Escape;
}

void TfMMenu::btn_AcessarClick() {
    const QString email = ed_DS_EMAIL->text();
    const QString senha = ed_DS_SENHA->text();
    mensagens::protegido(this, [&] { logaire_usuario(email, senha); });
}

void TfMMenu::grava_hash_usuario(int id_usuario, const QString& senha) {
    auto& q = dm->MySQL3;
    q.Close();
    q.SQL("UPDATE USUARIO SET DS_SENHA = :DSPASSNEW WHERE ID_USUARIO_UNIDADE = :IDUU;");
    q.bind_texto("DSPASSNEW", gera_hash_senha(senha));
    q.bind_int("IDUU", id_usuario);
    q.ExecSQL();
    q.Commit();
    q.Close();
}

void TfMMenu::logaire_usuario(const QString& email, const QString& senha) {
    mensagens::CursorEspera cursor;
    id_usuario_logado = 0;
    if (email.trimmed().isEmpty() || senha.trimmed().isEmpty()) {
        mostra_msg("INFORME EMAIL E SENHA");
        return;
    }

    QString msg;
    int id = 0;
    if (!cabe_em_ds_email(email.trimmed())) {
        mostra_msg(QString::fromUtf8("EMAIL NÃO CADASTRADO"));
        return;
    }
    {
        FimConexao fim;
        dm->conectaire();
        auto& q = dm->MySQL1;
        q.Close();
        q.SQL("SELECT U.ID_USUARIO_UNIDADE, U.DS_EMAIL, U.DS_SENHA, U.NM_USUARIO, U.OP_STATUS FROM USUARIO U "
              "WHERE (U.DS_EMAIL = :MAILINFO);");
        q.bind_texto("MAILINFO", email.trimmed());
        q.Open();
        if (q.eof()) {
            msg = QString::fromUtf8("EMAIL NÃO CADASTRADO");
        } else if (q.campo_int("OP_STATUS") == 0) {
            msg = QString::fromUtf8("USUÁRIO INATIVO");
        } else {
            const int id_usuario = q.campo_int("ID_USUARIO_UNIDADE");
            const QString armazenado = q.campo_texto("DS_SENHA");
            if (eh_hash_senha(armazenado)) {
                if (confere_senha(senha, armazenado)) id = id_usuario;
            } else if (!armazenado.isEmpty() && armazenado == senha) {
                // A password left in clear by an older database is accepted
                // once and replaced by its hash.
                grava_hash_usuario(id_usuario, senha);
                id = id_usuario;
            }
            if (id == 0) {
                // Ask the web service for the user's current password.
                auto& q2 = dm->MySQL2;
                q2.Close();
                // Only the unit's id and key are read. The station's PARAMETRO
                // rows come empty with the database and nothing uses them;
                // casting an empty one to an integer would refuse every
                // sign-in that needs the web service.
                q2.SQL("SELECT COALESCE((SELECT CAST(P2.DS_PARAMETRO AS INTEGER) FROM PARAMETRO P2 WHERE P2.ID_PARAMETRO = 'pID_UNIDADE'),0) AS pIDUNIDADE, "
                       "COALESCE((SELECT P2.DS_PARAMETRO FROM PARAMETRO P2 WHERE P2.ID_PARAMETRO = 'pCD_KEY_UNIDADE'),'') AS pCDKEYUNIDADE "
                       "FROM RDB$DATABASE;");
                q2.Open();
                identidade_web idw = le_identidade_estacao();
                idw.id_unidade = q2.campo_int("pIDUNIDADE");
                idw.cd_key_unidade = q2.campo_texto("pCDKEYUNIDADE");
                q2.Close();
                json_web pedido = envelope_web(idw);
                pedido["DS_EMAIL"] = minusculas_ascii(email).trimmed().toStdString();
                const resposta_web r = envia_script("getPassUsr.php", pedido);
                if (r.falha == falha_web::vazia) {
                    msg = "ERRO (API WEB)";
                } else {
                    if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
                        throw std::runtime_error(QString::fromUtf8("Resposta inválida do serviço web (%1)")
                                                     .arg(QString::fromStdString(r.erro_leitura))
                                                     .toStdString());
                    // An answer without DS_ERRO is as unreadable as one without ID_ERRO.
                    (void)r.campo("DS_ERRO");
                    if (r.id_erro != 0) {
                        msg = "SENHA INCORRETA";
                    } else {
                        const QString web = QString::fromStdString(r.campo("DS_PASSWORD").get<std::string>());
                        if (web != senha.trimmed()) {
                            msg = "SENHA INCORRETA";
                        } else {
                            grava_hash_usuario(id_usuario, web);
                            id = id_usuario;
                        }
                    }
                }
            }
        }
        if (msg.isEmpty()) id_usuario_logado = id;
        q.Close();
    }

    if (!msg.isEmpty()) {
        mostra_msg(msg);
        return;
    }
    estado_app = 2;
    refresha_tela_inicial();
}

namespace {
// Keys that never put text into a field: their release completes nothing.
bool tecla_modificadora_ou_de_navegacao(int tecla) {
    switch (tecla) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_Menu:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape: case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}
}  // namespace

void TfMMenu::ed_DS_EMAILKeyUp(int tecla) {
    if (tecla_modificadora_ou_de_navegacao(tecla) || !email_mudou_) return;
    email_mudou_ = false;
    const QString digitado = ed_DS_EMAIL->text();
    // Erasing leaves no more than was typed before: completing again would
    // put back what the clerk just removed.
    if (digitado.size() <= email_digitado_antes_) return;
    // Characters put in before the end are a correction, not a prefix.
    if (ed_DS_EMAIL->hasSelectedText() || ed_DS_EMAIL->cursorPosition() != static_cast<int>(digitado.size())) return;
    completa_email(digitado);
}

void TfMMenu::completa_email(const QString& digitado) {
    mensagens::protegido(this, [&] {
        auto& q = dm->MySQL1;
        q.Close();
        if (digitado.isEmpty() || !cabe_em_ds_email(digitado)) return;
        const bool estava_conectado = dm->conectado();
        struct Fim {
            bool conectado;
            ~Fim() {
                dm->MySQL1.Close();
                if (!conectado) try { dm->desconectaire(); } catch (...) {}
            }
        } fim{estava_conectado};
        q.SQL("SELECT DS_EMAIL FROM USUARIO WHERE (DS_EMAIL STARTING WITH :PREFIXO) ORDER BY DS_EMAIL");
        q.bind_texto("PREFIXO", digitado);
        q.Open();
        if (q.eof()) return;
        const QString achado = q.campo_texto("DS_EMAIL");
        if (achado.isEmpty()) return;
        const int n = static_cast<int>(digitado.size());
        ed_DS_EMAIL->setText(digitado + achado.mid(n));
        const int total = static_cast<int>(ed_DS_EMAIL->text().size());
        ed_DS_EMAIL->setSelection(n, total - n);
    });
}

void TfMMenu::mnu_file_logoutClick() {
    mensagens::protegido(this, [this] {
        mensagens::CursorEspera cursor;
        estado_app = 1;
        id_usuario_logado = 0;
        refresha_tela_inicial();
    });
}

// ---------------------------------------------------------------- board

void TfMMenu::refresha_pend_ent() { refresha_pend(0); }
void TfMMenu::refresha_pend_ret() { refresha_pend(1); }

void TfMMenu::libera_blocos(int tp_frete) {
    const QString suf = tp_frete == 0 ? "ent" : "ret";
    auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    QWidget* dono = (tp_frete == 0 ? sb1 : sb2)->widget();
    // The box's children by name, read once: a board holds hundreds of
    // tiles. A tile's pictures and label live inside its panel and go with
    // it; the other names are looked for in case one was left behind.
    QHash<QString, QWidget*> por_nome;
    for (QObject* o : dono->children())
        if (o->isWidgetType()) por_nome.insert(o->objectName(), static_cast<QWidget*>(o));
    for (size_t i = 0; i < arr.size(); ++i) {
        for (const char* pref : {"pn_blk_", "im_blk_", "im_ico_", "lb_cli_"}) {
            const QString nome = QStringLiteral("%1%2_%3").arg(QLatin1String(pref), suf).arg(i);
            if (QWidget* w = por_nome.take(nome)) delete w;
        }
    }
    arr.clear();
}

void TfMMenu::refresha_pend(int tp_frete) {
    QScrollArea* sb = tp_frete == 0 ? sb1 : sb2;
    const QString suf = tp_frete == 0 ? "ent" : "ret";
    auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    int& n = tp_frete == 0 ? blocos_por_linha_ent : blocos_por_linha_ret;
    // A box narrower than one tile still shows one tile per row.
    n = std::max(1, sb->width() / 160);
    libera_blocos(tp_frete);

    static const QPixmap fundo = imagem(":/icones/il_bloco_0.png");
    static const QPixmap ico_ent = imagem(":/icones/il_ico_2.png");
    static const QPixmap ico_ret = imagem(":/icones/il_ico_1.png");
    QWidget* dono = sb->widget();
    {
        FimConexao fim;
        dm->conectaire();
        auto& q = dm->MySQL2;
        q.Close();
        q.SQL(sql_quadro(tp_frete));
        q.Open();
        int k = 0, x = -152, y = -52;
        while (!q.eof()) {
            if (k % n == 0) {
                x = 8;
                y += 55;
            } else {
                x += 155;
            }
            auto* pn = new QFrame(dono);
            pn->setObjectName(QStringLiteral("pn_blk_%1_%2").arg(suf).arg(k));
            pn->setFrameShape(QFrame::NoFrame);
            pn->setGeometry(x, y, 153, 52);
            auto* im = new TImagem(pn, fundo);
            im->setObjectName(QStringLiteral("im_blk_%1_%2").arg(suf).arg(k));
            im->setGeometry(0, 0, 153, 52);
            auto* ico = new TImagem(pn, tp_frete == 0 ? ico_ent : ico_ret);
            ico->setObjectName(QStringLiteral("im_ico_%1_%2").arg(suf).arg(k));
            ico->setGeometry(7, 14, 24, 24);
            auto* lb = new QLabel(pn);
            lb->setObjectName(QStringLiteral("lb_cli_%1_%2").arg(suf).arg(k));
            lb->setText(q.campo_texto("CODVENNMCLIFOR").replace("\r\n", "\n"));
            lb->move(38, 12);
            lb->resize(153 - 38 - 2, 52 - 12 - 2);
            lb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The pictures and the label take the panel's hand cursor and
            // leave their clicks to it; the panel is shown last, with its
            // children in place.
            pn->setCursor(Qt::PointingHandCursor);
            pn->setProperty("quadro", tp_frete);
            pn->installEventFilter(this);
            for (QWidget* w : std::initializer_list<QWidget*>{im, ico, lb, pn}) {
                w->setProperty("Tag", k);
                w->setVisible(true);
            }
            dados_arrpend d;
            d.id_pedven = q.campo_int("ID_PEDVEN_L");
            d.id_clifor = q.campo_int("ID_CLIFOR");
            d.tp_frete = tp_frete;
            arr.push_back(d);
            ++k;
            q.Next();
        }
        q.Close();
    }
    ajusta_conteudo(sb);
}

void TfMMenu::abreVend_Pend_Ent(QObject* sender) { abre_bloco(0, sender); }
void TfMMenu::abreVend_Pend_Ret(QObject* sender) { abre_bloco(1, sender); }

void TfMMenu::abre_bloco(int tp_frete, QObject* sender) {
    mensagens::protegido(this, [&] {
        const auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
        const int i = sender ? sender->property("Tag").toInt() : -1;
        if (i < 0 || i >= static_cast<int>(arr.size())) return;
        const dados_arrpend bloco = arr[static_cast<size_t>(i)];
        const fechamento_pedven r = abre_pedven_quadro(bloco);
        apos_pedven_quadro(tp_frete, i, r);
    });
}

QString TfMMenu::codvennmclifor_pedido(int id_pedven) {
    QString r;
    FimConexao fim;
    dm->conectaire();
    auto& q = dm->MySQL2;
    q.Close();
    q.SQL(sql_quadro_pedido());
    q.bind_int("IDPVL", id_pedven);
    q.Open();
    if (!q.eof()) r = q.campo_texto("CODVENNMCLIFOR").replace("\r\n", "\n");
    q.Close();
    return r;
}

void TfMMenu::apos_pedven_quadro(int tp_frete, int indice, const fechamento_pedven& r) {
    if (!r.alterou) return;
    if (r.mudou_frete || r.fechou) {
        // The board timer puts the normal cursor back when it has rebuilt.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tmr_refresha_quadros.stop();
        tmr_refresha_quadros.start();
        return;
    }
    mensagens::CursorEspera cursor;
    const auto& arr = tp_frete == 0 ? ar_blocos_ent : ar_blocos_ret;
    if (indice < 0 || indice >= static_cast<int>(arr.size())) return;
    const QString texto = codvennmclifor_pedido(arr[static_cast<size_t>(indice)].id_pedven);
    const QString nome = QStringLiteral("lb_cli_%1_%2").arg(tp_frete == 0 ? "ent" : "ret").arg(indice);
    if (auto* lb = findChild<QLabel*>(nome); lb && !texto.isEmpty()) lb->setText(texto);
}

void TfMMenu::tmr_refresha_quadrosTimer() {
    tmr_refresha_quadros.stop();
    mensagens::protegido(this, [this] {
        struct Fim {
            TfMMenu* w;
            ~Fim() {
                cursor_normal();
                w->setUpdatesEnabled(true);
                w->repaint();
            }
        } fim{this};
        QApplication::setOverrideCursor(Qt::WaitCursor);
        libera_blocos(0);
        libera_blocos(1);
        repaint();
        setUpdatesEnabled(false);
        refresha_pend_ent();
        refresha_pend_ret();
        load_sg1(0, 0, 1, false);
    });
}

// ---------------------------------------------------------------- grid

void TfMMenu::load_sg1(int id_selecionar, int linha_padrao, int pagina, bool ampulheta) {
    std::optional<mensagens::CursorEspera> cursor;
    if (ampulheta) cursor.emplace();
    FimConexao fim;
    dm->conectaire();
    auto& q = dm->MySQL1;
    q.Close();
    q.SQL(sql_grid());
    q.bind_int("REGS", 10);
    q.bind_int("SKIPAR", (pagina - 1) * 10);
    q.Open();
    if (q.eof()) {
        sg1->setRowCount(0);
        qt_paginas = 1;
        pagina_atual = 1;
        lbl_count1->setText("0");
        pn_paginas_1->setText(QString());
    } else {
        pagina_atual = pagina;
        const int total = q.campo_int("QTREGS");
        lbl_count1->setText(formata_inteiro(total));
        qt_paginas = total / 10 + (total % 10 != 0 ? 1 : 0);
        pn_paginas_1->setText(QString::fromUtf8("Página ") + QString::number(pagina_atual) + " de " +
                              formata_inteiro(qt_paginas));
        int selecionada = linha_padrao;
        int r = 0;
        sg1->setRowCount(0);
        while (!q.eof() && r < static_cast<int>(linhas_sg1.size())) {
            dados_sg1& l = linhas_sg1[static_cast<size_t>(r)];
            l.id_pedven = q.campo_int("ID_PEDVEN_L");
            l.op_status = q.campo_int("OP_STATUS");
            l.op_status_atend = q.campo_int("OP_STATUS_ATEND");
            l.tp_frete = q.campo_int("TP_FRETE");
            l.id_clifor = q.campo_int("ID_CLIFOR");
            // A row without an upload state shows no upload icon.
            l.ico_atchang = q.campo_nulo("ICOATCHANG") ? -1 : q.campo_int("ICOATCHANG");
            l.cor_fonte = l.op_status == 0 ? "8c8c8c" : "000000";
            sg1->setRowCount(r + 1);
            const QString textos[4] = {
                QString(7, u' ') + QStringLiteral("%1").arg(l.id_pedven, 5, 10, QChar('0')),
                " " + q.campo_datahora("DTHRSHOW").toString("dd/MM hh:mm"),
                q.campo_texto("NMABREV"),
                formata_centavos(q.campo_centavos("VLTOTALFINAL")) + " ",
            };
            for (int c = 0; c < 4; ++c) {
                auto* it = new QTableWidgetItem(textos[c]);
                it->setTextAlignment(c == 3 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
                sg1->setItem(r, c, it);
            }
            if (l.id_pedven == id_selecionar) selecionada = r;
            ++r;
            q.Next();
        }
        if (sg1->rowCount() > 0)
            sg1->setCurrentCell(std::clamp(selecionada, 0, sg1->rowCount() - 1), 0);
    }
    q.Close();
    btn_first_1->setEnabled(pagina_atual != 1);
    btn_previous_1->setEnabled(pagina_atual != 1);
    btn_next_1->setEnabled(qt_paginas > pagina_atual);
    btn_last_1->setEnabled(qt_paginas > pagina_atual);
}

QColor TfMMenu::sg1PrepareCanvas(int linha) const {
    if (linha < 0 || linha >= static_cast<int>(linhas_sg1.size())) return QColor(0, 0, 0);
    int n = 0;
    return cor_de_valor(hex_para_cor("#" + linhas_sg1[static_cast<size_t>(linha)].cor_fonte, n, 0x000000));
}

void TfMMenu::sg1DrawCell(QPainter& p, const QRect& celula, int linha, int coluna) const {
    if (coluna != 0 || linha < 0 || linha >= static_cast<int>(linhas_sg1.size())) return;
    const dados_sg1& l = linhas_sg1[static_cast<size_t>(linha)];
    const int tipo = l.tp_frete == 0 ? 132 : (l.tp_frete == 1 ? 128 : -1);
    if (tipo >= 0) p.drawPixmap(celula.left() + 2, celula.top() + 3, icone_geral_16(tipo).pixmap(16, 16));
    if (l.ico_atchang >= 0)
        p.drawPixmap(celula.left() + 57, celula.top() + 3, icone_geral_16(l.ico_atchang).pixmap(16, 16));
}

void TfMMenu::muda_pagina1(const QString& direcao) {
    mensagens::protegido(this, [&] {
        mensagens::CursorEspera cursor;
        QToolButton* b = nullptr;
        int pagina = 0;
        if (direcao == "next") {
            b = btn_next_1;
            pagina = pagina_atual + 1;
        } else if (direcao == "previous") {
            b = btn_previous_1;
            pagina = pagina_atual - 1;
        } else if (direcao == "last") {
            b = btn_last_1;
            pagina = qt_paginas;
        } else if (direcao == "first") {
            b = btn_first_1;
            pagina = 1;
        } else {
            return;
        }
        if (!b->isEnabled()) return;
        b->setDown(true);
        repaint();
        struct Solta {
            QToolButton* b;
            TfMMenu* w;
            ~Solta() {
                b->setDown(false);
                w->repaint();
            }
        } solta{b, this};
        load_sg1(0, 1, pagina, true);
    });
}

void TfMMenu::btn_first_1Click(QObject* sender) {
    static const char* const direcoes[] = {"first", "previous", "next", "last"};
    const int tag = sender ? sender->property("Tag").toInt() : -1;
    if (tag >= 0 && tag < 4) muda_pagina1(QString::fromLatin1(direcoes[tag]));
}

bool TfMMenu::sg1KeyDown(int tecla, Qt::KeyboardModifiers shift) {
    const bool ctrl = shift == Qt::ControlModifier;
    const bool ctrl_shift = shift == (Qt::ControlModifier | Qt::ShiftModifier);
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && ctrl) {
        sg1DblClick();
        return true;
    }
    if (tecla == Qt::Key_Left && (ctrl || ctrl_shift)) {
        muda_pagina1(ctrl ? "previous" : "first");
        return true;
    }
    if (tecla == Qt::Key_Right && (ctrl || ctrl_shift)) {
        muda_pagina1(ctrl ? "next" : "last");
        return true;
    }
    return false;
}

void TfMMenu::sg1DblClick() {
    mensagens::protegido(this, [this] {
        const int r = sg1->currentRow();
        if (r < 0 || r >= sg1->rowCount() || r >= static_cast<int>(linhas_sg1.size())) return;
        const dados_sg1 linha = linhas_sg1[static_cast<size_t>(r)];
        const bool alterou = abre_pedven_grid(linha);
        apos_pedven_grid(linha.id_pedven, alterou);
    });
}

void TfMMenu::apos_pedven_grid(int id_pedven, bool alterou) {
    if (!alterou) return;
    mensagens::CursorEspera cursor;
    load_sg1(id_pedven, 0, pagina_atual, false);
}

// ---------------------------------------------------------------- new sale

void TfMMenu::add_pedven(int tipo) {
    mensagens::protegido(this, [&] {
        const cliente_nova_venda cliente = escolhe_cliente_nova_venda(tipo);
        if (cliente.id_clifor < 1) return;
        apos_pedven_novo(abre_pedven_novo(tipo, cliente));
    });
}

void TfMMenu::apos_pedven_novo(bool alterou) {
    if (!alterou) return;
    tmr_refresha_quadros.stop();
    tmr_refresha_quadros.start();
}

cliente_nova_venda TfMMenu::escolhe_cliente_nova_venda(int tipo) {
    const escolha_clifor e = seleciona_clifor(
        this, tipo == 0 ? QStringLiteral("NOVA ENTREGA - DEFINIR CLIENTE")
                        : QStringLiteral("NOVA VENDA (RETIRADA) - DEFINIR CLIENTE"));
    if (!e.confirmou) return {};
    return {e.id_clifor, e.id_tabpreco};
}

bool TfMMenu::abre_pedven_novo(int tipo, const cliente_nova_venda& cliente) {
    return abre_pedven(this, 0, cliente.id_clifor, cliente.id_tabpreco, tipo, 1, 1).alterou;
}

fechamento_pedven TfMMenu::abre_pedven_quadro(const dados_arrpend& bloco) {
    // A tile leaves the price table as it was; the order brings its own.
    const resultado_pedven r = abre_pedven(this, bloco.id_pedven, bloco.id_clifor, pv_id_tabpreco,
                                           bloco.tp_frete, 1, 1);
    fechamento_pedven f;
    f.alterou = r.alterou;
    f.mudou_frete = r.tp_frete != bloco.tp_frete;
    f.fechou = r.fechou;
    return f;
}

bool TfMMenu::abre_pedven_grid(const dados_sg1& linha) {
    return abre_pedven(this, linha.id_pedven, linha.id_clifor, pv_id_tabpreco, linha.tp_frete,
                       linha.op_status, linha.op_status_atend)
        .alterou;
}
