#include "sync/u_procomum.h"

#include <QApplication>
#include <QHash>
#include <QAbstractButton>
#include <QMessageBox>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/u_dispositivo.h"
#include "shell/u_dm.h"
#include "shell/u_versao.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_mensagens.h"
#include "shell/u_transacoes.h"
#include "shell/u_web.h"
#include "sync/u_refresha_dia.h"

std::vector<dados_dayarrd> ar_sync_paths;
QDateTime dt_inicio_sync;
bool erro_sync = false;
bool erro_refresh_sync = false;
bool erro_upload_sync = false;
bool atualiza_versao = false;
datainfo info_unidade;
QString ds_logproc;
QString dt_per_max;
int qt_usuarios = 0;
int qt_estados = 0;
int qt_cidades = 0;
int qt_clientes = 0;
int qt_cfg_unidade = 0;
int qt_cfg_usuario = 0;
int qt_divisoes = 0;
int qt_tabprecos = 0;
int qt_prodservs = 0;
int qt_classgrps = 0;
int qt_classis = 0;
int qt_cliforcltps = 0;
int qt_especs = 0;
int qt_colabs = 0;
bool sync_em_curso = false;

namespace {

// Control characters and line or paragraph separators become blanks.
QString uma_linha(QString texto) {
    for (QChar& c : texto) {
        const QChar::Category k = c.category();
        if (k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph) c = u' ';
    }
    return texto;
}

}  // namespace

QString texto_externo_log(const QString& texto) { return uma_linha(texto.left(MAX_TEXTO_EXTERNO_LOG)); }

std::string mensagem_log(const std::exception& e) {
    // The JSON library's own messages are English and name neither the
    // member nor the position: the clerk's log gets a sentence of ours (the
    // callers' prefixes name the member).
    if (const auto* j = dynamic_cast<const json_web::exception*>(&e)) {
        if (dynamic_cast<const json_web::type_error*>(j)) return "valor de tipo inesperado";
        if (dynamic_cast<const json_web::out_of_range*>(j)) return "posição ou membro ausente";
        return "valor em formato inesperado";
    }
    return e.what();
}

void adiciona_log_sync(const QString& linha) {
    // One event, one line: a line break or a NUL that came with a message
    // must not forge lines of its own, nor reach the stored log.
    ds_logproc += QStringLiteral("\r") + uma_linha(linha.left(MAX_LINHA_LOG));
}

namespace {

// A station id in the settings file that is not a whole number ends the run
// in the caller, as a database error would.
qint64 id_estacao_ini() {
    const QString texto = le_ini(QStringLiteral("InfoDispositivo"), QStringLiteral("ID_UNIDADE_ESTACAO"),
                                 QStringLiteral("0")).trimmed();
    bool ok = false;
    const qint64 v = texto.toLongLong(&ok);
    if (!ok) throw std::runtime_error("'" + texto.toStdString() + "' não é um valor inteiro válido");
    return v;
}

}  // namespace

QString linhas_contadores_sync() {
    struct contador {
        int valor;
        const char* um;
        const char* varios;
    };
    const contador contadores[] = {
        {qt_usuarios, " usuário atualizado", " usuários atualizados"},
        {qt_estados, " estado atualizado", " estados atualizados"},
        {qt_cidades, " cidade atualizada", " cidades atualizadas"},
        {qt_clientes, " cliente atualizado", " clientes atualizados"},
        {qt_cfg_unidade, " configuração da unidade atualizada", " configurações da unidade atualizadas"},
        {qt_cfg_usuario, " configuração de usuário atualizada", " configurações de usuário atualizadas"},
        {qt_divisoes, " Divisão atualizada", " Divisões atualizadas"},
        {qt_tabprecos, " Tabela de preço atualizada", " Tabelas de preço atualizadas"},
        {qt_prodservs, " Produto/serviço atualizado", " Produtos/serviços atualizados"},
        {qt_classgrps, " Grupo de classificação atualizado", " Grupos de classificação atualizados"},
        {qt_classis, " Classificação atualizada", " Classificações atualizados"},
        {qt_cliforcltps, " Classificação de cliente atualizada", " Classificações cliente atualizadas"},
        {qt_especs, " Especialidade atualizada", " Especialidades atualizadas"},
        {qt_colabs, " Colaborador atualizado", " Colaboradores atualizados"},
    };
    QString r;
    for (const contador& c : contadores) {
        if (c.valor > 0)
            r += QStringLiteral("\r") + QString::number(c.valor) + QString::fromUtf8(c.valor == 1 ? c.um : c.varios);
    }
    return r;
}

