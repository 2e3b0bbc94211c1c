#include "shell/u_fconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPair>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "platform/u_dispositivo.h"
#include "platform/u_posprinter.h"
#include "shell/u_opcoes.h"
#include "shell/u_dm.h"
#include "shell/u_ftrocasenha.h"
#include "shell/u_funcoes.h"
#include "shell/u_icones.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_visual.h"
#include "shell/u_senha.h"
#include "shell/u_web.h"

std::vector<dados_itemChanged> itens_alterados;
bool cfg_carregado = false;
bool cfg_aplicou = false;
QString cfg_msg_erro;
TfConfig* fConfig = nullptr;

namespace {
const QColor COR_ERRO(255, 0, 0);
const QColor COR_DICA(0, 0, 255);

int inteiro_de(const QString& t, const char* o_que) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2)")
                                          .arg(t, QString::fromLatin1(o_que)).toStdString());
    return v;
}

QWidget* pagina(QWidget* pai, const char* nome, const QString& titulo, QVBoxLayout*& v) {
    auto* p = new QWidget(pai);
    p->setObjectName(nome);
    v = new QVBoxLayout(p);
    auto* t = new QLabel(titulo, p);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    t->setFont(f);
    v->addWidget(t);
    return p;
}

const json_web& json_membro(const json_web& j, const char* nome) {
    if (j.is_object()) {
        const auto it = j.find(nome);
        if (it != j.end()) return *it;
    }
    throw std::runtime_error(std::string("Campo ") + nome + " ausente na resposta do servidor");
}
// The answer's member as an integer or a text holding one, whichever the
// service sent, within the 32 bits of the columns: a larger id would wrap
// onto another row.
qint64 json_int(const json_web& j, const char* nome) {
    const json_web& v = json_membro(j, nome);
    try {
        return inteiro_json_32(v);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Campo ") + nome + " inválido na resposta do servidor (" + e.what() + ")");
    }
}
QString json_texto(const json_web& j, const char* nome) {
    const json_web& v = json_membro(j, nome);
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump(-1, ' ', false, json_web::error_handler_t::replace));
}
}  // namespace

// Ports of other systems (a parallel port name, a printer share, a drive
// path) are refused by the printer layer and are not offered; the devices
// found stand for them, and any other file or device path or network
// printer is typed into the list.
QStringList portas_fixas_impressora() {
    return {"TCP:192.168.0.31:9100"};
}

