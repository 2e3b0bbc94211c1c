#include "shell/u_fupdatev.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "platform/u_http.h"
#include "shell/u_dm.h"
#include "shell/u_versao.h"
#include "shell/u_funcoes.h"
#include "shell/u_icones.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_web.h"

namespace {
constexpr const char* CAPTION_INICIAL = "VERIFICAR";

int inteiro_de(const QString& t, const char* o_que) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2)")
                                          .arg(t, QString::fromLatin1(o_que)).toStdString());
    return v;
}

void cor_texto(QLabel* l, const QColor& c) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

void negrito(QLabel* l, bool n) {
    QFont f = l->font();
    f.setBold(n);
    l->setFont(f);
}
}  // namespace

QString texto_versao_web(const QString& chave) {
    auto parte = [&](int ini, int n) {
        bool ok = false;
        const int v = chave.mid(ini, n).toInt(&ok);
        if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é uma versão válida").arg(chave).toStdString());
        return QString::number(v);
    };
    return parte(0, 2) + "." + parte(2, 3) + "." + parte(5, 3);
}

QUrl url_historico_versoes() { return QUrl(url_raiz_ws() + "vhistory.php"); }

namespace {

void avisa_historico_nao_aberto(QWidget* pai, const QUrl& url) {
    // Otherwise the only trace would be the launcher's own line on the
    // terminal, which the clerk never sees.
    mensagens::mostra_aviso(pai, QString::fromUtf8("Não foi possível abrir o navegador para mostrar o histórico de "
                                                   "atualizações.\r\rEndereço: ") +
                                     url.toString());
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The desktop's launcher, run so that its answer is heard: the platform
// starts it detached and reports success even when it finds no browser.
// It is not waited for (it may last as long as the browser it starts);
// its end, failed, tells the clerk over the window that asked, if still
// open. Owned by the application so that closing the window does not cut
// it short; at exit only the launcher itself would be stopped, never the
// browser.
void abre_com_lancador(const QString& lancador, QWidget* pai, const QUrl& url) {
    auto* p = new QProcess(QCoreApplication::instance());
    // The browser inherits the program's own terminal, as when started
    // detached, and no pipe that dies with this object.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    const QPointer<QWidget> janela(pai);
    const bool sem_janela = pai == nullptr;
    auto falhou = [janela, sem_janela, url] {
        if (janela || sem_janela) avisa_historico_nao_aberto(janela, url);
    };
    // Queued, so the message never comes while the caller still shows the
    // hourglass, and nothing is reported once the object is gone.
    QObject::connect(
        p, &QProcess::finished, p,
        [p, falhou](int codigo, QProcess::ExitStatus estado) {
            p->deleteLater();
            if (estado != QProcess::NormalExit || codigo != 0) falhou();
        },
        Qt::QueuedConnection);
    // A launcher that never starts does not finish either.
    QObject::connect(
        p, &QProcess::errorOccurred, p,
        [p, falhou](QProcess::ProcessError erro) {
            if (erro != QProcess::FailedToStart) return;
            p->deleteLater();
            falhou();
        },
        Qt::QueuedConnection);
    p->start(lancador, {QString::fromUtf8(url.toEncoded())});
}
#endif

}  // namespace

void abre_historico_versoes(QWidget* pai, bool ampulheta) {
    const QUrl url = url_historico_versoes();
    bool aberta = false;
    {
        std::optional<mensagens::CursorEspera> cursor;
        if (ampulheta) cursor.emplace();
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        const QString lancador = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!lancador.isEmpty()) {
            abre_com_lancador(lancador, pai, url);
            return;
        }
#endif
        aberta = QDesktopServices::openUrl(url);
    }
    if (!aberta) avisa_historico_nao_aberto(pai, url);
}

bool inicia_atualizador(const QString& pasta) {
    const QString programa = QDir(pasta).filePath(QString::fromLatin1(PROGRAMA_ATUALIZADOR));
    const QFileInfo fi(programa);
    if (!fi.exists() || !fi.isFile()) return false;
    // Started directly, never through a shell, and left running on its own.
    return QProcess::startDetached(fi.absoluteFilePath(), {}, pasta);
}