namespace {

QDate data_web_ou_erro(const QString& texto) {
    const QDate d = le_data_web(texto.trimmed());
    if (!d.isValid()) throw std::runtime_error("'" + texto_externo_log(texto).toStdString() + "' não é uma data válida");
    return d;
}

QDateTime data_hora_web_ou_erro(const QString& texto, const char* membro = nullptr) {
    const QDateTime d = le_data_hora_web(texto.trimmed());
    if (!d.isValid())
        throw std::runtime_error((membro ? std::string(membro) + ": " : std::string()) + "'" +
                                 texto_externo_log(texto).toStdString() + "' não é uma data e hora válida");
    return d;
}

QString texto_json(const json_web& v) {
    if (!v.is_string()) throw std::runtime_error("valor não é um texto: " + mostra_json(v));
    return QString::fromStdString(v.get<std::string>());
}

// Element `i` of a list of the answer; the caller's message names the
// position.
const json_web& na_posicao(const json_web& lista, size_t i) {
    if (!lista.is_array()) throw std::runtime_error("não é uma lista: " + mostra_json(lista));
    if (i >= lista.size()) throw std::runtime_error("ausente");
    return lista[i];
}

// Reads one member of an answer; a failure's message names the member, so
// the log tells which value the web service got wrong.
template <typename F>
auto no_membro(const std::string& membro, F&& le) -> decltype(le()) {
    try {
        return le();
    } catch (const std::exception& e) {
        throw std::runtime_error(membro + ": " + mensagem_log(e));
    }
}

// A text member of the answer object; a missing one or one of another kind
// fails with its name.
QString texto_do_campo(const resposta_web& r, const char* nome) {
    const json_web& v = r.campo(nome);
    return no_membro(nome, [&] { return texto_json(v); });
}

// Ids of the station's rows, ascending; with `so_livres` only the free ones.
std::vector<int> ids_estacao(bool so_livres) {
    dm->MySQL1.Close();
    dm->MySQL1.SQL(so_livres ? "SELECT SP.ID_SYNC_PATH FROM SYNC_PATH SP WHERE ((SP.ID_UNIDADE_ESTACAO = :IDUU) AND "
                               "(SP.OP_ATIVO = 0)) ORDER BY 1 ASC;"
                             : "SELECT SP.ID_SYNC_PATH FROM SYNC_PATH SP WHERE SP.ID_UNIDADE_ESTACAO = :IDUU ORDER BY 1 ASC;");
    dm->MySQL1.bind_int("IDUU", info_unidade.id_unidade_estacao);
    dm->MySQL1.Open();
    std::vector<int> ids;
    while (!dm->MySQL1.eof()) {
        ids.push_back(dm->MySQL1.campo_int("ID_SYNC_PATH"));
        dm->MySQL1.Next();
    }
    dm->MySQL1.Close();
    return ids;
}

// Places one step into the i-th reusable row, or a new row when there is
// none; a new row's id joins the list.
void planeja_passo(std::vector<int>& reuso, size_t i, int sentido, int nr_passada, const QDate& dt_mov,
                   const QDateTime& hr_from, const QDateTime& hr_to) {
    TConsulta& q = dm->MySQL2;
    q.Close();
    if (i < reuso.size()) {
        q.SQL(QStringLiteral("UPDATE SYNC_PATH SET OP_SENTIDO = %1, NR_PASSADA = :NRPASS, DT_MOVIMENTO = :DTMOV, "
                             "HR_FROM = :HRFROM, HR_TO = :HRTO, OP_ATIVO = 1, OP_EFETIVADO = 0 WHERE ID_SYNC_PATH = :IDSP;")
                  .arg(sentido));
        q.bind_int("IDSP", reuso[i]);
    } else {
        q.SQL(QStringLiteral("INSERT INTO SYNC_PATH (ID_UNIDADE_ESTACAO, OP_SENTIDO, NR_PASSADA, DT_MOVIMENTO, HR_FROM, "
                             "HR_TO) VALUES (:IDUU, %1, :NRPASS, :DTMOV, :HRFROM, :HRTO) RETURNING (ID_SYNC_PATH);")
                  .arg(sentido));
        q.bind_int("IDUU", info_unidade.id_unidade_estacao);
    }
    q.bind_int("NRPASS", nr_passada);
    q.bind_data("DTMOV", dt_mov);
    q.bind_datahora("HRFROM", hr_from);
    q.bind_datahora("HRTO", hr_to);
    if (i < reuso.size()) {
        q.ExecSQL();
    } else {
        q.Open();
        reuso.push_back(q.campo_int("ID_SYNC_PATH"));
    }
    q.Commit();
    q.Close();
}

// The days of every station's finished and cancelled orders awaiting upload,
// ascending.
std::vector<dados_arrdays> dias_upload() {
    std::vector<dados_arrdays> dias;
    dm->MySQL2.Close();
    dm->MySQL2.SQL(
        "SELECT DISTINCT CAST(CAST(PV.DT_UPDATE AS DATE) AS VARCHAR(12)) AS DTUPDATED , 0 AS NRPASSADA FROM PEDVEN PV "
        "WHERE ((PV.OP_STATUS_ATEND>1) AND (PV.OP_CHANGED_L = 1)) ORDER BY 1 ASC;");
    dm->MySQL2.Open();
    while (!dm->MySQL2.eof()) {
        dados_arrdays d;
        d.dt_movimento = dm->MySQL2.campo_texto("DTUPDATED").trimmed();
        d.hr_from = d.dt_movimento + QStringLiteral(" 00:00:01");
        d.hr_to = d.dt_movimento + QStringLiteral(" 23:59:59");
        d.nr_passada = dm->MySQL2.campo_int("NRPASSADA");
        dias.push_back(d);
        dm->MySQL2.Next();
    }
    dm->MySQL2.Close();
    return dias;
}

// With refresh steps still pending, the orders changed since then get their
// upload days all the same, in rows free for reuse, unless the day already
// has a pending upload step: a web day that keeps failing must not hold the
// shop's sales back.
void planeja_uploads_pendentes() {
    QSet<QString> ja_planejados;
    dm->MySQL1.Close();
    dm->MySQL1.SQL("SELECT SP.DT_MOVIMENTO FROM SYNC_PATH SP WHERE ((SP.ID_UNIDADE_ESTACAO = :IDUU) AND "
                   "(SP.OP_SENTIDO = 0) AND (SP.OP_ATIVO = 1) AND (SP.OP_EFETIVADO = 0));");
    dm->MySQL1.bind_int("IDUU", info_unidade.id_unidade_estacao);
    dm->MySQL1.Open();
    while (!dm->MySQL1.eof()) {
        ja_planejados.insert(formata_data_web(dm->MySQL1.campo_data("DT_MOVIMENTO")));
        dm->MySQL1.Next();
    }
    dm->MySQL1.Close();

    std::vector<dados_arrdays> novos;
    for (const dados_arrdays& d : dias_upload())
        if (!ja_planejados.contains(d.dt_movimento)) novos.push_back(d);
    if (novos.empty()) return;
    std::vector<int> reuso = ids_estacao(true);
    for (size_t i = 0; i < novos.size(); ++i) {
        const dados_arrdays& d = novos[i];
        planeja_passo(reuso, i, 0, d.nr_passada, data_web_ou_erro(d.dt_movimento), data_hora_web_ou_erro(d.hr_from),
                      data_hora_web_ou_erro(d.hr_to));
    }
}

// The outdated-version question: a warning whose heading stands above its
// text, No the default and Esc answering No. The normal cursor shows while
// it is open; the run's hourglass comes back when it closes.
bool pergunta_versao_desatualizada(QWidget* dono) {
    const QString legenda = QStringLiteral("ERRO AO ATUALIZAR");
    const QString titulo = QStringLiteral("Versão desatualizada");
    const QString texto = QStringLiteral(
        "Existe uma nova versão deste sistema disponível.\rNão será possível sincronizar os dados até que a nova "
        "versão seja instalada.\r\rDeseja processar a atualização de versão agora?");
    if (mensagens::em_modo_teste()) return mensagens::pergunta_sim_nao(dono, titulo + "\r\r" + texto, legenda);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Warning, legenda, titulo, QMessageBox::Yes | QMessageBox::No, dono);
    box.setInformativeText(QString(texto).replace(u'\r', u'\n'));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    const bool sim = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return sim;
}

// The ids one element of the upload answer gives back: the order's, and
// those of its items ("PS") and receipts ("RC").
struct retorno_filho {
    bool item = false;
    qint64 id_l = 0;
    qint64 id_w = 0;
};
struct retorno_pedido {
    qint64 id_l = 0;
    qint64 id_w = 0;
    std::vector<retorno_filho> filhos;
};

// At most this many lines of the run log for the elements of one upload
// answer, and at most this many orders named on the line of the orders an
// answer left out (which stays under MAX_LINHA_LOG with ids of ten digits).
constexpr int MAX_LINHAS_RESPOSTA_LOG = 50;
constexpr int MAX_PEDIDOS_AUSENTES_LOG = 20;

// The run log's lines for the elements of one upload answer. An answer of
// thousands of bad elements must not make the log as long, yet no warning
// may take the place of an error: the errors come first, the warnings fill
// what the cap leaves, and one last line counts by kind what was left out.
// Errors are capped too (the first ones show what went wrong; a hostile
// answer must not flood the log), never silently.
class LinhasResposta {
public:
    explicit LinhasResposta(const QString& dia) : dia_(dia) {}
    void erro(const QString& texto) { guarda(erros_, total_erros_, texto); }
    void aviso(const QString& texto) { guarda(avisos_, total_avisos_, texto); }

