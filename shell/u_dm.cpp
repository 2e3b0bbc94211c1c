#include "shell/u_dm.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <chrono>
#include <cmath>

#include "shell/u_conexao_servidor.h"
#include "shell/u_opcoes.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_transacoes.h"

Tdm* dm = nullptr;
int estado_app = 0;
bool web_ok = false;
bool checando_web = false;
int id_usuario_logado = 0;
QString id_unidade_estacao_ini;

namespace {
const char* const URL_WS_PADRAO = "https://www.zirmo.com.br/ws/";

QString texto_erro(QString t) {
    if (t.isEmpty()) t = QStringLiteral("Erro desconhecido no banco de dados");
    // A row another station holds: say so before the engine's own words.
    // One met after a wait and not run again to tell whether it was only
    // changed is said the same way: trying again is right for both.
    if (classifica_conflito(t, sem_espera_bloqueio()) != conflito_linha::nenhum)
        t = QString::fromUtf8(MSG_REGISTRO_EM_USO) + u' ' + t;
    // A server that did not answer, went away or cannot be reached: say so
    // before the engine's own words, which the clerk may not read.
    else if (const QString frase = frase_falha_servidor(t); !frase.isEmpty()) t = frase + u' ' + t;
    return t;
}

// The database's own words for `e`.
QString texto_banco(const QSqlError& e) {
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.text().trimmed() : t;
}

QString texto_erro(const QSqlError& e) { return texto_erro(texto_banco(e)); }

// What the client library says when a connection's socket was shut down
// under its read.
constexpr const char* LEITURA_INTERROMPIDA = "Error reading data from the connection.";

// The statement's error as raised, with what it says about another
// transaction's row.
ErroBanco erro_banco(const QSqlError& e) {
    return ErroBanco(texto_erro(e).toStdString(), classifica_conflito(e.databaseText(), sem_espera_bloqueio()));
}
}  // namespace

QString url_ws() {
    const QString env = qEnvironmentVariable("ZIRMO_URL_WS");
    return env.isEmpty() ? QString::fromLatin1(URL_WS_PADRAO) : env;
}

QString url_raiz_ws() {
    const QString base = url_ws();
    // The base address without its final "ws/" segment.
    if (base.endsWith(QLatin1String("/ws/"))) return base.left(base.size() - 3);
    // An address of another shape: the host's root.
    const int esquema = base.indexOf("://");
    const int barra = base.indexOf('/', esquema < 0 ? 0 : esquema + 3);
    return barra < 0 ? base + "/" : base.left(barra + 1);
}

// ------------------------------------------------------- text conversion

namespace {

bool cabe_win1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    switch (c) {
    case 0x20AC: case 0x201A: case 0x0192: case 0x201E: case 0x2026: case 0x2020: case 0x2021:
    case 0x02C6: case 0x2030: case 0x0160: case 0x2039: case 0x0152: case 0x017D: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x2022: case 0x2013: case 0x2014: case 0x02DC:
    case 0x2122: case 0x0161: case 0x203A: case 0x0153: case 0x017E: case 0x0178:
        return true;
    default:
        return false;
    }
}

// Letters whose nearest WIN1252 letter no decomposition gives.
char32_t letra_proxima(char32_t c) {
    switch (c) {
    case 0x0141: return U'L';  // Ł
    case 0x0142: return U'l';  // ł
    case 0x0110: return U'D';  // Đ
    case 0x0111: return U'd';  // đ
    case 0x0126: return U'H';  // Ħ
    case 0x0127: return U'h';  // ħ
    case 0x0131: return U'i';  // ı
    case 0x0166: return U'T';  // Ŧ
    case 0x0167: return U't';  // ŧ
    case 0x013F: return U'L';  // Ŀ
    case 0x0140: return U'l';  // ŀ
    case 0x2010: case 0x2011: case 0x2012: return U'-';
    default: return 0;
    }
}

}  // namespace

bool cabe_em_win1252(const QString& texto) {
    for (const QChar c : texto)
        if (!cabe_win1252(c.unicode())) return false;
    return true;
}