TfUpdateV::TfUpdateV(QWidget* owner) : QDialog(owner) {
    setObjectName("fUpdateV");
    setWindowTitle(CAPTION_INICIAL);

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(icone_geral_32(129).pixmap(32, 32));
    topo->addWidget(Image1, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    auto* alerta = new QHBoxLayout;
    img_alert = new QLabel(this);
    img_alert->setObjectName("img_alert");
    img_alert->setPixmap(icone_geral_16(7).pixmap(16, 16));
    lbl_alert = new QLabel("ERRO!", this);
    lbl_alert->setObjectName("lbl_alert");
    cor_texto(lbl_alert, QColor(255, 0, 0));
    alerta->addWidget(img_alert);
    alerta->addWidget(lbl_alert);
    alerta->addStretch();
    textos->addLayout(alerta);
    Label1 = new QLabel(QString::fromUtf8("Verificando atualizações disponíveis ..."), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    // It shows the web service's own error text: never read as markup,
    // which could make the label load local files.
    Label1->setTextFormat(Qt::PlainText);
    textos->addWidget(Label1);
    auto* versoes = new QGridLayout;
    Label2 = new QLabel(QString::fromUtf8("Versão instalada: "), this);
    Label2->setObjectName("Label2");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label3 = new QLabel(QString::fromUtf8("Versão atual:"), this);
    Label3->setObjectName("Label3");
    Label5 = new QLabel(this);
    Label5->setObjectName("Label5");
    versoes->addWidget(Label2, 0, 0);
    versoes->addWidget(Label4, 0, 1);
    versoes->addWidget(Label3, 1, 0);
    versoes->addWidget(Label5, 1, 1);
    textos->addLayout(versoes);
    topo->addLayout(textos, 1);
    v->addLayout(topo);

    auto* botoes = new QHBoxLayout;
    btn_ver_histrelease = new QToolButton(this);
    btn_ver_histrelease->setObjectName("btn_ver_histrelease");
    btn_ver_histrelease->setText(QString::fromUtf8("histórico"));
    btn_ver_histrelease->setToolTip(QString::fromUtf8(" Acessa a página web que mostra o histórico de atualizações "));
    botoes->addWidget(btn_ver_histrelease);
    botoes->addStretch();
    btn_Atualizar = new QPushButton("&Atualizar agora!", this);
    btn_Atualizar->setObjectName("btn_Atualizar");
    QFont fb = btn_Atualizar->font();
    fb.setBold(true);
    btn_Atualizar->setFont(fb);
    btn_Close = new QPushButton("Atualiza&r depois", this);
    btn_Close->setObjectName("btn_Close");
    // The window has no default button: Enter must never start the updater,
    // which ends the program.
    btn_Atualizar->setAutoDefault(false);
    btn_Close->setAutoDefault(false);
    botoes->addWidget(btn_Atualizar);
    botoes->addWidget(btn_Close);
    v->addLayout(botoes);

    for (QWidget* w : {static_cast<QWidget*>(img_alert), static_cast<QWidget*>(lbl_alert), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label5),
                       static_cast<QWidget*>(btn_Atualizar)})
        w->setVisible(false);

    connect(btn_Atualizar, &QPushButton::clicked, this, [this] { btn_AtualizarClick(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });
    connect(btn_ver_histrelease, &QToolButton::clicked, this, [this] { btn_ver_histreleaseClick(); });

    resize(420, 170);
    setFixedSize(size());
}

bool TfUpdateV::event(QEvent* e) {
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return r;
}

void TfUpdateV::FormActivate() {
    // The check runs on the first activation only.
    if (windowTitle() != QLatin1String(CAPTION_INICIAL)) return;
    setWindowTitle(QString::fromUtf8("PESQUISAR ATUALIZAÇÃO"));
    mensagens::protegido(this, [this] { load_infos(); });
}

void TfUpdateV::load_infos() {
    struct Fim {
        TfUpdateV* w;
        ~Fim() { w->repaint(); }
    } fim{this};
    mensagens::CursorEspera cursor;

    const versao_programa instalada = versao_instalada();
    Label4->setText(texto_versao(instalada));
    Label2->setVisible(true);
    Label4->setVisible(true);

    if (!verifica_conexao_web()) {
        img_alert->setVisible(true);
        lbl_alert->setVisible(true);
        Label1->setText(QString::fromUtf8("Falha ao pesquisar versão (sem conexão)"));
        btn_ver_histrelease->setEnabled(false);
        btn_ver_histrelease->setVisible(false);
        return;
    }

    json_web pedido;
    pedido["ID_LIC"] = inteiro_de(dm->veire_parametro("pID_UNIDADE", "9999"), "pID_UNIDADE");
    pedido["ID_UNIDADE_ESTACAO"] = inteiro_de(le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "0"), "ID_UNIDADE_ESTACAO");
    pedido["ID_UNIDADE_DATABASE"] = inteiro_de(dm->veire_parametro("pID_UNIDADE_DATABASE", "9999"), "pID_UNIDADE_DATABASE");
    pedido["OP_FIRST_SYNC"] = 0;
    pedido["ID_MODULO"] = 1;
    const std::string texto = http_post(url_script(SCRIPT_VERSAO).toStdString(),
                                        pedido.dump(2, ' ', false, json_web::error_handler_t::replace));
    const resposta_web r = le_resposta_web(texto, SCRIPT_VERSAO);

    if (r.falha == falha_web::vazia) {
        Label1->setText(QString::fromUtf8("Erro ao carregar informações"));
        btn_Close->setText("fecha&r");
        return;
    }
    if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
        throw std::runtime_error(QString::fromUtf8("Resposta inválida do serviço web (%1)")
                                     .arg(QString::fromStdString(r.erro_leitura))
                                     .toStdString());
    const QString ds_erro = QString::fromStdString(r.campo("DS_ERRO").get<std::string>());
    if (r.id_erro != 0) {
        img_alert->setVisible(true);
        lbl_alert->setVisible(true);
        QString t = ds_erro;
        t.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        Label1->setText(t);
        return;
    }

    const QString atual = QString::fromStdString(r.campo("VERSAO_ATUAL").get<std::string>());
    Label5->setText(texto_versao_web(atual));
    Label3->setVisible(true);
    Label5->setVisible(true);

    img_alert->setVisible(false);
    lbl_alert->setVisible(false);
    if (atual == chave_versao(instalada)) {
        Label1->setText(QString::fromUtf8("A versão instalada é a mais recente."));
        cor_texto(Label2, Qt::black);
        cor_texto(Label4, Qt::black);
        negrito(Label3, false);
        negrito(Label5, false);
        btn_Close->setText("fecha&r");
        btn_Atualizar->setVisible(false);
        btn_Atualizar->setEnabled(false);
    } else {
        Label1->setText(QString::fromUtf8("Há uma nova versão disponível."));
        cor_texto(Label2, QColor(255, 0, 0));
        cor_texto(Label4, QColor(255, 0, 0));
        negrito(Label3, true);
        negrito(Label5, true);
        btn_Atualizar->setVisible(true);
        btn_Atualizar->setEnabled(true);
    }
}

void TfUpdateV::btn_AtualizarClick() {
    for (QPushButton* b : {btn_Atualizar, btn_Close}) {
        b->setEnabled(false);
        b->setVisible(false);
    }
    QCoreApplication::processEvents();
    repaint();
    QThread::msleep(500);
    if (!inicia_atualizador(QCoreApplication::applicationDirPath()))
        mensagens::mostra_erro(this, QString::fromUtf8("Houve um erro na atualizaçãoo. Por favor, tente novamente mais tarde.\r\r"
                                                       "Se persistir o problema, entre em contato com o desenvolvedor."));
    // The updater replaces the program's files, so the program ends either
    // way. Opened by the start-up check the main loop has not started yet,
    // and exit() alone would only end this window's loop: the queued quit
    // ends the main loop as soon as it runs.
    accept();
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfUpdateV::btn_ver_histreleaseClick() {
    abre_historico_versoes(this, true);
}

void TfUpdateV::btn_CloseClick() { reject(); }

void TfUpdateV::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