    // Writes the kept lines to the run log; what comes after is logged
    // anew.
    void descarrega() {
        const qsizetype vagas = MAX_LINHAS_RESPOSTA_LOG - erros_.size();
        const qsizetype avisos_mostrados = std::min(avisos_.size(), vagas);
        for (const QString& l : std::as_const(erros_)) adiciona_log_sync(cabeca(true) + l);
        for (qsizetype i = 0; i < avisos_mostrados; ++i) adiciona_log_sync(cabeca(false) + avisos_[i]);
        const qint64 erros_omitidos = total_erros_ - erros_.size();
        const qint64 avisos_omitidos = total_avisos_ - avisos_mostrados;
        if (erros_omitidos + avisos_omitidos > 0) {
            QStringList partes;
            if (erros_omitidos > 0)
                partes << QStringLiteral("%1 %2").arg(erros_omitidos).arg(erros_omitidos == 1 ? "erro" : "erros");
            if (avisos_omitidos > 0)
                partes << QStringLiteral("%1 %2").arg(avisos_omitidos).arg(avisos_omitidos == 1 ? "aviso" : "avisos");
            const qint64 n = erros_omitidos + avisos_omitidos;
            const QString omitidas =
                n == 1 ? QStringLiteral("mais 1 linha omitida") : QStringLiteral("mais %1 linhas omitidas").arg(n);
            adiciona_log_sync(cabeca(erros_omitidos > 0) + omitidas + QStringLiteral(" (") +
                              partes.join(QStringLiteral(" e ")) + u')');
        }
        erros_.clear();
        avisos_.clear();
        total_erros_ = total_avisos_ = 0;
    }

private:
    static void guarda(QStringList& linhas, qint64& total, const QString& texto) {
        if (linhas.size() < MAX_LINHAS_RESPOSTA_LOG) linhas << texto;
        ++total;
    }
    QString cabeca(bool erro) const {
        return (erro ? QStringLiteral("ERRO [") : QStringLiteral("AVISO [")) + dia_ + QStringLiteral("]: PEDVEN: ");
    }

    QString dia_;
    QStringList erros_;
    QStringList avisos_;
    qint64 total_erros_ = 0;
    qint64 total_avisos_ = 0;
};

// The line naming the orders of one upload that its answer, accepted, left
// out: they keep their marks and go up again with every run, so the log
// says which. The first ids, in ascending order, then how many more.
QString linha_pedidos_ausentes(const QString& dia, QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    const QString cabeca = QStringLiteral("AVISO [") + dia + QStringLiteral("]: PEDVEN: ");
    if (ids.size() == 1) return cabeca + QStringLiteral("pedido %1: não consta na resposta").arg(ids.front());
    QStringList nomes;
    for (qsizetype i = 0; i < ids.size() && i < MAX_PEDIDOS_AUSENTES_LOG; ++i) nomes << QString::number(ids[i]);
    QString linha = cabeca + QStringLiteral("%1 pedidos não constam na resposta: ").arg(ids.size()) +
                    nomes.join(QStringLiteral(", "));
    if (ids.size() > MAX_PEDIDOS_AUSENTES_LOG)
        linha += QStringLiteral(" e mais %1").arg(ids.size() - MAX_PEDIDOS_AUSENTES_LOG);
    return linha;
}

// An answer whose ids cannot all be true: written, it would give one web id
// to two rows, and a later change or cancellation would reach the wrong
// order on the web.
class RetornoAmbiguo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An id of the answer: a positive 32-bit integer at position `i` of `lista`;
// the message names the position.
qint64 id_na_posicao(const json_web& lista, size_t i, const char* qual) {
    return no_membro("posição " + std::to_string(i), [&] {
        const qint64 v = inteiro_json_32(na_posicao(lista, i));
        if (v <= 0) throw std::runtime_error(std::string(qual) + " inválido: " + std::to_string(v));
        return v;
    });
}

// Reads one element of the upload answer whole. `quem` becomes "pedido <local
// id>" and `id_l` that id once it is read, so a failure names the order and
// the member.
retorno_pedido le_retorno_pedido(const json_web& el, QString& quem, std::optional<qint64>& id_l) {
    if (!el.is_array()) throw std::runtime_error("não é uma lista: " + mostra_json(el));
    retorno_pedido r;
    r.id_l = id_na_posicao(el, 0, "id local");
    id_l = r.id_l;
    quem = QStringLiteral("pedido %1").arg(r.id_l);
    r.id_w = id_na_posicao(el, 1, "id web");
    if (el.size() > 3) throw std::runtime_error("elemento com " + std::to_string(el.size()) + " membros (2 ou 3 esperados)");
    if (el.size() != 3) return r;
    const json_web& entradas = el[2];
    if (!entradas.is_array()) throw std::runtime_error("posição 2: não é uma lista de entradas: " + mostra_json(entradas));
    for (size_t k = 0; k < entradas.size(); ++k) {
        const json_web& entrada = entradas[k];
        const std::string onde = "posição 2: entrada " + std::to_string(k);
        if (!entrada.is_array()) throw std::runtime_error(onde + ": não é uma lista: " + mostra_json(entrada));
        const std::string tag =
            no_membro(onde + ": posição 0", [&] { return texto_json(na_posicao(entrada, 0)).toStdString(); });
        // Entries of any other kind are not ours to store.
        if (tag != "PS" && tag != "RC") continue;
        retorno_filho f;
        f.item = tag == "PS";
        f.id_l = no_membro(onde, [&] { return id_na_posicao(entrada, 1, "id local"); });
        f.id_w = no_membro(onde, [&] { return id_na_posicao(entrada, 3, "id web"); });
        r.filhos.push_back(f);
    }
    return r;
}

QString nome_filho(bool item) { return item ? QStringLiteral("item") : QStringLiteral("recebimento"); }

// What the upload sent: each order's last change, as the database holds it
// (to the 1/10,000 s), and the ids of its items and receipts.
struct pedido_enviado {
    QString dt_update;
    QSet<qint64> itens;
    QSet<qint64> recebtos;
};

// How often each id appears among the elements of one answer. Every id that
// can be read counts, also in an element that is bad in another place: a bad
// element must not hide that a sound one shares its ids.
struct contagem_retorno {
    QHash<qint64, int> pedidos;
    QHash<qint64, int> pedidos_web;
    QHash<QPair<bool, qint64>, int> filhos;
    QHash<QPair<bool, qint64>, int> filhos_web;

    explicit contagem_retorno(const json_web& lista) {
        const auto id = [](const json_web& l, size_t i) -> std::optional<qint64> {
            if (!l.is_array() || i >= l.size()) return std::nullopt;
            return inteiro_json(l[i]);
        };
        for (const json_web& el : lista) {
            if (const auto l = id(el, 0)) ++pedidos[*l];
            if (const auto w = id(el, 1)) ++pedidos_web[*w];
            if (!el.is_array() || el.size() < 3 || !el[2].is_array()) continue;
            for (const json_web& entrada : el[2]) {
                if (!entrada.is_array() || entrada.empty() || !entrada[0].is_string()) continue;
                const std::string tag = entrada[0].get<std::string>();
                if (tag != "PS" && tag != "RC") continue;
                if (const auto l = id(entrada, 1)) ++filhos[{tag == "PS", *l}];
                if (const auto w = id(entrada, 3)) ++filhos_web[{tag == "PS", *w}];
            }
        }
    }
};