QString texto_win1252(const QString& texto) {
    // A text of WIN1252 characters only is already composed.
    if (cabe_em_win1252(texto)) return texto;

    const QString composto = texto.normalized(QString::NormalizationForm_C);
    QString r;
    r.reserve(composto.size());
    for (const char32_t c : composto.toUcs4()) {
        if (cabe_win1252(c)) {
            r += QChar(static_cast<char16_t>(c));
            continue;
        }
        // A mark left over after composition belongs to the letter before it.
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing) continue;
        char32_t perto = letra_proxima(c);
        if (perto == 0) {
            // The letter without its accents (a wide or styled form as its
            // plain character), when that is one WIN1252 character.
            QString base;
            for (const char32_t d : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
                const QChar::Category k = QChar::category(d);
                if (k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing)
                    continue;
                base += QString::fromUcs4(&d, 1);
            }
            if (base.size() == 1 && cabe_win1252(base.at(0).unicode()))
                perto = base.at(0).unicode();
        }
        r += QChar(static_cast<char16_t>(perto != 0 ? perto : U'?'));
    }
    return r;
}

// ---------------------------------------------------------------- TConsulta

TConsulta::TConsulta(Tdm* dono, int numero) : dono_(dono), numero_(numero) {}

void TConsulta::Close() {
    if (q_) q_->finish();
    q_.reset();
    linha_.reset();
    colunas_.clear();
    aberta_ = false;
    fim_ = true;
    interrompida_ = false;
}

void TConsulta::fecha_pela_conexao() {
    const bool no_meio = aberta_ && !fim_ && q_;
    Close();
    interrompida_ = no_meio;
}

void TConsulta::SQL(const QString& texto) {
    Close();
    // The statements are written as in an SQL console; the engine's API
    // refuses the closing semicolon.
    QString t = texto.trimmed();
    while (t.endsWith(';')) t.chop(1);
    sql_ = t;
    params_.clear();
}

void TConsulta::bind(const QString& nome, const QVariant& valor) { params_[nome] = valor; }
void TConsulta::bind_int(const QString& nome, qint64 valor) {
    if (valor >= INT32_MIN && valor <= INT32_MAX)
        params_[nome] = QVariant(static_cast<int>(valor));
    else
        params_[nome] = QVariant(valor);
}
void TConsulta::bind_texto(const QString& nome, const QString& valor) {
    params_[nome] = valor.isNull() ? QString("") : valor;
}
void TConsulta::bind_texto_ou_null(const QString& nome, const QString& valor) {
    if (valor.isEmpty())
        params_[nome] = QVariant(QMetaType::fromType<QString>());
    else
        params_[nome] = valor;
}
void TConsulta::bind_double(const QString& nome, double valor) { params_[nome] = valor; }
void TConsulta::bind_centavos(const QString& nome, qint64 centavos) {
    params_[nome] = static_cast<double>(centavos) / 100.0;
}
void TConsulta::bind_data(const QString& nome, const QDate& valor) {
    params_[nome] = valor.isValid() ? QVariant(valor) : QVariant(QMetaType::fromType<QDate>());
}
void TConsulta::bind_hora(const QString& nome, const QTime& valor) {
    params_[nome] = valor.isValid() ? QVariant(valor) : QVariant(QMetaType::fromType<QTime>());
}
void TConsulta::bind_datahora(const QString& nome, const QDateTime& valor) {
    params_[nome] = valor.isValid() ? QVariant(valor) : QVariant(QMetaType::fromType<QDateTime>());
}
void TConsulta::bind_null(const QString& nome) { params_[nome] = QVariant(QMetaType::fromType<QString>()); }

void TConsulta::prepara() {
    if (q_) q_->finish();
    q_.reset();
    linha_.reset();
    colunas_.clear();
    aberta_ = false;
    fim_ = true;
    interrompida_ = false;
    // A query opens the connection on its own when an inner operation
    // closed it.
    if (!dono_->conectado()) dono_->conectaire();
    const auto liga = [this] {
        for (auto it = params_.cbegin(); it != params_.cend(); ++it) {
            const QVariant& v = it.value();
            // The database refuses a text with a character outside its set; the
            // text is stored as the workstation would write it instead.
            if (v.metaType() == QMetaType::fromType<QString>() && !v.isNull())
                q_->bindValue(":" + it.key(), texto_win1252(v.toString()));
            else
                q_->bindValue(":" + it.key(), v);
        }
    };
    const auto executa = [this, &liga] {
        q_ = std::make_unique<QSqlQuery>(dono_->Conn());
        q_->setForwardOnly(true);
        if (q_->prepare(sql_)) {
            liga();
            if (q_->exec()) return;
        }
        const ErroBanco e = erro_banco(q_->lastError());
        q_.reset();
        throw e;
    };
    // A lone statement runs in a transaction of its own: one that met a row
    // another station changed and committed while it waited runs once more,
    // on the committed row. Inside the data module's transactions the
    // conflict goes to the operation, which answers for it.
    dono_->com_conflito_conferido(executa);
}