TfConfig::TfConfig(QWidget* owner) : QDialog(owner) {
    setObjectName("fConfig");
    auto* raiz = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;

    auto* esquerda = new QVBoxLayout;
    TreeFilterEdit1 = new QLineEdit(this);
    TreeFilterEdit1->setObjectName("TreeFilterEdit1");
    TreeFilterEdit1->setPlaceholderText("(filtrar)");
    tv1 = new QTreeWidget(this);
    tv1->setObjectName("tv1");
    tv1->setHeaderHidden(true);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv1->setFixedWidth(190);
    auto no = [this](QTreeWidgetItem* pai, const QString& t) {
        auto* i = pai ? new QTreeWidgetItem(pai, QStringList{t}) : new QTreeWidgetItem(tv1, QStringList{t});
        nos_.push_back(i);
        return i;
    };
    no(nullptr, QString::fromUtf8("Configurações gerais"));
    no(nullptr, QString::fromUtf8("Preferências do usuário"));
    QTreeWidgetItem* impressao = no(nullptr, QString::fromUtf8("Impressão"));
    no(impressao, QString::fromUtf8("Relatório"));
    no(impressao, "Cupom");
    tv1->expandAll();
    esquerda->addWidget(TreeFilterEdit1);
    esquerda->addWidget(tv1, 1);
    corpo->addLayout(esquerda);

    pc1 = new QStackedWidget(this);
    pc1->setObjectName("pc1");
    QVBoxLayout* v = nullptr;

    // General page.
    TabSheet1 = pagina(pc1, "TabSheet1", QString::fromUtf8("Configurações gerais"), v);
    auto* gb_sync = new QGroupBox(" Atualizar dados automaticamente ", TabSheet1);
    auto* vs = new QVBoxLayout(gb_sync);
    cb_syncOnStart = new QCheckBox("Ao iniciar", gb_sync);
    cb_syncOnStart->setObjectName("cb_syncOnStart");
    cb_syncOnQuit = new QCheckBox("Ao sair", gb_sync);
    cb_syncOnQuit->setObjectName("cb_syncOnQuit");
    vs->addWidget(cb_syncOnStart);
    vs->addWidget(cb_syncOnQuit);
    v->addWidget(gb_sync);
    auto* gb_versao = new QGroupBox(QString::fromUtf8(" Novas versões "), TabSheet1);
    auto* vv = new QVBoxLayout(gb_versao);
    cb_verNVini = new QCheckBox(QString::fromUtf8("Pesquisar por atualização de versão ao iniciar"), gb_versao);
    cb_verNVini->setObjectName("cb_verNVini");
    vv->addWidget(cb_verNVini);
    v->addWidget(gb_versao);
    v->addStretch();

    // User page.
    TabSheet3 = pagina(pc1, "TabSheet3", QString::fromUtf8("Preferências para o usuário"), v);
    auto* gb_valores = new QGroupBox(" Campos com valores ", TabSheet3);
    auto* vc = new QVBoxLayout(gb_valores);
    cb_opValAutoCD = new QCheckBox("Casas decimais de forma direta", gb_valores);
    cb_opValAutoCD->setObjectName("cb_opValAutoCD");
    cb_opValAutoCD->setProperty("Tag", 0);
    vc->addWidget(cb_opValAutoCD);
    v->addWidget(gb_valores);
    auto* gb_cad = new QGroupBox("Cadastro", TabSheet3);
    auto* fc = new QFormLayout(gb_cad);
    lbl_usr_email = new QLabel(gb_cad);
    lbl_usr_email->setObjectName("lbl_usr_email");
    lbl_usr_nome = new QLabel(gb_cad);
    lbl_usr_nome->setObjectName("lbl_usr_nome");
    // Texts that come from the web service are shown as they are, never
    // read as markup (which could make a label load local files).
    lbl_usr_email->setTextFormat(Qt::PlainText);
    lbl_usr_nome->setTextFormat(Qt::PlainText);
    auto* senha = new QHBoxLayout;
    senha->addWidget(new QLabel("******", gb_cad));
    btn_chanjapass = new QToolButton(gb_cad);
    btn_chanjapass->setObjectName("btn_chanjapass");
    btn_chanjapass->setText("Alterar senha");
    btn_chanjapass->setToolTip(" Clique para alterar a senha ");
    senha->addWidget(btn_chanjapass);
    senha->addStretch();
    fc->addRow("Email:", lbl_usr_email);
    fc->addRow("Nome:", lbl_usr_nome);
    fc->addRow("Senha:", senha);
    v->addWidget(gb_cad);
    v->addStretch();

    // Report page.
    TabSheet2 = pagina(pc1, "TabSheet2", QString::fromUtf8("Preferências de impressão: relatórios"), v);
    v->addStretch();

    // Receipt printer page.
    TabSheet4 = pagina(pc1, "TabSheet4", QString::fromUtf8("Preferências de impressão: cupom"), v);
    sb6 = new QScrollArea(TabSheet4);
    sb6->setObjectName("sb6");
    sb6->setWidgetResizable(true);
    sb6->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(sb6);
    auto* fi = new QFormLayout(conteudo);
    cbxModelo = new QComboBox(conteudo);
    cbxModelo->setObjectName("cbxModelo");
    cbxPorta = new QComboBox(conteudo);
    cbxPorta->setObjectName("cbxPorta");
    // A file path or "TCP:host:port" is typed in; what is typed is not added
    // to the list.
    cbxPorta->setEditable(true);
    cbxPorta->setInsertPolicy(QComboBox::NoInsert);
    cbxPagCodigo = new QComboBox(conteudo);
    cbxPagCodigo->setObjectName("cbxPagCodigo");
    cbxPagCodigo->setToolTip(QString::fromUtf8("Pagina de código usada pela Impressora POS"));
    fi->addRow("Modelo da impressora:", cbxModelo);
    fi->addRow("Porta:", cbxPorta);
    fi->addRow(QString::fromUtf8("Pág. código"), cbxPagCodigo);
    sb6->setWidget(conteudo);
    v->addWidget(sb6, 1);

    pc1->addWidget(TabSheet1);
    pc1->addWidget(TabSheet3);
    pc1->addWidget(TabSheet2);
    pc1->addWidget(TabSheet4);
    corpo->addWidget(pc1, 1);
    raiz->addLayout(corpo, 1);

    auto* rodape = new QHBoxLayout;
    btn_Ajuda = new QToolButton(this);
    btn_Ajuda->setObjectName("btn_Ajuda");
    btn_Ajuda->setIcon(icone_geral_16(43));
    btn_Ajuda->setAutoRaise(true);
    rodape->addWidget(btn_Ajuda);
    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setTextFormat(Qt::PlainText);  // it may show the web service's error text
    // A long message goes on to a second line beside the buttons.
    lbl_msg->setWordWrap(true);
    reserva_linha_msg(lbl_msg);
    rodape->addWidget(lbl_msg, 1);
    btn_Ok = new QPushButton("Ok", this);
    btn_Ok->setObjectName("btn_Ok");
    btn_Ok->setToolTip(QString::fromUtf8(" Fecha esta janela, aplicando as alterações sinalizadas "));
    btn_Aplicar = new QPushButton("Aplic&ar", this);
    btn_Aplicar->setObjectName("btn_Aplicar");
    btn_Aplicar->setToolTip(QString::fromUtf8(" Aplica (efetiva) as alterações sinalizadas "));
    btn_close = new QPushButton("Fecha&r", this);
    btn_close->setObjectName("btn_close");
    btn_close->setToolTip(QString::fromUtf8(" Fechar esta janela e retorna à tela inicial "));
    for (QPushButton* b : {btn_Ok, btn_Aplicar, btn_close}) {
        b->setAutoDefault(false);
        rodape->addWidget(b);
    }
    raiz->addLayout(rodape);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(4000);
    Timer1.setSingleShot(true);

    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(TreeFilterEdit1, &QLineEdit::textChanged, this, [this](const QString& t) { filtra_arvore(t); });
    connect(tv1, &QTreeWidget::currentItemChanged, this, [this] { tv1Change(); });
    connect(pc1, &QStackedWidget::currentChanged, this, [this] { pc1Change(); });
    for (QCheckBox* c : {cb_syncOnStart, cb_syncOnQuit, cb_verNVini})
        connect(c, &QCheckBox::toggled, this, [this] { ativa_btn_aplicaire(); });
    for (QComboBox* c : {cbxModelo, cbxPorta, cbxPagCodigo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ativa_btn_aplicaire(); });
    connect(cbxPorta, &QComboBox::editTextChanged, this, [this] { ativa_btn_aplicaire(); });
    connect(cb_opValAutoCD, &QCheckBox::toggled, this, [this] { chanja_item(cb_opValAutoCD); });
    connect(btn_chanjapass, &QToolButton::clicked, this, [this] { mensagens::protegido(this, [this] { btn_chanjapassClick(); }); });
    connect(btn_Ok, &QPushButton::clicked, this, [this] { mensagens::protegido(this, [this] { btn_OkClick(); }); });
    connect(btn_Aplicar, &QPushButton::clicked, this, [this] { mensagens::protegido(this, [this] { btn_AplicarClick(); }); });
    connect(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
    connect(btn_Ajuda, &QToolButton::clicked, this, [this] { btn_AjudaClick(); });

    setMinimumSize(600, 390);
    resize(720, 466);
    FormCreate();
}

void TfConfig::FormCreate() {
    cfg_carregado = false;
    lbl_msg->clear();
    lbl_msg->setVisible(false);
    seleciona_no(0);
    pc1->setCurrentIndex(0);
    resize(width(), 466);
    btn_Aplicar->setEnabled(false);
    itens_alterados.clear();
    dados_itemChanged opcao;
    opcao.op_owner = 1;
    opcao.op_parametro = "op_ValAuto";
    itens_alterados.push_back(opcao);
    dados_itemChanged senha;
    senha.op_owner = 2;
    senha.op_parametro = "DS_SENHA";
    itens_alterados.push_back(senha);
}

void TfConfig::seleciona_no(int posicao) {
    if (posicao < 0 || posicao >= static_cast<int>(nos_.size())) return;
    tv1->setCurrentItem(nos_[static_cast<size_t>(posicao)]);
}

void TfConfig::filtra_arvore(const QString& texto) {
    const QString f = texto.trimmed();
    // A parent stays visible while one of its children matches.
    for (int i = static_cast<int>(nos_.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* n = nos_[static_cast<size_t>(i)];
        bool visivel = f.isEmpty() || n->text(0).contains(f, Qt::CaseInsensitive);
        for (int c = 0; c < n->childCount(); ++c)
            if (!n->child(c)->isHidden()) visivel = true;
        n->setHidden(!visivel);
    }
}

void TfConfig::carrega_dados() {
    cb_syncOnStart->setChecked(int_para_bool(inteiro_de(le_ini("Preferences", "syncOnStart", "0"), "syncOnStart")));
    cb_syncOnQuit->setChecked(int_para_bool(inteiro_de(le_ini("Preferences", "syncOnQuit", "0"), "syncOnQuit")));
    cb_verNVini->setChecked(int_para_bool(inteiro_de(le_ini("Preferences", "verNVini", "0"), "verNVini")));

    FechaConexaoAoSair fim{dm->MySQL1, dm->MySQL2};
    dm->conectaire();
    auto& q = dm->MySQL1;
    q.Close();
    // Of two rows of the option (older data), the one every reader takes.
    q.SQL("SELECT   COALESCE(" + sql_opcao_usuario(QStringLiteral("'op_ValAuto'"), QStringLiteral(":IDUSR")) + ",'2') AS op_ValAuto,"
          "   COALESCE((SELECT U.DS_EMAIL FROM USUARIO U WHERE U.ID_USUARIO_UNIDADE = :IDUSR),'') AS DSEMAILUSR,"
          "   COALESCE((SELECT COALESCE(U.NM_USUARIO,'') FROM USUARIO U WHERE U.ID_USUARIO_UNIDADE = :IDUSR),'') AS NMUSR,"
          "   COALESCE((SELECT USR.DS_SENHA FROM USUARIO USR WHERE (USR.ID_USUARIO_UNIDADE = :IDUSR)),'') AS DS_SENHA "
          "FROM RDB$DATABASE;");
    q.bind_int("IDUSR", id_usuario_logado);
    q.Open();
    cb_opValAutoCD->setChecked(modo_valor_digitado(q.campo_texto("op_ValAuto")) != MODO_VALOR_DIGITADO_PADRAO);
    lbl_usr_email->setText(q.campo_texto("DSEMAILUSR"));
    lbl_usr_nome->setText(q.campo_texto("NMUSR"));
    itens_alterados[1].ds_parametro = q.campo_texto("DS_SENHA");
}

void TfConfig::tv1Change() {
    QTreeWidgetItem* atual = tv1->currentItem();
    int posicao = -1;
    for (size_t i = 0; i < nos_.size(); ++i)
        if (nos_[i] == atual) posicao = static_cast<int>(i);
    static const int paginas[] = {0, 1, 2, 2, 3};
    if (posicao >= 0 && posicao < 5) pc1->setCurrentIndex(paginas[posicao]);
}

void TfConfig::pc1Change() {
    if (pc1->currentIndex() != 3 || impressora_carregada) return;
    sb6->hide();
    repaint();
    mensagens::CursorEspera cursor;
    setUpdatesEnabled(false);
    struct Fim {
        TfConfig* w;
        ~Fim() {
            w->setUpdatesEnabled(true);
            w->repaint();
            w->sb6->show();
        }
    } fim{this};

    // Filling the lists is not the clerk's change.
    QSignalBlocker b1(cbxModelo), b2(cbxPorta), b3(cbxPagCodigo);
    cbxModelo->clear();
    for (const std::string& n : posprinter_nomes_modelos()) cbxModelo->addItem(QString::fromStdString(n));
    cbxPagCodigo->clear();
    for (const std::string& n : posprinter_nomes_paginas_codigo()) cbxPagCodigo->addItem(QString::fromStdString(n));
    cbxPorta->clear();
    for (const std::string& p : posprinter_portas()) cbxPorta->addItem(QString::fromStdString(p));
    cbxPorta->addItems(portas_fixas_impressora());
    // The stored port is offered too, also when it was typed in or its
    // device is not present now.
    const QString porta = le_ini("PosPrinter", "Porta", "");
    if (!porta.isEmpty() && cbxPorta->findText(porta, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cbxPorta->insertItem(0, porta);

    cbxPorta->setCurrentIndex(cbxPorta->findText(porta, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    const int modelo = le_ini_int("PosPrinter", "Modelo", 1);
    cbxModelo->setCurrentIndex(modelo >= 0 && modelo < cbxModelo->count() ? modelo : -1);
    const int pagina_codigo = le_ini_int("PosPrinter", "PaginaDeCodigo", 2);
    cbxPagCodigo->setCurrentIndex(pagina_codigo >= 0 && pagina_codigo < cbxPagCodigo->count() ? pagina_codigo : -1);
    impressora_carregada = true;
}

void TfConfig::ativa_btn_aplicaire() {
    if (cfg_carregado) btn_Aplicar->setEnabled(true);
}

void TfConfig::chanja_item(QObject* sender) {
    if (!cfg_carregado || sender == nullptr) return;
    const int i = sender->property("Tag").toInt();
    if (i < 0 || i >= static_cast<int>(itens_alterados.size())) return;
    itens_alterados[static_cast<size_t>(i)].alterado = true;
    btn_Aplicar->setEnabled(true);
}

void TfConfig::mostra_msg(const QString& texto, const QColor& cor) {
    mostra_linha_msg(lbl_msg, Timer1, texto, cor, false);
}

void TfConfig::btn_chanjapassClick() {
    TfTrocaSenha dlg(this);
    dlg.setWindowTitle("ALTERAR MINHA SENHA");
    dlg.setWindowIcon(icone_geral_16(7));
    dlg.move(x() + 210, y() + 230);
    ts_senha_atual = itens_alterados[1].ds_parametro;
    ts_confirmou = false;
    mensagens::mostra_modal(&dlg);
    if (ts_confirmou) {
        itens_alterados[1].ds_parametro = dlg.ed_DS_SENHA_NOVA->text().trimmed();
        itens_alterados[1].alterado = true;
        btn_Aplicar->setEnabled(true);
        Timer1.setInterval(6000);
        mostra_msg(QString::fromUtf8("Clique no botão \"Aplicar\" para efetivar a troca da senha"), COR_DICA);
    }
    // Neither the dialog's fields nor its reference outlive it.
    ts_senha_atual.clear();
}

bool TfConfig::aplica_alteracoes() {
    cfg_msg_erro.clear();

    grava_ini("Preferences", "syncOnStart", QString::number(bool_para_int(cb_syncOnStart->isChecked())));
    grava_ini("Preferences", "syncOnQuit", QString::number(bool_para_int(cb_syncOnQuit->isChecked())));
    grava_ini("Preferences", "verNVini", QString::number(bool_para_int(cb_verNVini->isChecked())));
    if (impressora_carregada) {
        // A stored model or code page outside the lists stays as it was.
        if (cbxModelo->currentIndex() >= 0) grava_ini_int("PosPrinter", "Modelo", cbxModelo->currentIndex());
        grava_ini("PosPrinter", "Porta", cbxPorta->currentText().trimmed());
        if (cbxPagCodigo->currentIndex() >= 0)
            grava_ini_int("PosPrinter", "PaginaDeCodigo", cbxPagCodigo->currentIndex());
    }

    bool algum = false;
    for (const auto& it : itens_alterados) algum = algum || it.alterado;
    if (!algum) return true;

    datainfo id;
    id.id_unidade_estacao = inteiro_de(le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "0"), "ID_UNIDADE_ESTACAO");
    id.cd_key_unidade_estacao = le_ini("InfoDispositivo", "CD_KEY_UNIDADE_ESTACAO", "");

    if (!verifica_conexao_web()) {
        cfg_msg_erro = QString::fromUtf8("ERRO: Sem conexão web. Tente novamente");
        return false;
    }

    {
        FechaConexaoAoSair fim{dm->MySQL1, dm->MySQL2};
        dm->conectaire();
        le_identidade_unidade(dm->MySQL1, id);
        id.id_estacao = id_dispositivo();
    }

    itens_alterados[0].ds_parametro = cb_opValAutoCD->isChecked() ? "1" : "2";

    json_web pedido = envelope_web(id);
    pedido["ID_USUARIO_UNIDADE"] = id_usuario_logado;
    json_web parametros = json_web::array();
    for (const auto& it : itens_alterados) {
        if (!it.alterado) continue;
        json_web p;
        p["OP_OWNER"] = it.op_owner;
        p["OP_PARAMETRO"] = it.op_parametro.toStdString();
        p["DS_PARAMETRO"] = it.ds_parametro.toStdString();
        p["OP_HAS_FILE"] = bool_para_int(it.tem_arquivo);
        parametros.push_back(p);
    }
    pedido["PARAMETROS"] = parametros;

    const resposta_web r = envia_script("cadParam.php", pedido);
    if (r.falha == falha_web::vazia) {
        cfg_msg_erro = "ERRO API WEB";
        return false;
    }
    if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
        throw std::runtime_error(QString::fromUtf8("Resposta inválida do serviço web (%1)")
                                     .arg(QString::fromStdString(r.erro_leitura))
                                     .toStdString());
    if (r.id_erro != 0) {
        // A refusal without a reason in words must still be seen as one.
        cfg_msg_erro = r.ds_erro.isEmpty() ? QStringLiteral("ERRO API WEB") : r.ds_erro;
        return false;
    }

    const json_web& lista = r.campo("PARAMETROS");
    if (!lista.is_array()) throw std::runtime_error("Campo PARAMETROS inválido na resposta do servidor");
    // Every element is read before anything is written: one the service got
    // wrong leaves nothing of the answer half-stored.
    struct linha_parametro {
        qint64 dono = 0, tem_arquivo = 0, id = 0, iduu = 0;
        QString op, ds;
    };
    // A parameter id must name one row, and the user the one whose items
    // were sent: another's password or options are not this answer's to
    // write.
    const auto invalido = [](const char* nome, const QString& motivo) {
        return std::runtime_error(
            QStringLiteral("Campo %1 inválido na resposta do servidor (%2)").arg(nome, motivo).toStdString());
    };
    std::vector<linha_parametro> linhas;
    QSet<QPair<qint64, qint64>> ids_vistos;
    // One option twice under two ids would leave one of them written over
    // the other by the order of the elements.
    QSet<QPair<qint64, QString>> opcoes_vistas;
    for (const json_web& el : lista) {
        linha_parametro l;
        l.dono = json_int(el, "OP_OWNER");
        if (l.dono == 0) {
            l.tem_arquivo = json_int(el, "OP_HAS_FILE");
            l.id = json_int(el, "ID_PARAMETRO");
        } else if (l.dono == 1) {
            l.id = json_int(el, "ID_PARAMETRO");
            l.iduu = json_int(el, "ID_USUARIO_UNIDADE");
        } else if (l.dono == 2) {
            l.iduu = json_int(el, "ID_USUARIO_UNIDADE");
        } else {
            continue;  // an owner this window never sends
        }
        if (l.dono != 2) {
            if (l.id <= 0) throw invalido("ID_PARAMETRO", QStringLiteral("id não positivo: %1").arg(l.id));
            if (ids_vistos.contains({l.dono, l.id}))
                throw invalido("ID_PARAMETRO", QStringLiteral("id repetido: %1").arg(l.id));
            ids_vistos.insert({l.dono, l.id});
        }
        if (l.dono != 0 && l.iduu != id_usuario_logado)
            throw invalido("ID_USUARIO_UNIDADE", QStringLiteral("usuário não enviado: %1").arg(l.iduu));
        if (l.dono != 2) {
            l.op = json_texto(el, "OP_PARAMETRO");
            if (opcoes_vistas.contains({l.dono, l.op}))
                throw invalido("OP_PARAMETRO", QStringLiteral("opção repetida: %1").arg(l.op));
            opcoes_vistas.insert({l.dono, l.op});
        }
        l.ds = json_texto(el, "DS_PARAMETRO");
        linhas.push_back(l);
    }

    FechaConexaoAoSair fim{dm->MySQL1, dm->MySQL2};
    dm->conectaire();
    std::optional<QString> senha_gravada;
    // A row another station changed and committed while this one waited for
    // it: the answer is written once more, whole, over the committed row; a
    // row still held fails after that one wait.
    dm->com_conflito_conferido([&] {
        senha_gravada.reset();
        // The answer is stored whole or not at all: a row refused part of the
        // way leaves the rows before it unwritten too.
        TTransacao transacao(dm);
        // A user option is written over the clerk's own row of that option or
        // a new one, never over another user's row, nor over the clerk's row
        // of another option: that option would be lost, and the day refresh
        // sends a row only on the day it changes, so it might never come back.
        auto& c = dm->MySQL1;
        for (const linha_parametro& l : linhas) {
            if (l.dono != 1) continue;
            c.Close();
            c.SQL("SELECT PUS.ID_USUARIO_UNIDADE AS IDUU, PUS.OP_PARAMETRO_USR AS OPPAR FROM PARAMETRO_USR PUS "
                  "WHERE PUS.ID_PARAMETRO_USR = :IDPU;");
            c.bind_int("IDPU", l.id);
            c.Open();
            const bool existe = !c.eof();
            const bool de_outro = existe && (c.campo_nulo("IDUU") || c.campo_int("IDUU") != l.iduu);
            const bool outra_opcao = existe && !de_outro && c.campo_texto("OPPAR") != l.op;
            c.Close();
            if (de_outro) throw invalido("ID_PARAMETRO", QStringLiteral("id de outro usuário: %1").arg(l.id));
            if (outra_opcao) throw invalido("ID_PARAMETRO", QStringLiteral("id de outra opção: %1").arg(l.id));
        }
        auto& q = dm->MySQL2;
        for (const linha_parametro& l : linhas) {
            q.Close();
            if (l.dono == 0) {
                if (l.tem_arquivo != 0) {
                    // The file the unit holds goes with the option to its
                    // new id: only the day refresh brings files.
                    q.SQL("INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, FL_PARAMETRO_FILE) "
                          "SELECT FIRST 1 CAST(:IDPU AS INTEGER), CAST(:OPPAR AS VARCHAR(60)), P.FL_PARAMETRO_FILE "
                          "FROM PARAMETRO_UNI P WHERE ((P.OP_PARAMETRO_UNI = :OPPAR) AND (P.ID_PARAMETRO_UNI <> :IDPU) "
                          "AND (NOT EXISTS (SELECT 1 FROM PARAMETRO_UNI N WHERE N.ID_PARAMETRO_UNI = :IDPU))) "
                          "ORDER BY P.ID_PARAMETRO_UNI DESC;");
                    q.bind_texto("OPPAR", l.op);
                    q.bind_int("IDPU", l.id);
                    q.ExecSQL();
                    q.Close();
                }
                // The unit holds one row per option too: the option under
                // another id replaces the unit's other rows of it.
                q.SQL(SQL_APAGA_OUTRAS_OPCOES_UNIDADE);
                q.bind_texto("OPPAR", l.op);
                q.bind_int("IDPU", l.id);
                q.ExecSQL();
                q.Close();
                if (l.tem_arquivo == 0) {
                    q.SQL("UPDATE OR INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE, FL_PARAMETRO_FILE) "
                          "VALUES (:IDPU, :OPPAR, :DSPAR, :OPHFL, :PMFL) MATCHING (ID_PARAMETRO_UNI);");
                    q.bind_null("PMFL");
                } else {
                    // This window names no local file for any unit item: a
                    // file already stored stays (it arrives with the day
                    // refresh).
                    q.SQL("UPDATE OR INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, OP_HAS_FILE) "
                          "VALUES (:IDPU, :OPPAR, :DSPAR, :OPHFL) MATCHING (ID_PARAMETRO_UNI);");
                }
                q.bind_int("IDPU", l.id);
                q.bind_texto("OPPAR", l.op);
                q.bind_texto("DSPAR", l.ds);
                q.bind_int("OPHFL", l.tem_arquivo);
            } else if (l.dono == 1) {
                // The web service keeps the user's options: the option under
                // another id than the clerk's row replaces that row, so that
                // the clerk holds one row per option, as every reader of it
                // expects.
                q.SQL(SQL_APAGA_OUTRAS_OPCOES_USUARIO);
                q.bind_int("IDUU", l.iduu);
                q.bind_texto("OPPAR", l.op);
                q.bind_int("IDPU", l.id);
                q.ExecSQL();
                q.Close();
                q.SQL("UPDATE OR INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) "
                      "VALUES (:IDPU, :IDUU, :OPPAR, :DSPAR) MATCHING (ID_PARAMETRO_USR);");
                q.bind_int("IDPU", l.id);
                q.bind_int("IDUU", l.iduu);
                q.bind_texto("OPPAR", l.op);
                q.bind_texto("DSPAR", l.ds);
            } else {
                // The password is stored only as its salted hash.
                const QString hash = gera_hash_senha(l.ds);
                q.SQL("UPDATE USUARIO SET DS_SENHA = :DSPASS WHERE ID_USUARIO_UNIDADE = :IDUU;");
                q.bind_texto("DSPASS", hash);
                q.bind_int("IDUU", l.iduu);
                if (l.iduu == id_usuario_logado) senha_gravada = hash;
            }
            q.ExecSQL();
        }
        transacao.commit();
    });
    // The reference for the next password change, once it is stored.
    if (senha_gravada) itens_alterados[1].ds_parametro = *senha_gravada;
    return true;
}

void TfConfig::aplicou() {
    for (auto& it : itens_alterados) it.alterado = false;
    btn_Aplicar->setEnabled(false);
    cfg_aplicou = true;
}

void TfConfig::btn_AplicarClick() {
    mensagens::CursorEspera cursor;
    if (aplica_alteracoes()) {
        aplicou();
        mostra_msg(QString::fromUtf8("ALTERAÇÕES EFETIVADAS COM SUCESSO"), COR_DICA);
    } else {
        mostra_msg(cfg_msg_erro, COR_ERRO);
    }
}

void TfConfig::btn_OkClick() {
    mensagens::CursorEspera cursor;
    if (btn_Aplicar->isEnabled()) {
        if (aplica_alteracoes()) {
            aplicou();
            accept();
        } else {
            mostra_msg(cfg_msg_erro, COR_ERRO);
        }
        return;
    }
    QThread::msleep(200);
    accept();
}

void TfConfig::btn_closeClick() { reject(); }

void TfConfig::btn_AjudaClick() {
    mostra_msg(QString::fromUtf8("AJUDA AINDA NÃO DISPONÍVEL"), COR_ERRO);
}

void TfConfig::Timer1Timer() {
    esconde_linha_msg(lbl_msg, Timer1);
}

void TfConfig::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
