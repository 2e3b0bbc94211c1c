/*
 * Builds and fills the about box: a header with an icon, the bold module title and the installed
 * version, a sunken panel with the licensee and unit ids and names and the station name, and two
 * buttons. The constructor creates and lays out every widget and connects the buttons, and only
 * then calls FormCreate, which fills the labels. Close and Esc both reject the dialog; the other
 * button opens the release history.
 */
#include "shell/u_fabout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/u_dm.h"
#include "shell/u_versao.h"
#include "shell/u_fupdatev.h"
#include "shell/u_icones.h"
#include "shell/u_ini.h"

// Worked cases: " 42 " trims to 42 and gives "042", "-5" gives "-005", "1234" keeps all four
// digits; text such as "abc" or "" throws.
QString formata_id_000(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
    // The sign is written by hand and only the magnitude is zero-padded, so the minus stays in
    // front of the padding.
    if (v < 0) return QStringLiteral("-%1").arg(-v, 3, 10, QChar('0'));
    return QStringLiteral("%1").arg(v, 3, 10, QChar('0'));
}

TfAbout::TfAbout(QWidget* owner) : QDialog(owner) {
    setObjectName("fAbout");
    setWindowTitle("Sobre o Sistema");

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(icone_geral_32(120).pixmap(32, 32));
    topo->addWidget(Image1);
    auto* titulo = new QVBoxLayout;
    Label6 = new QLabel(QString::fromUtf8("Módulo ATENDIMENTO"), this);
    Label6->setObjectName("Label6");
    QFont fb = Label6->font();
    fb.setBold(true);
    Label6->setFont(fb);
    lbl_versao = new QLabel(this);
    lbl_versao->setObjectName("lbl_versao");
    titulo->addWidget(Label6);
    titulo->addWidget(lbl_versao);
    // The stretch of 1 gives the title column all the spare width, which keeps Image2 at the right
    // edge.
    topo->addLayout(titulo, 1);
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    topo->addWidget(Image2);
    v->addLayout(topo);

    auto* painel = new QFrame(this);
    painel->setFrameShape(QFrame::Panel);
    painel->setFrameShadow(QFrame::Sunken);
    auto* g = new QGridLayout(painel);
    auto rotulo = [this](const char* nome, const QString& t) {
        auto* l = new QLabel(t, this);
        // A null name leaves the label's object name unset.
        if (nome) l->setObjectName(nome);
        return l;
    };
    auto valor = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(nome);
        // Names that come from the web service and the settings file are
        // shown as they are, never read as markup.
        l->setTextFormat(Qt::PlainText);
        QPalette pal = l->palette();
        // Values are drawn in navy so they stand apart from the black captions.
        pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(pal);
        return l;
    };
    lbl_licenciada1 = rotulo("lbl_licenciada1", "Licenciada:");
    lbl_id_licenciada = valor("lbl_id_licenciada");
    lbl_licenciada = valor("lbl_licenciada");
    lbl_id_unidade = valor("lbl_id_unidade");
    lbl_unidade = valor("lbl_unidade");
    lbl_licenciada3 = rotulo("lbl_licenciada3", QString::fromUtf8("Estação:"));
    lbl_estacao = valor("lbl_estacao");
    g->addWidget(lbl_licenciada1, 0, 0);
    g->addWidget(lbl_id_licenciada, 0, 1);
    g->addWidget(lbl_licenciada, 0, 2);
    // The unit row has no caption in column 0 and lines up under the licensee's id and name.
    g->addWidget(lbl_id_unidade, 1, 1);
    g->addWidget(lbl_unidade, 1, 2);
    g->addWidget(lbl_licenciada3, 2, 0);
    // The station name spans columns 1 and 2, where the unit row has an id and a name.
    g->addWidget(lbl_estacao, 2, 1, 1, 2);
    // Column 2 alone stretches, so long names take the extra width and the ids stay narrow.
    g->setColumnStretch(2, 1);
    v->addWidget(painel);

    auto* botoes = new QHBoxLayout;
    btn_ver_histrelease = new QPushButton(QString::fromUtf8("Histórico de atualizações"), this);
    btn_ver_histrelease->setObjectName("btn_ver_histrelease");
    btn_ver_histrelease->setAutoDefault(false);
    btn_Close = new QPushButton(icone_geral_16(94), "Fecha&r", this);
    btn_Close->setObjectName("btn_Close");
    btn_Close->setToolTip("Fecha esta janela");
    // No default button: Esc closes, Enter does nothing.
    btn_Close->setAutoDefault(false);
    botoes->addWidget(btn_ver_histrelease);
    botoes->addStretch();
    botoes->addWidget(btn_Close);
    v->addLayout(botoes);

    connect(btn_ver_histrelease, &QPushButton::clicked, this, [this] { btn_ver_histreleaseClick(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });

    // FormCreate runs after every label exists; an id that is not a whole number makes it throw
    // out of the constructor.
    FormCreate();
    resize(440, 230);
    // Fixing the size right after resize locks the dialog at 440 by 230.
    setFixedSize(size());
}

void TfAbout::FormCreate() {
    lbl_versao->setText(QString::fromUtf8("Versão: ") + texto_versao(versao_instalada()));
    // The default "0" is shown as "000" by formata_id_000.
    const QString id_empresa = dm->veire_parametro("pID_EMPRESA", "0");
    const QString nm_empresa = dm->veire_parametro("pNM_EMPRESA", QString::fromUtf8("(nome não informado)"));
    const QString id_unidade = dm->veire_parametro("pID_UNIDADE", "0");
    const QString nm_unidade = dm->veire_parametro("pNM_UNIDADE", QString::fromUtf8("(nome não informado)"));
    const QString estacao = le_ini("InfoDispositivo", "NM_ESTACAO", QString::fromUtf8("(não informado)"));
    lbl_id_licenciada->setText(formata_id_000(id_empresa));
    lbl_licenciada->setText(nm_empresa);
    lbl_id_unidade->setText(formata_id_000(id_unidade));
    lbl_unidade->setText(nm_unidade);
    lbl_estacao->setText(estacao);
}

void TfAbout::btn_ver_histreleaseClick() { abre_historico_versoes(this, false); }

void TfAbout::btn_CloseClick() { reject(); }

void TfAbout::keyPressEvent(QKeyEvent* e) {
    // Esc is accepted here, so it is not passed on, and the dialog is rejected just as by the
    // close button; every other key goes to QDialog.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