// A row the engine fails to deliver (a conversion or overflow while
// fetching) is an error, never the end of the rows.
void TConsulta::busca() {
    fim_ = !q_->next();
    if (fim_ && q_->lastError().isValid()) {
        const QString e = texto_erro(q_->lastError());
        Close();
        throw ErroBanco(e.toStdString());
    }
}

namespace {
// INSERT, UPDATE (also UPDATE OR INSERT), DELETE and MERGE: at most one row
// comes back, through RETURNING.
bool eh_escrita(const QString& sql) {
    static const QRegularExpression inicio(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return inicio.match(sql).hasMatch();
}
}  // namespace

void TConsulta::Open() {
    prepara();
    aberta_ = true;
    busca();
    if (eh_escrita(sql_)) {
        // The driver keeps a write that returns a row uncommitted until its
        // statement is released; release it now and keep the row.
        if (!fim_) linha_ = q_->record();
        q_->finish();
        q_.reset();
    }
}

void TConsulta::ExecSQL() {
    prepara();
    aberta_ = false;
    fim_ = true;
}

void TConsulta::Commit() {
    // Statements outside a data-module transaction are committed by the
    // driver as they run; releasing the query ends its read transaction.
    if (!dono_->em_transacao() && q_ && !aberta_) {
        q_->finish();
    }
}

void TConsulta::Next() {
    // Rows cut off by a disconnection in the middle of a read must not look
    // like the end of the rows.
    if (interrompida_)
        throw ErroBanco("Consulta fechada pela desconexão do banco de dados antes do fim dos registros");
    if (linha_) {
        linha_.reset();
        colunas_.clear();
        fim_ = true;
        return;
    }
    if (!q_ || fim_) return;
    busca();
}

int TConsulta::indice(const QString& nome) const {
    if (fim_ || (!q_ && !linha_)) throw ErroBanco(("Sem registro para ler o campo " + nome).toStdString());
    // The driver answers record() with a round trip for the column
    // descriptions; read them once per statement.
    if (colunas_.isEmpty()) {
        const QSqlRecord rec = linha_ ? *linha_ : q_->record();
        for (int i = 0; i < rec.count(); ++i) colunas_.insert(rec.fieldName(i).toUpper(), i);
    }
    const auto it = colunas_.constFind(nome.toUpper());
    if (it == colunas_.cend()) throw ErroBanco(("Campo não encontrado: " + nome).toStdString());
    return it.value();
}

QVariant TConsulta::campo(const QString& nome) const {
    const int i = indice(nome);
    return linha_ ? linha_->value(i) : q_->value(i);
}
bool TConsulta::campo_nulo(const QString& nome) const {
    const int i = indice(nome);
    return linha_ ? linha_->isNull(i) : q_->isNull(i);
}
QString TConsulta::campo_texto(const QString& nome) const {
    const QVariant v = campo(nome);
    return v.isNull() ? QString("") : v.toString();
}
int TConsulta::campo_int(const QString& nome) const {
    const QVariant v = campo(nome);
    return v.isNull() ? 0 : v.toInt();
}
double TConsulta::campo_double(const QString& nome) const {
    const QVariant v = campo(nome);
    return v.isNull() ? 0.0 : v.toDouble();
}
qint64 TConsulta::campo_centavos(const QString& nome) const {
    return static_cast<qint64>(std::llround(campo_double(nome) * 100.0));
}
QDate TConsulta::campo_data(const QString& nome) const {
    const QVariant v = campo(nome);
    if (v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<QDateTime>()) return v.toDateTime().date();
    return v.toDate();
}
QDateTime TConsulta::campo_datahora(const QString& nome) const {
    const QVariant v = campo(nome);
    if (v.isNull()) return {};
    return v.toDateTime();
}

// ---------------------------------------------------------------------- Tdm

Tdm::Tdm(QObject* parent) : QObject(parent) {
    static QAtomicInt contador;
    nome_conexao_ = QStringLiteral("Conn_%1").arg(contador.fetchAndAddRelaxed(1));
    conn_ = QSqlDatabase::addDatabase("QIBASE", nome_conexao_);
    conn_.setUserName("SYSDBA");
    conn_.setConnectOptions("ISC_DPB_LC_CTYPE=WIN1252");
    tmr_chkweb.setSingleShot(true);
    tmr_chkweb.setInterval(1200);
}

Tdm::~Tdm() {
    MySQL1.Close(); MySQL2.Close(); MySQL3.Close(); MySQL4.Close(); MySQL5.Close();
    if (conn_.isOpen()) conn_.close();
    conn_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome_conexao_);
    if (dm == this) dm = nullptr;
}

