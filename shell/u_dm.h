#pragma once
// The data module: the one connection to the unit's local Firebird database,
// the five query/transaction pairs every database operation goes through, the
// connectivity probe's timer and the application state shared by all windows.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/u_sonda.h"
#include "shell/u_transacoes.h"

class Tdm;

// Raised by a query when the database refuses a statement or cannot be
// reached; the operation's own handler or the event guard deals with it.
class ErroBanco : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ErroBanco(const std::string& texto, conflito_linha conflito) : std::runtime_error(texto), conflito_(conflito) {}
    // What the database said about a row another transaction wrote.
    conflito_linha conflito() const { return conflito_; }

private:
    conflito_linha conflito_ = conflito_linha::nenhum;
};

// The text as the database's character set (WIN1252) can hold it, the way
// the workstation's code-page conversion writes it: composed first (NFC), a
// letter without a place in WIN1252 becomes its nearest letter ("Ł" -> "L"),
// anything else "?". Every WIN1252 character stays as it is. Every text bound
// to a statement goes through it.
QString texto_win1252(const QString& texto);
// Whether every character of the text has a place in WIN1252, so that it is
// stored as it is.
bool cabe_em_win1252(const QString& texto);

// A query on its own pair: close it, replace its SQL text, bind the named
// parameters, then Open (reads) or ExecSQL and Commit (writes). Outside an
// explicit transaction of the data module every statement is committed as it
// runs; inside one it joins that transaction.
class TConsulta {
public:
    TConsulta(Tdm* dono, int numero);

    void Close();
    void SQL(const QString& texto);
    // Named parameter, written without the colon ("IDPAR").
    void bind(const QString& nome, const QVariant& valor);
    void bind_int(const QString& nome, qint64 valor);
    void bind_texto(const QString& nome, const QString& valor);
    // An empty text goes to the database as NULL.
    void bind_texto_ou_null(const QString& nome, const QString& valor);
    void bind_double(const QString& nome, double valor);
    // Money kept in whole cents, bound as a decimal.
    void bind_centavos(const QString& nome, qint64 centavos);
    void bind_data(const QString& nome, const QDate& valor);
    void bind_hora(const QString& nome, const QTime& valor);
    void bind_datahora(const QString& nome, const QDateTime& valor);
    void bind_null(const QString& nome);

    // Runs a select and positions on the first row. An insert or update
    // with RETURNING is committed at once (outside an explicit
    // transaction), its one row kept for reading, so the next statement of
    // another pair already sees the new row.
    void Open();
    void ExecSQL();  // runs a statement that returns no rows
    void Commit();   // ends the pair's work; a no-op inside an explicit transaction

    bool eof() const { return fim_; }
    void Next();  // throws when a disconnection cut the rows off
    // Closed by the connection going away (desconectaire, the end of a
    // transaction): a read still in its rows then fails on its next Next().
    void fecha_pela_conexao();
    bool ativo() const { return aberta_; }
    int numero() const { return numero_; }

    QVariant campo(const QString& nome) const;
    bool campo_nulo(const QString& nome) const;
    QString campo_texto(const QString& nome) const;
    int campo_int(const QString& nome) const;
    double campo_double(const QString& nome) const;
    qint64 campo_centavos(const QString& nome) const;
    QDate campo_data(const QString& nome) const;
    QDateTime campo_datahora(const QString& nome) const;

private:
    void prepara();
    void busca();
    int indice(const QString& nome) const;