// Why an element that names an order of this upload is not to be written
// (an id the answer repeats, a child not sent with the order); empty when
// nothing in the answer itself stands against it.
QString motivo_recusa(const retorno_pedido& r, const pedido_enviado& enviado, const contagem_retorno& n) {
    if (n.pedidos.value(r.id_l) > 1) return QStringLiteral("pedido repetido na resposta");
    if (n.pedidos_web.value(r.id_w) > 1) return QStringLiteral("id web %1 repetido na resposta").arg(r.id_w);
    for (const retorno_filho& f : r.filhos) {
        const QString nome = nome_filho(f.item);
        if (!(f.item ? enviado.itens : enviado.recebtos).contains(f.id_l))
            return QStringLiteral("%1 %2 não enviado com este pedido").arg(nome).arg(f.id_l);
        if (n.filhos.value({f.item, f.id_l}) > 1)
            return QStringLiteral("%1 %2 repetido na resposta").arg(nome).arg(f.id_l);
        if (n.filhos_web.value({f.item, f.id_w}) > 1)
            return QStringLiteral("id web %1 do %2 %3 repetido na resposta").arg(f.id_w).arg(nome).arg(f.id_l);
    }
    return QString();
}

// Fails with RetornoAmbiguo when another row already holds the web id the
// answer gives one of this order's rows.
void confere_id_web_livre(TConsulta& q, const char* sql, qint64 id_w, qint64 id_l, const QString& nome) {
    q.Close();
    q.SQL(sql);
    q.bind_int("IDW", id_w);
    q.bind_int("IDL", id_l);
    q.Open();
    const bool tomado = !q.eof();
    const int dono = tomado ? q.campo_int("ID_DONO") : 0;
    q.Close();
    if (tomado)
        throw RetornoAmbiguo(QStringLiteral("id web %1 já pertence ao %2 %3").arg(id_w).arg(nome).arg(dono).toStdString());
}

// Fails with RetornoAmbiguo when another row holds a web id the element
// gives the order or one of its children.
void confere_ids_livres(TConsulta& q, const retorno_pedido& lido) {
    confere_id_web_livre(q,
                         "SELECT FIRST 1 PV.ID_PEDVEN_L AS ID_DONO FROM PEDVEN PV WHERE PV.ID_PEDVEN_WPK = :IDW "
                         "AND PV.ID_PEDVEN_L <> :IDL;",
                         lido.id_w, lido.id_l, QStringLiteral("pedido"));
    for (const retorno_filho& filho : lido.filhos)
        confere_id_web_livre(q,
                             filho.item ? "SELECT FIRST 1 PP.ID_PEDVEN_PRODSERV_L AS ID_DONO FROM PEDVEN_PRODSERV "
                                          "PP WHERE PP.ID_PEDVEN_PRODSERV_WPK = :IDW AND "
                                          "PP.ID_PEDVEN_PRODSERV_L <> :IDL;"
                                        : "SELECT FIRST 1 PR.ID_PEDVEN_RECEBTO_L AS ID_DONO FROM PEDVEN_RECEBTO "
                                          "PR WHERE PR.ID_PEDVEN_RECEBTO_WPK = :IDW AND "
                                          "PR.ID_PEDVEN_RECEBTO_L <> :IDL;",
                             filho.id_w, filho.id_l, nome_filho(filho.item));
}

// Writes back one element of the upload answer: the order's web id and, when
// the order is still as it was sent (its last change compared as the
// database's text of it, at the column's own precision), the end of its
// mark; then the web ids of the items and receipts the element lists. All
// of it is one unit of work, committed once: a failure part of the way
// leaves the order marked with none of it written. A web id that another row
// holds by now (another station wrote it meanwhile) stops it before
// anything is written.
void grava_retorno_pedido(const retorno_pedido& lido, const QString& dt_update_enviado) {
    // A row of the order that another station (writing back the same
    // answer) changed and committed while this transaction waited for it:
    // the transaction is undone, and the order is written once more, whole,
    // on the committed rows. A row another station still holds fails the
    // order after one wait; it keeps its mark for the next run.
    dm->com_conflito_conferido([&] {
        TTransacao transacao(dm);
        TConsulta& u = dm->MySQL2;
        confere_ids_livres(u, lido);
        u.SQL("UPDATE PEDVEN SET ID_PEDVEN_WPK = :IDPVW, OP_CHANGED_L = IIF(CAST(DT_UPDATE AS VARCHAR(32)) = "
              ":DTUPD, 0, OP_CHANGED_L) WHERE (ID_PEDVEN_L = :IDPVL);");
        u.bind_int("IDPVW", lido.id_w);
        u.bind_texto("DTUPD", dt_update_enviado);
        u.bind_int("IDPVL", lido.id_l);
        u.ExecSQL();
        u.Close();
        for (const retorno_filho& filho : lido.filhos) {
            u.SQL(filho.item
                      ? "UPDATE PEDVEN_PRODSERV SET ID_PEDVEN_PRODSERV_WPK = :IDW WHERE ID_PEDVEN_PRODSERV_L = "
                        ":IDL AND ID_PEDVEN_L = :IDPVL;"
                      : "UPDATE PEDVEN_RECEBTO SET ID_PEDVEN_RECEBTO_WPK = :IDW WHERE ID_PEDVEN_RECEBTO_L = :IDL "
                        "AND ID_PEDVEN_L = :IDPVL;");
            u.bind_int("IDW", filho.id_w);
            u.bind_int("IDL", filho.id_l);
            u.bind_int("IDPVL", lido.id_l);
            u.ExecSQL();
            u.Close();
        }
        transacao.commit();
    });
}

}  // namespace