void Tdm::configura_conexao(const QString& host, const QString& caminho, const QString& senha) {
    desconectaire();
    // The address found for another server is of no use to this one.
    if (host != host_db_) endereco_servidor_.reset();
    host_db_ = host;
    // No host: the embedded engine opens the file itself. A server's address
    // is set at each attach.
    conn_.setHostName(QString());
    conn_.setDatabaseName(caminho);
    conn_.setPassword(senha);
}

bool Tdm::DataModuleCreate() {
    tmr_chkweb.setInterval(1200);
    grava_ini("Preferences", "FirstAccess", "1");
    id_unidade_estacao_ini = le_ini("InfoDispositivo", "ID_UNIDADE_ESTACAO", "");
    bool ok = true;
    // The connection is set up and tested only on a station installed with
    // its identity; without it the connection stays unconfigured.
    if (!id_unidade_estacao_ini.isEmpty()) {
        desconectaire();
        // The administrator's password is a setting of the installation,
        // never part of the program.
        configura_conexao(le_ini("Database", "HostDB", ""), le_ini("Database", "PathDB", ""),
                          le_ini("Database", "PassDB", ""));
        try {
            conectaire();
            desconectaire();
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            if (antes_aviso_sem_base) antes_aviso_sem_base();
            mensagens::mostra_aviso(nullptr, QString::fromUtf8(MSG_SEM_BASE));
            try { desconectaire(); } catch (...) {}
            encerrando_ = true;
        }
    }
    estado_app = 1;
    return ok;
}

bool Tdm::conectado() const { return conn_.isOpen(); }

void Tdm::fecha_consultas() {
    for (TConsulta* q : {&MySQL1, &MySQL2, &MySQL3, &MySQL4, &MySQL5}) q->fecha_pela_conexao();
}

void Tdm::conectaire() {
    if (encerrando_) throw ErroBanco("Programa encerrando");
    if (conn_.isOpen()) return;
    if (conn_.databaseName().isEmpty()) throw ErroBanco("Banco de dados não configurado");
    // A server: the client library would try a name's addresses one after
    // the other, each for the system's TCP connect, over two minutes for an
    // address that drops the attempt. The attach goes instead to the address
    // just found to take the connection, and the library's own connect to
    // it shares that search's bound, so a server that stops taking
    // connections in between is given up within it as well. The library
    // then waits for the server's answers of the attach without end past
    // the first: once the server took the connection, the attach's answers
    // get SEGUNDOS_ESPERA_CONEXAO, and nothing of that bound stays on the
    // attached connection.
    std::optional<EnderecoTcp> endereco;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(SEGUNDOS_ESPERA_ACEITE);
    if (!host_db_.isEmpty()) {
        QString erro;
        endereco = endereco_que_aceita(host_db_, endereco_servidor_, prazo, erro);
        endereco_servidor_.reset();
        if (!endereco) throw ErroBanco(texto_erro(erro).toStdString());
        conn_.setHostName(host_conexao(*endereco));
    }
    bool aberta = false;
    bool cortada = false;
    {
        std::optional<PrazoConexaoTcp> limite;
        if (endereco) limite.emplace(prazo, std::chrono::seconds(SEGUNDOS_ESPERA_CONEXAO));
        aberta = conn_.open();
        cortada = limite && limite->termina();
    }
    if (cortada) {
        // The server took the connection and then let an answer of the
        // attach wait past the bound: the connection was shut down, which the
        // library reports as lost. Had its last answer come just before, the
        // connection is open but shut down all the same.
        QString palavras = texto_banco(conn_.lastError());
        if (aberta) {
            conn_.close();
            palavras = QString::fromLatin1(LEITURA_INTERROMPIDA);
        }
        throw ErroBanco((QString::fromUtf8(MSG_SERVIDOR_NAO_RESPONDE) + u' ' + palavras).toStdString());
    }
    if (!aberta) {
        const QString e = texto_erro(conn_.lastError());
        throw ErroBanco(e.toStdString());
    }
    endereco_servidor_ = endereco;
}