    Tdm* dono_;
    int numero_;
    QString sql_;
    std::unique_ptr<QSqlQuery> q_;
    // The row of a write with RETURNING, kept after its statement ended.
    std::optional<QSqlRecord> linha_;
    QVariantMap params_;
    mutable QHash<QString, int> colunas_;
    bool aberta_ = false;
    bool fim_ = true;
    bool interrompida_ = false;
};

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);
    ~Tdm() override;

    // Start-up: FirstAccess, station id and, on a station installed with
    // its id, connection settings and connection test. Returns false when
    // the test failed (the message has been shown and the application told
    // to end).
    bool DataModuleCreate();
    // Runs just before the message about a missing database, once the
    // engine is loaded: the program lets a shutdown end that message.
    std::function<void()> antes_aviso_sem_base;

    // Connection settings, also used by the tests to point at a database.
    void configura_conexao(const QString& host, const QString& caminho, const QString& senha);

    void conectaire();
    void desconectaire();
    bool conectado() const;
    // Told to end by a failed start-up test: from then on conectaire fails at
    // once, so the steps still run on the way out read nothing and wait on
    // no server.
    bool encerrando() const { return encerrando_; }

    QString veire_parametro(const QString& id, const QString& padrao);
    // The same value for what goes into stored rows: a missing row or a NULL
    // still gives the default, but a read that fails (the server lost, the
    // table unreadable) raises ErroBanco with the database's words, so that
    // no default taken on a failure is stored as if it were the unit's.
    QString veire_parametro_ou_falha(const QString& id, const QString& padrao);
    // A user's option, from the row every reader takes (u_opcoes).
    QString veire_parametro_usr(int id_usuario, const QString& chave, const QString& padrao);

    // Several statements as one unit of work: begin, then either commit or
    // roll back. The connection stays open while a transaction is under way.
    void inicia_transacao();
    void confirma_transacao();
    void desfaz_transacao();
    bool em_transacao() const { return em_transacao_; }

    // Runs `unidade`, work that begins and ends its own transactions (or a
    // lone statement). When it fails on a row it met after waiting for it,
    // it is run once more without waiting: a row another station changed and
    // committed meanwhile is then written over its committed version (where
    // the work checks a version, that check refuses it), and a row still
    // held fails at once, as in use. A held row thus costs one lock wait.
    // Inside a transaction of this module the work runs once: the
    // transaction's owner answers for it.
    void com_conflito_conferido(const std::function<void()>& unidade);

    QSqlDatabase& Conn() { return conn_; }

    TConsulta MySQL1{this, 1};
    TConsulta MySQL2{this, 2};
    TConsulta MySQL3{this, 3};
    TConsulta MySQL4{this, 4};
    TConsulta MySQL5{this, 5};

    QTimer tmr_chkweb;

private:
    void fecha_consultas();
    QString le_parametro(const QString& sql, const std::function<void(TConsulta&)>& liga, const QString& padrao,
                         bool falha_propaga = false);

    QString nome_conexao_;
    QSqlDatabase conn_;
    // The server as the settings name it (empty: the embedded engine), and
    // the address of it that the last attach went through.
    QString host_db_;
    std::optional<EnderecoTcp> endereco_servidor_;
    bool em_transacao_ = false;
    bool encerrando_ = false;
};

// Rolls back on scope exit unless committed, so an exception never leaves
// half an operation in the database.
class TTransacao {
public:
    explicit TTransacao(Tdm* d) : dm_(d) { dm_->inicia_transacao(); }
    ~TTransacao() {
        if (!feito_) {
            try { dm_->desfaz_transacao(); } catch (...) {}
        }
    }
    void commit() { dm_->confirma_transacao(); feito_ = true; }
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;

private:
    Tdm* dm_;
    bool feito_ = false;
};

extern Tdm* dm;

// Closes the connection when the block ends, however it ends, so that no
// operation leaves it open. The queries given are closed first: they stay
// closed also where the connection stays (a transaction under way).
class FechaConexaoAoSair {
public:
    FechaConexaoAoSair() = default;
    explicit FechaConexaoAoSair(TConsulta& q) : consultas_{&q, nullptr} {}
    FechaConexaoAoSair(TConsulta& q1, TConsulta& q2) : consultas_{&q1, &q2} {}
    ~FechaConexaoAoSair() {
        for (TConsulta* q : consultas_)
            if (q) q->Close();
        try { if (dm) dm->desconectaire(); } catch (...) {}
    }
    FechaConexaoAoSair(const FechaConexaoAoSair&) = delete;
    FechaConexaoAoSair& operator=(const FechaConexaoAoSair&) = delete;

private:
    TConsulta* consultas_[2] = {nullptr, nullptr};
};

// Application state: 1 nobody signed in (sign-in screen), 2 a user signed in.
extern int estado_app;
// Connectivity probe's last answer, and whether a probe is under way.
extern bool web_ok;
extern bool checando_web;
// The signed-in user's ID_USUARIO_UNIDADE, 0 when nobody is signed in.
extern int id_usuario_logado;

// The web service's base address, ending in "/ws/". The environment variable
// ZIRMO_URL_WS replaces the compiled default (a test or demo web service).
QString url_ws();
// The host root of url_ws ("https://host/"), where the password recovery lies.
QString url_raiz_ws();

// The station's id from the settings file (section InfoDispositivo).
extern QString id_unidade_estacao_ini;

inline constexpr const char* MSG_SEM_BASE =
    "Não foi encontrada base de dados \rPor favor, verifique a conexão com a rede local.\r\r"
    "Se necessário, contate o administrador do sistema.";