void prepara_sync(QWidget* dono) {
    ar_sync_paths.clear();
    dt_inicio_sync = QDateTime::currentDateTime();
    erro_sync = false;
    erro_refresh_sync = false;
    erro_upload_sync = false;
    atualiza_versao = false;
    for (int* c : {&qt_usuarios, &qt_estados, &qt_cidades, &qt_clientes, &qt_cfg_unidade, &qt_cfg_usuario,
                   &qt_divisoes, &qt_tabprecos, &qt_prodservs, &qt_classgrps, &qt_classis, &qt_cliforcltps,
                   &qt_especs, &qt_colabs})
        *c = 0;

    info_unidade.id_unidade_estacao = id_estacao_ini();
    info_unidade.cd_key_unidade_estacao =
        le_ini(QStringLiteral("InfoDispositivo"), QStringLiteral("CD_KEY_UNIDADE_ESTACAO"), QString());
    info_unidade.nm_estacao = le_ini(QStringLiteral("InfoDispositivo"), QStringLiteral("NM_ESTACAO"), QString());
    info_unidade.dt_last_updt = dm->veire_parametro(QStringLiteral("pDT_LAST_UPDT"), QStringLiteral("2005-01-01 00:00:01"));

    ds_logproc = formata_data_hora(dt_inicio_sync) + QStringLiteral(" - ") + info_unidade.nm_estacao;

    int pendentes_refresh = 0;
    int pendentes_upload = 0;
    {
        FechaConexaoAoSair fecha;
        dm->conectaire();
        le_identidade_unidade(dm->MySQL1, info_unidade, true);
        info_unidade.id_estacao = id_dispositivo();

        dm->MySQL1.SQL(
            "SELECT COALESCE((SELECT COUNT(*) FROM SYNC_PATH SP WHERE (SP.ID_UNIDADE_ESTACAO = :IDUU) AND "
            "(SP.OP_ATIVO = 1) AND (SP.OP_EFETIVADO = 0) AND (SP.OP_SENTIDO = 1)),0) AS QTREFRESH, "
            "COALESCE((SELECT COUNT(*) FROM SYNC_PATH SP WHERE (SP.ID_UNIDADE_ESTACAO = :IDUU) AND "
            "(SP.OP_ATIVO = 1) AND (SP.OP_EFETIVADO = 0) AND (SP.OP_SENTIDO <> 1)),0) AS QTUPLOAD FROM RDB$DATABASE;");
        dm->MySQL1.bind_int("IDUU", info_unidade.id_unidade_estacao);
        dm->MySQL1.Open();
        pendentes_refresh = dm->MySQL1.campo_int("QTREFRESH");
        pendentes_upload = dm->MySQL1.campo_int("QTUPLOAD");
        dm->MySQL1.Close();

        if (pendentes_refresh > 0) planeja_uploads_pendentes();
    }

    // Refresh steps left pending by an earlier run are resumed before
    // anything new is planned. Upload days left pending (a day the web
    // refused) hold no planning back: it plans them again from the orders
    // still marked, beside the web's new days.
    if (pendentes_refresh == 0) {
        lista_dias_refreshar(dono);
        if (erro_sync) erro_refresh_sync = true;
    }

    // A failed planning loads no step, except that upload days which were
    // already waiting still go up: the sales never wait on the planning.
    const bool so_uploads = erro_sync && pendentes_refresh == 0 && pendentes_upload > 0;
    if (!erro_sync || so_uploads) {
        FechaConexaoAoSair fecha;
        dm->conectaire();
        dm->MySQL1.Close();
        dm->MySQL1.SQL(
            "SELECT SP.ID_SYNC_PATH, SP.OP_SENTIDO, SP.NR_PASSADA, SP.DT_MOVIMENTO, SP.HR_FROM, SP.HR_TO FROM SYNC_PATH "
            "SP WHERE ((SP.ID_UNIDADE_ESTACAO = :IDUU) AND (SP.OP_ATIVO=1) AND (SP.OP_EFETIVADO=0)) ORDER BY 1 ASC;");
        dm->MySQL1.bind_int("IDUU", info_unidade.id_unidade_estacao);
        dm->MySQL1.Open();
        while (!dm->MySQL1.eof()) {
            dados_dayarrd p;
            p.id_sync_path = dm->MySQL1.campo_int("ID_SYNC_PATH");
            p.op_sentido = dm->MySQL1.campo_int("OP_SENTIDO");
            p.nr_passada = dm->MySQL1.campo_int("NR_PASSADA");
            p.dt_movimento = formata_data_web(dm->MySQL1.campo_data("DT_MOVIMENTO"));
            p.hr_from = formata_data_hora_web(dm->MySQL1.campo_datahora("HR_FROM"));
            p.hr_to = formata_data_hora_web(dm->MySQL1.campo_datahora("HR_TO"));
            if (!so_uploads || p.op_sentido != 1) ar_sync_paths.push_back(p);
            dm->MySQL1.Next();
        }
        dm->MySQL1.Close();
        // Uploads first, by day, then the refresh days in the order planned:
        // a refresh step that fails holds back the refresh steps after it,
        // never the sales.
        std::stable_sort(ar_sync_paths.begin(), ar_sync_paths.end(),
                         [](const dados_dayarrd& a, const dados_dayarrd& b) {
                             if (a.op_sentido != b.op_sentido) return a.op_sentido == 0;
                             return a.op_sentido == 0 && a.dt_movimento < b.dt_movimento;
                         });
    }
}

void lista_dias_refreshar(QWidget* dono) {
    std::vector<int> reuso;
    {
        FechaConexaoAoSair fecha;
        dm->conectaire();
        dm->MySQL2.Close();
        dm->MySQL2.SQL("UPDATE SYNC_PATH SET OP_ATIVO = 0, OP_EFETIVADO = 0 WHERE ID_UNIDADE_ESTACAO = :IDUU;");
        dm->MySQL2.bind_int("IDUU", info_unidade.id_unidade_estacao);
        dm->MySQL2.ExecSQL();
        dm->MySQL2.Commit();
        dm->MySQL2.Close();

        reuso = ids_estacao(false);

        // Every station's changed orders: the first station to upload a day
        // clears the marks for all.
        const std::vector<dados_arrdays> dias = dias_upload();

        for (size_t i = 0; i < dias.size(); ++i) {
            const dados_arrdays& d = dias[i];
            planeja_passo(reuso, i, 0, d.nr_passada, data_web_ou_erro(d.dt_movimento), data_hora_web_ou_erro(d.hr_from),
                          data_hora_web_ou_erro(d.hr_to));
        }

        reuso = ids_estacao(true);
    }

    if (!verifica_conexao_web()) {
        erro_sync = true;
        adiciona_log_sync(QStringLiteral("Falha ao atualizar (sem conexão web)"));
        return;
    }

    json_web pedido = envelope_web(info_unidade);
    pedido["DT_LAST_UPDT"] = info_unidade.dt_last_updt.toStdString();
    pedido["ID_UE"] = id_estacao_ini();
    pedido["ID_UDB"] = info_unidade.id_unidade_database;
    pedido["OP_FA"] = le_ini_int(QStringLiteral("Preferences"), QStringLiteral("FirstAccess"), 1);
    pedido["NR_V_DSK"] = chave_versao(versao_instalada()).toStdString();

    const resposta_web r = envia_script(QStringLiteral("lstDiasRefreshar2.php"), pedido);
    if (r.falha == falha_web::vazia) {
        erro_sync = true;
        adiciona_log_sync(QStringLiteral("ERRO API WEB"));
        return;
    }

    try {
        if (r.falha != falha_web::nenhuma && r.falha != falha_web::id_erro)
            throw std::runtime_error(r.erro_leitura);
        if (r.id_erro == 5) {
            erro_sync = true;
            const bool sim = pergunta_versao_desatualizada(dono);
            adiciona_log_sync(QStringLiteral("Versao desatualizada"));
            // The refresh command opens the update once its cursor is back.
            if (sim) atualiza_versao = true;
            return;
        }
        if (r.id_erro != 0) {
            erro_sync = true;
            const QString ds_erro = texto_do_campo(r, "DS_ERRO");
            adiciona_log_sync(QStringLiteral("ERRO API WEB: ") + texto_externo_log(ds_erro));
            return;
        }

        // The web service accepted this station's planning: it is no longer
        // its first access, whatever the days below hold.
        grava_ini(QStringLiteral("Preferences"), QStringLiteral("FirstAccess"), QStringLiteral("0"));

        // The days are read and checked before a step or the watermark is
        // written: an end of period that is no date-time must never become
        // the watermark sent back on the next planning.
        struct dia_refresh {
            QDate dia;
            int passada = 0;
            QDateTime de;
            QDateTime ate;
        };
        std::vector<dia_refresh> plano;
        const qint64 qt_dias =
            no_membro("QT_DIAS_REFRESHAR", [&] { return inteiro_json_32(r.campo("QT_DIAS_REFRESHAR")); });
        QString per_max_recebido;
        if (qt_dias != 0) {
            per_max_recebido = texto_do_campo(r, "DT_PER_MAX");
            const QString per_max = per_max_recebido.trimmed();
            data_hora_web_ou_erro(per_max, "DT_PER_MAX");
            if (r.objeto.contains("DIAS_REFRESHAR")) {
                const json_web& dias = r.objeto.at("DIAS_REFRESHAR");
                if (!dias.is_array()) throw std::runtime_error("DIAS_REFRESHAR não é uma lista");
                if (!dias.empty()) {
                    const QString per_min = texto_do_campo(r, "DT_PER_MIN").trimmed();
                    data_hora_web_ou_erro(per_min, "DT_PER_MIN");
                    for (size_t i = 0; i < dias.size(); ++i) {
                        const std::string elemento = "DIAS_REFRESHAR: elemento " + std::to_string(i);
                        if (!dias[i].is_array()) throw std::runtime_error(elemento + ": não é uma lista");
                        dia_refresh d = no_membro(elemento + ": posição 0", [&] {
                            const QString dia = texto_json(na_posicao(dias[i], 0)).trimmed();
                            dia_refresh lido;
                            lido.de = dia == per_min.left(10) ? data_hora_web_ou_erro(per_min)
                                                              : data_hora_web_ou_erro(dia + " 00:00:01");
                            lido.ate = dia == per_max.left(10) ? data_hora_web_ou_erro(per_max)
                                                               : data_hora_web_ou_erro(dia + " 23:59:59");
                            lido.dia = data_web_ou_erro(dia);
                            return lido;
                        });
                        d.passada = static_cast<int>(
                            no_membro(elemento + ": posição 1", [&] { return inteiro_json_32(na_posicao(dias[i], 1)); }));
                        plano.push_back(d);
                    }
                }
            }
        }

        if (qt_dias == 0) {
            adiciona_log_sync(QStringLiteral("Sem atualizações."));
        } else {
            dt_per_max = per_max_recebido;
            if (!plano.empty()) {
                FechaConexaoAoSair fecha;
                dm->conectaire();
                for (size_t i = 0; i < plano.size(); ++i)
                    planeja_passo(reuso, i, 1, plano[i].passada, plano[i].dia, plano[i].de, plano[i].ate);
            }
            grava_ini(QStringLiteral("Controls"), QStringLiteral("pDT_LAST_UPDT"), dt_per_max);
        }
        grava_ini(QStringLiteral("Controls"), QStringLiteral("FirstSync"), QStringLiteral("0"));
    } catch (const std::exception& e) {
        erro_sync = true;
        adiciona_log_sync(QStringLiteral("Erro: ") + QString::fromStdString(mensagem_log(e)));
    }
}