void Tdm::desconectaire() {
    // A transaction under way keeps the connection: closing it would throw
    // away the work the transaction holds.
    if (em_transacao_) return;
    if (!conn_.isOpen()) return;
    fecha_consultas();
    conn_.close();
}

// The parameter look-ups: one text column DSPAR on MySQL5; a missing row or
// a NULL gives the caller's default and shows nothing, and so does any
// failure unless the caller asks for it to propagate.
QString Tdm::le_parametro(const QString& sql, const std::function<void(TConsulta&)>& liga,
                          const QString& padrao, bool falha_propaga) {
    QString r = padrao;
    std::optional<ErroBanco> falha;
    try {
        conectaire();
        MySQL5.Close();
        MySQL5.SQL(sql);
        liga(MySQL5);
        MySQL5.Open();
        if (!MySQL5.eof()) {
            const QVariant v = MySQL5.campo("DSPAR");
            if (!v.isNull()) r = v.toString();
        }
    } catch (const std::exception& e) {
        r = padrao;
        if (falha_propaga) falha.emplace(e.what());
    }
    MySQL5.Close();
    try { desconectaire(); } catch (...) {}
    if (falha) throw *falha;
    return r;
}

namespace {
const char* const SQL_PARAMETRO =
    "SELECT CAST(PAR.DS_PARAMETRO AS VARCHAR(300)) AS DSPAR FROM PARAMETRO PAR WHERE PAR.ID_PARAMETRO = :IDPAR;";
}  // namespace

QString Tdm::veire_parametro(const QString& id, const QString& padrao) {
    return le_parametro(SQL_PARAMETRO, [&](TConsulta& q) { q.bind_texto("IDPAR", id); }, padrao);
}

QString Tdm::veire_parametro_ou_falha(const QString& id, const QString& padrao) {
    return le_parametro(SQL_PARAMETRO, [&](TConsulta& q) { q.bind_texto("IDPAR", id); }, padrao, true);
}

QString Tdm::veire_parametro_usr(int id_usuario, const QString& chave, const QString& padrao) {
    return le_parametro(
        "SELECT CAST(" + sql_opcao_usuario(QStringLiteral(":OPPUS"), QStringLiteral(":IDUSRU")) +
            " AS VARCHAR(300)) AS DSPAR FROM RDB$DATABASE;",
        [&](TConsulta& q) {
            q.bind_int("IDUSRU", id_usuario);
            q.bind_texto("OPPUS", chave);
        },
        padrao);
}

void Tdm::inicia_transacao() {
    conectaire();
    if (em_transacao_) throw ErroBanco("Transação já iniciada");
    if (!conn_.transaction()) throw ErroBanco(texto_erro(conn_.lastError()).toStdString());
    em_transacao_ = true;
}

void Tdm::confirma_transacao() {
    if (!em_transacao_) return;
    fecha_consultas();
    const bool ok = conn_.commit();
    if (!ok) {
        const QString e = texto_erro(conn_.lastError());
        conn_.rollback();
        em_transacao_ = false;
        throw ErroBanco(e.toStdString());
    }
    em_transacao_ = false;
}

void Tdm::com_conflito_conferido(const std::function<void()>& unidade) {
    if (em_transacao_) {
        unidade();
        return;
    }
    try {
        unidade();
        return;
    } catch (const ErroBanco& e) {
        if (e.conflito() != conflito_linha::a_conferir) throw;
    }
    const SemEsperaBloqueio sem_espera;
    unidade();
}

void Tdm::desfaz_transacao() {
    if (!em_transacao_) return;
    fecha_consultas();
    conn_.rollback();
    em_transacao_ = false;
}