bool refresha_dia_l2w(qint64 id_unidade, const QString& cd_key_unidade, const QString& dt_movimento,
                      const QString& hr_from, const QString& hr_to, int nr_passada) {
    Q_UNUSED(hr_from);
    Q_UNUSED(hr_to);
    FechaConexaoAoSair fecha;
    LinhasResposta linhas(dt_movimento);
    try {
        json_web pedido;
        pedido["ID_UNIDADE"] = id_unidade;
        pedido["CD_KEY_UNIDADE"] = cd_key_unidade.toStdString();
        pedido["DT_MOV"] = dt_movimento.toStdString();
        pedido["NR_PASS"] = nr_passada;

        // A change made while the request is under way keeps the order
        // marked for the next upload; ids the answer names that were not
        // sent are never written.
        QHash<qint64, pedido_enviado> enviados;
        if (nr_passada == 0) {
            const QDate dia = data_web_ou_erro(dt_movimento);
            json_web pedidos = json_web::array();
            dm->conectaire();
            TConsulta& q = dm->MySQL2;
            q.Close();
            q.SQL("SELECT PV.ID_PEDVEN_L, COALESCE(PV.ID_PEDVEN_WPK,0) AS ID_PEDVEN_WPK, PV.ID_UNIDADE_DATABASE, "
                  "PV.ID_PEDVEN_LPK, PV.TP_FRETE, LEFT(CAST(PV.DTHR_PEDVEN AS VARCHAR(32)),19) AS DTHR_PEDVEN, "
                  "COALESCE(LEFT(CAST(PV.DT_FINALIZACAO AS VARCHAR(32)),19),'') AS DT_FINALIZACAO, PV.ID_CLIFOR, "
                  "COALESCE(PV.DS_FORMA_PAGTO_PREV, '') AS DS_FORMA_PAGTO_PREV, PV.OP_TROCO, PV.VL_TROCO_PARA, "
                  "PV.OP_STATUS, PV.OP_STATUS_ATEND, COALESCE(PV.DS_OBSERVACOES, '') AS DS_OBSERVACOES, "
                  "LEFT(CAST(PV.DT_ADD AS VARCHAR(32)),19) AS DT_ADD, CAST(PV.DT_UPDATE AS VARCHAR(32)) AS DT_UPDATE_TXT "
                  "FROM PEDVEN PV WHERE "
                  "((OP_STATUS_ATEND>1) AND (PV.OP_CHANGED_L = 1) AND (CAST(PV.DT_UPDATE AS DATE) = :DTA)) ORDER BY 1 ASC;");
            q.bind_data("DTA", dia);
            q.Open();
            while (!q.eof()) {
                const int id_pedven = q.campo_int("ID_PEDVEN_L");
                pedido_enviado& enviado = enviados[id_pedven];
                enviado.dt_update = q.campo_texto("DT_UPDATE_TXT");
                json_web pv;
                pv["ID_PEDVEN_L"] = id_pedven;
                pv["ID_PEDVEN_WPK"] = q.campo_int("ID_PEDVEN_WPK");
                pv["ID_UNIDADE_DATABASE"] = q.campo_int("ID_UNIDADE_DATABASE");
                pv["ID_PEDVEN_LPK"] = q.campo_int("ID_PEDVEN_LPK");
                pv["TP_FRETE"] = q.campo_int("TP_FRETE");
                pv["DTHR_PEDVEN"] = q.campo_texto("DTHR_PEDVEN").toStdString();
                pv["DT_FINALIZACAO"] = q.campo_texto("DT_FINALIZACAO").toStdString();
                pv["ID_CLIFOR"] = q.campo_int("ID_CLIFOR");
                pv["DS_FORMA_PAGTO_PREV"] = q.campo_texto("DS_FORMA_PAGTO_PREV").toStdString();
                pv["OP_TROCO"] = q.campo_int("OP_TROCO");
                pv["VL_TROCO_PARA"] = decimal_web_centavos(q.campo_centavos("VL_TROCO_PARA")).toStdString();
                pv["OP_STATUS"] = q.campo_int("OP_STATUS");
                pv["OP_STATUS_ATEND"] = q.campo_int("OP_STATUS_ATEND");
                pv["DS_OBSERVACOES"] = q.campo_texto("DS_OBSERVACOES").toStdString();
                pv["DT_ADD"] = q.campo_texto("DT_ADD").toStdString();

                TConsulta& f = dm->MySQL3;
                f.Close();
                f.SQL("SELECT PP.ID_PEDVEN_PRODSERV_L, PP.ID_PEDVEN_PRODSERV_LPK, COALESCE(PP.ID_PEDVEN_PRODSERV_WPK,0) AS "
                      "ID_PEDVEN_PRODSERV_WPK, PP.ID_PRODSERV, PP.QT_VENDA, PP.VL_UNITARIO, PP.VL_TOTAL, PP.VL_DESCONTO, "
                      "PP.VL_TOTAL_FINAL FROM PEDVEN_PRODSERV PP WHERE (PP.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
                f.bind_int("IDPVL", id_pedven);
                f.Open();
                json_web itens = json_web::array();
                while (!f.eof()) {
                    json_web it;
                    it["ID_PEDVEN_PRODSERV_L"] = f.campo_int("ID_PEDVEN_PRODSERV_L");
                    enviado.itens.insert(f.campo_int("ID_PEDVEN_PRODSERV_L"));
                    it["ID_PEDVEN_PRODSERV_LPK"] = f.campo_int("ID_PEDVEN_PRODSERV_LPK");
                    it["ID_PEDVEN_PRODSERV_WPK"] = f.campo_int("ID_PEDVEN_PRODSERV_WPK");
                    it["ID_PRODSERV"] = f.campo_int("ID_PRODSERV");
                    it["QT_VENDA"] = decimal_web(f.campo_double("QT_VENDA"), 3).toStdString();
                    it["VL_UNITARIO"] = decimal_web_centavos(f.campo_centavos("VL_UNITARIO")).toStdString();
                    it["VL_TOTAL"] = decimal_web_centavos(f.campo_centavos("VL_TOTAL")).toStdString();
                    it["VL_DESCONTO"] = decimal_web_centavos(f.campo_centavos("VL_DESCONTO")).toStdString();
                    it["VL_TOTAL_FINAL"] = decimal_web_centavos(f.campo_centavos("VL_TOTAL_FINAL")).toStdString();
                    itens.push_back(it);
                    f.Next();
                }
                f.Close();
                if (!itens.empty()) pv["PRODSERVS"] = itens;

                f.SQL("SELECT PR.ID_PEDVEN_RECEBTO_L, PR.ID_PEDVEN_RECEBTO_LPK, COALESCE(PR.ID_PEDVEN_RECEBTO_WPK,0) AS "
                      "ID_PEDVEN_RECEBTO_WPK,    PR.TP_TRANSACAO, PR.ID_FORMAPAGTO, PR.VL_PAGTO FROM PEDVEN_RECEBTO PR WHERE "
                      "(PR.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
                f.bind_int("IDPVL", id_pedven);
                f.Open();
                json_web recebtos = json_web::array();
                while (!f.eof()) {
                    json_web rc;
                    rc["ID_PEDVEN_RECEBTO_L"] = f.campo_int("ID_PEDVEN_RECEBTO_L");
                    enviado.recebtos.insert(f.campo_int("ID_PEDVEN_RECEBTO_L"));
                    rc["ID_PEDVEN_RECEBTO_LPK"] = f.campo_int("ID_PEDVEN_RECEBTO_LPK");
                    rc["ID_PEDVEN_RECEBTO_WPK"] = f.campo_int("ID_PEDVEN_RECEBTO_WPK");
                    rc["TP_TRANSACAO"] = f.campo_int("TP_TRANSACAO");
                    rc["ID_FORMAPAGTO"] = f.campo_int("ID_FORMAPAGTO");
                    rc["VL_PAGTO"] = decimal_web_centavos(f.campo_centavos("VL_PAGTO")).toStdString();
                    recebtos.push_back(rc);
                    f.Next();
                }
                f.Close();
                if (!recebtos.empty()) pv["RECEBTOS"] = recebtos;

                f.SQL("SELECT COALESCE(LEFT(CAST(PC.DT_CANCELAMENTO AS VARCHAR(32)),19),'') AS DT_CANCELAMENTO, "
                      "PC.ID_USUARIO_UNIDADE, PC.DS_MOTIVO FROM PEDVEN_CANCEL PC WHERE (PC.ID_PEDVEN_L = :IDPVL) ORDER BY 1 ASC;");
                f.bind_int("IDPVL", id_pedven);
                f.Open();
                json_web cancel = json_web::array();
                while (!f.eof()) {
                    json_web cc;
                    cc["DT_CANCELAMENTO"] = f.campo_texto("DT_CANCELAMENTO").toStdString();
                    cc["ID_USUARIO_UNIDADE"] = f.campo_int("ID_USUARIO_UNIDADE");
                    cc["DS_MOTIVO"] = f.campo_texto("DS_MOTIVO").toStdString();
                    cancel.push_back(cc);
                    f.Next();
                }
                f.Close();
                if (!cancel.empty()) pv["CANCEL"] = cancel;

                pedidos.push_back(pv);
                q.Next();
            }
            q.Close();
            if (!pedidos.empty()) pedido["PEDVEN"] = pedidos;
            dm->desconectaire();
        }

        const resposta_web r = envia_script(QStringLiteral("refreshaDia_L2W.php"), pedido);
        // An answer that cannot be read is a failed step: the orders stay
        // marked and the step stays pending, instead of being reported done.
        // The line names the day, and the web's reason when it gave one.
        if (r.falha == falha_web::vazia || r.falha == falha_web::json_invalido || r.falha == falha_web::id_erro) {
            erro_sync = true;
            QString linha = QStringLiteral("ERRO API WEB [") + dt_movimento + u']';
            if (r.falha == falha_web::id_erro && !r.ds_erro.isEmpty())
                linha += QStringLiteral(": ") + texto_externo_log(r.ds_erro);
            adiciona_log_sync(linha);
            return !erro_sync;
        }
        if (r.falha != falha_web::nenhuma) throw std::runtime_error(r.erro_leitura);

        // The orders of the request that some element names, and whether
        // every element named one: an element whose order cannot be read may
        // be the answer for any of them.
        QSet<qint64> nomeados;
        bool todos_nomeados = true;
        if (r.objeto.contains("PEDVEN")) {
            const json_web& lista = r.objeto.at("PEDVEN");
            // Not a list of elements (an object, null): nothing of it is
            // written, the day's orders keep their marks.
            if (!lista.is_array()) {
                erro_sync = true;
                adiciona_log_sync(QStringLiteral("ERRO [") + dt_movimento +
                                  QStringLiteral("]: PEDVEN: não é uma lista: ") +
                                  texto_externo_log(QString::fromStdString(mostra_json(lista))));
                return !erro_sync;
            }
            // A database failure fails the order it met; a server lost or out
            // of reach fails every order after it too (each would wait on
            // the connection): they keep their marks for the next run
            // without trying. True when the write-back must stop.
            const auto falha_banco = [&](const QString& quem, const std::exception& e) {
                erro_sync = true;
                const QString texto = QString::fromUtf8(e.what());
                linhas.erro(quem + QStringLiteral(": ") + texto);
                return !frase_falha_servidor(texto).isEmpty();
            };

            // Every element is read whole, the ids of the whole answer are
            // counted and each sound element is held against the database as
            // it was before the answer, all before anything is written: an
            // element that is bad or ambiguous fails only its order, which
            // keeps its mark and every web id it had and goes up again with
            // the next run; which of two elements is written never depends
            // on their order.
            std::vector<retorno_pedido> lidos;
            for (size_t indice = 0; indice < lista.size(); ++indice) {
                QString quem = QStringLiteral("elemento %1").arg(indice);
                std::optional<qint64> id_l;
                try {
                    lidos.push_back(le_retorno_pedido(lista[indice], quem, id_l));
                } catch (const std::exception& e) {
                    erro_sync = true;
                    linhas.erro(quem + QStringLiteral(": ") +
                                texto_externo_log(QString::fromStdString(mensagem_log(e))));
                }
                if (id_l) nomeados.insert(*id_l);
                else todos_nomeados = false;
            }
            const contagem_retorno contagem(lista);
            dm->conectaire();
            std::vector<const retorno_pedido*> a_gravar;
            bool parar = false;
            for (const retorno_pedido& lido : lidos) {
                const QString quem = QStringLiteral("pedido %1").arg(lido.id_l);
                // Only orders of this request: an id the web service names
                // by mistake must not take another order's web id or mark.
                const auto enviado = enviados.constFind(lido.id_l);
                if (enviado == enviados.constEnd()) {
                    linhas.aviso(quem + QStringLiteral(": pedido não enviado neste dia"));
                    continue;
                }
                QString motivo = motivo_recusa(lido, enviado.value(), contagem);
                if (motivo.isEmpty()) {
                    try {
                        confere_ids_livres(dm->MySQL2, lido);
                    } catch (const RetornoAmbiguo& e) {
                        motivo = QString::fromUtf8(e.what());
                    } catch (const std::exception& e) {
                        if ((parar = falha_banco(quem, e))) break;
                        continue;
                    }
                }
                if (!motivo.isEmpty()) {
                    erro_sync = true;
                    linhas.erro(quem + QStringLiteral(": ") + motivo);
                    continue;
                }
                a_gravar.push_back(&lido);
            }
            // A write the database refuses fails this order alone: none of
            // it was written, so it keeps its mark and goes up whole with
            // the next run.
            for (const retorno_pedido* lido : a_gravar) {
                if (parar) break;
                const QString quem = QStringLiteral("pedido %1").arg(lido->id_l);
                try {
                    grava_retorno_pedido(*lido, enviados.value(lido->id_l).dt_update);
                } catch (const RetornoAmbiguo& e) {
                    erro_sync = true;
                    linhas.erro(quem + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                } catch (const std::exception& e) {
                    parar = falha_banco(quem, e);
                }
            }
            linhas.descarrega();
        }
        // Without a line the order would go up at every run with no trace
        // of why; a warning, as the web service accepted the day.
        if (todos_nomeados) {
            QList<qint64> ausentes;
            for (auto it = enviados.cbegin(); it != enviados.cend(); ++it)
                if (!nomeados.contains(it.key())) ausentes << it.key();
            if (!ausentes.isEmpty()) adiciona_log_sync(linha_pedidos_ausentes(dt_movimento, ausentes));
        }
    } catch (const std::exception& e) {
        erro_sync = true;
        linhas.descarrega();
        adiciona_log_sync(QStringLiteral("ERRO [") + dt_movimento + QStringLiteral("]: ") +
                          QString::fromStdString(mensagem_log(e)));
    }
    return !erro_sync;
}

bool passo_a_executar(const dados_dayarrd& passo) { return passo.op_sentido != 1 || !erro_refresh_sync; }

bool executa_passo(const dados_dayarrd& passo) {
    // The routines read the error flag as this step's own outcome: an
    // earlier failed upload day must not make this step skip its work.
    const bool run_falhou = erro_sync;
    erro_sync = false;
    const bool ok = passo.op_sentido == 1
                        ? refresha_dia_w2l(info_unidade.id_unidade, info_unidade.cd_key_unidade, passo.dt_movimento,
                                           passo.hr_from, passo.hr_to, passo.nr_passada)
                        : refresha_dia_l2w(info_unidade.id_unidade, info_unidade.cd_key_unidade, passo.dt_movimento,
                                           passo.hr_from, passo.hr_to, passo.nr_passada);
    erro_sync = run_falhou || !ok;
    // A refresh day may build on the days before it.
    if (!ok && passo.op_sentido == 1) erro_refresh_sync = true;
    if (!ok && passo.op_sentido != 1) erro_upload_sync = true;
    return ok;
}

void finaliza_sync() {
    if (!ar_sync_paths.empty()) ds_logproc += linhas_contadores_sync();

    // The program's own locale, Brazilian whatever the machine's is. The
    // duration is written "0.000": its decimal separator, never a thousands
    // separator, also for a run of many hours.
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    const QDateTime agora = QDateTime::currentDateTime();
    QString fim = local.toString(agora.date(), QLocale::ShortFormat);
    // The Brazilian long time, whatever the machine's locale: a locale's own
    // long format would add its time zone.
    if (agora.time() != QTime(0, 0)) fim += u' ' + agora.time().toString(QStringLiteral("HH:mm:ss"));
    adiciona_log_sync(QStringLiteral("Finalizado em : ") + fim);
    const double minutos = static_cast<double>(dt_inicio_sync.msecsTo(agora)) / 60000.0;
    adiciona_log_sync(QStringLiteral("Tempo de execução: ") + local.toString(minutos, 'f', 3) + QStringLiteral(" min."));

    FechaConexaoAoSair fecha;
    dm->conectaire();
    dm->MySQL2.Close();
    dm->MySQL2.SQL("INSERT INTO LOGPROC (DT_LOGPROC, ID_UNIDADE_ESTACAO, DS_LOGPROC) VALUES (:DTLOG, :IDUE, :DSLOG);");
    dm->MySQL2.bind_datahora("DTLOG", dt_inicio_sync);
    dm->MySQL2.bind_int("IDUE", info_unidade.id_unidade_estacao);
    dm->MySQL2.bind_texto("DSLOG", ds_logproc);
    dm->MySQL2.ExecSQL();
    dm->MySQL2.Commit();
    dm->MySQL2.Close();

    // The run's time is recorded only after a run that carried out every
    // step. The watermark follows the refresh alone: once the web's days
    // are all in, a day whose upload the web refused (its orders still
    // marked, tried again on the next run) must not make every later
    // planning fetch the same changes again.
    const bool refresh_inteiro = !erro_sync || (erro_upload_sync && !erro_refresh_sync);
    if (!erro_sync) {
        dm->MySQL3.Close();
        dm->MySQL3.SQL("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pDT_LAST_UPDT_PROCSE', "
                       ":DSPAR) MATCHING (ID_PARAMETRO);");
        dm->MySQL3.bind_texto("DSPAR", formata_data_hora(dt_inicio_sync));
        dm->MySQL3.ExecSQL();
        dm->MySQL3.Commit();
        dm->MySQL3.Close();
    }
    if (refresh_inteiro) {
        const QString marca = le_ini(QStringLiteral("Controls"), QStringLiteral("pDT_LAST_UPDT"), QString()).trimmed();
        if (!marca.isEmpty()) {
            dm->MySQL3.Close();
            dm->MySQL3.SQL("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pDT_LAST_UPDT', :DSPAR) "
                           "MATCHING (ID_PARAMETRO);");
            dm->MySQL3.bind_texto("DSPAR", marca);
            dm->MySQL3.ExecSQL();
            dm->MySQL3.Commit();
            dm->MySQL3.Close();
        }
    }
}

void prepara_sync_completo() {
    info_unidade.id_unidade_estacao = id_estacao_ini();
    FechaConexaoAoSair fecha;
    dm->conectaire();
    dm->MySQL2.Close();
    dm->MySQL2.SQL("UPDATE OR INSERT INTO PARAMETRO (ID_PARAMETRO, DS_PARAMETRO) VALUES ('pDT_LAST_UPDT', "
                   "'2006-01-10 00:00:01') MATCHING (ID_PARAMETRO);");
    dm->MySQL2.ExecSQL();
    dm->MySQL2.Commit();
    dm->MySQL2.Close();
    dm->MySQL3.Close();
    dm->MySQL3.SQL("UPDATE SYNC_PATH SET OP_ATIVO = 0, OP_EFETIVADO = 1 WHERE (ID_UNIDADE_ESTACAO = :IDUU);");
    dm->MySQL3.bind_int("IDUU", info_unidade.id_unidade_estacao);
    dm->MySQL3.ExecSQL();
    dm->MySQL3.Commit();
    dm->MySQL3.Close();
}
