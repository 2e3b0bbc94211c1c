/*
 * Takes one day of changes from the web service and writes each section's rows into the local
 * database. refresha_dia_w2l sends the day's window, sorts out the kind of failure and then walks
 * a fixed table of sections; each section writer turns row positions into bound parameters through
 * campo rules (liga, executa) and brings child lists into line with grava_filhos. The code shares
 * the run's erro_sync flag, log and per-kind counters, and uses dm's queries: MySQL2 for rows,
 * MySQL3 for child and link rows, MySQL4 for deletions. Each statement outside a TTransacao
 * commits on its own, so rows written before a failure stay written. Any failure thrown below
 * becomes one log line, and the step returns false.
 */
#include "sync/u_refresha_dia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/u_http.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"
#include "shell/u_opcoes.h"
#include "shell/u_senha.h"
#include "shell/u_web.h"
#include "sync/u_procomum.h"

namespace {

inline constexpr const char* SCRIPT_REFRESH = "refreshaDia_W2L.php";

// Every check reports by throwing runtime_error. The catch levels above put their own context in
// front, so a log line builds up as, e.g., "ERRO [2024-01-02]: CLIFORS: linha id 12: posição 3
// (NMCFP): valor nulo na posição 3".
[[noreturn]] void falha(const QString& msg) { throw std::runtime_error(msg.toStdString()); }

// JSON values in messages go through mostra_json, so the message shows what was received.
QString mostra(const json_refresh& v) { return QString::fromStdString(mostra_json(v)); }

// ---- rows ----------------------------------------------------------------------

// A value with nothing in it: null, [] or {}. The service's encoder writes an
// empty list of named members as [] and may write an empty list as {}, so
// either means "nothing here", wherever a list or a child object is expected.
bool sem_elementos(const json_refresh& v) {
    // Examples: null, [] and {} count as empty; "", 0 and false do not, because they are neither
    // lists nor objects.
    return v.is_null() || ((v.is_array() || v.is_object()) && v.empty());
}

// Returns the value at position i of a row list. A row that is not a list, a row too short (a row
// of 5 and i = 5 gives "posição 5 ausente (a linha tem 5)") or a null value all fail. A nullable
// column must therefore arrive as blank text, which the *_ou_null rules turn into NULL.
const json_refresh& pos(const json_refresh& linha, int i) {
    if (!linha.is_array()) falha(QString("linha não é uma lista"));
    if (static_cast<size_t>(i) >= linha.size())
        falha(QString("posição %1 ausente (a linha tem %2)").arg(i).arg(linha.size()));
    const json_refresh& v = linha[static_cast<size_t>(i)];
    if (v.is_null()) falha(QString("valor nulo na posição %1").arg(i));
    return v;
}

// How one position is read and bound. texto_ou_null binds NULL for text that is blank after
// trimming but otherwise binds the text untrimmed. texto_ou_null_aparado trims first and leaves
// the choice to bind_texto_ou_null. data_ou_null binds NULL for blank text and otherwise reads a
// date.
enum class regra { inteiro, texto, texto_ou_null, texto_ou_null_aparado, data_hora, data, data_ou_null, hora, decimal };

// Maps one row position to a named SQL parameter. Positions need not be in order or contiguous,
// and positions left out of a list are never read.
struct campo {
    int posicao;
    const char* parametro;
    regra r;
};

// Every decimal column the refresh writes is NUMERIC(15,2): at most 13
// digits before the point. A larger value would wrap in the database.
constexpr double LIMITE_CENTAVOS = 1e15;

// The compare works on the value rounded to cents. 9999999999999.99 gives 999999999999999 cents
// and passes; 12345678901234.56 gives 1234567890123456 and fails. Writing it as !(x < L) also
// rejects NaN.
double decimal_da_coluna(const json_refresh& v) {
    const double d = valor_decimal(v);
    if (!(std::fabs(std::round(d * 100.0)) < LIMITE_CENTAVOS))
        falha(QString("decimal maior que a coluna: %1").arg(mostra(v)));
    return d;
}

// Reads and binds one field. Any failure, including a missing or null position, comes out again
// with the position and the parameter name in front.
void liga(TConsulta& q, const json_refresh& linha, const campo& c) {
    const QString nome = QString::fromLatin1(c.parametro);
    try {
        const json_refresh& v = pos(linha, c.posicao);
        switch (c.r) {
        case regra::inteiro: q.bind_int(nome, valor_inteiro(v)); break;
        case regra::texto: q.bind_texto(nome, valor_texto(v)); break;
        case regra::texto_ou_null: {
            const QString t = valor_texto(v);
            if (t.trimmed().isEmpty()) q.bind_null(nome);
            else q.bind_texto(nome, t);
            break;
        }
        case regra::texto_ou_null_aparado: q.bind_texto_ou_null(nome, valor_texto(v).trimmed()); break;
        case regra::data_hora: q.bind_datahora(nome, valor_data_hora(v)); break;
        case regra::data: q.bind_data(nome, valor_data(v)); break;
        case regra::data_ou_null:
            if (valor_texto(v).trimmed().isEmpty()) q.bind_null(nome);
            else q.bind_data(nome, valor_data(v));
            break;
        case regra::hora: q.bind_hora(nome, valor_hora(v)); break;
        case regra::decimal: q.bind_double(nome, decimal_da_coluna(v)); break;
        }
    } catch (const std::exception& e) {
        falha(QString("posição %1 (%2): %3").arg(c.posicao).arg(nome, QString::fromStdString(mensagem_log(e))));
    }
}

// The query is closed and its text replaced before binding. All fields are bound before ExecSQL,
// so a bad value stops the row before anything is executed for it.
void executa(TConsulta& q, const char* sql, const json_refresh& linha, const std::vector<campo>& campos) {
    q.Close();
    q.SQL(QString());
    q.SQL(QString::fromLatin1(sql));
    for (const campo& c : campos) liga(q, linha, c);
    q.ExecSQL();
    q.Commit();
}

// The row's own id as received, for the run log: where a failed step stopped.
QString id_da_linha(const json_refresh& linha, size_t posicao_id) {
    // Gives "?" when the row is not a list or is too short to hold the id, so the log line can
    // still be built.
    if (linha.is_array() && posicao_id < linha.size()) return mostra(linha[posicao_id]);
    return QStringLiteral("?");
}

// Writes every row of a section; a failure names the row it stopped on.
void cada_linha(const json_refresh& secao, size_t posicao_id, const std::function<void(const json_refresh&)>& grava) {
    // Stops at the first row that fails. Rows before it were already committed, and rows after it
    // wait for a later run of this step.
    for (const json_refresh& linha : secao) {
        try {
            grava(linha);
        } catch (const std::exception& e) {
            falha(QString("linha id %1: %2").arg(id_da_linha(linha, posicao_id), QString::fromStdString(mensagem_log(e))));
        }
    }
}

// ---- child lists -------------------------------------------------------------

struct tipo_filho {
    const char* membro;          // member of the row's child object
    const char* sql;             // matching upsert of one child row
    std::vector<campo> campos;   // child positions
    // Both heads are written to be joined as they stand: the delete head ends with a space, and
    // the list head is added only when at least one child id was seen, then closed with ")".
    const char* cabeca_lista;    // "AND ID_x NOT IN ("
    const char* cabeca_delete;   // "DELETE FROM x WHERE ID_pai = :P "
};

// Writes the listed children of one parent and removes the ones not listed.
// The id lists hold only integers parsed here, never text from the answer.
void grava_filhos(const json_refresh& linha, size_t tamanho_completo, const char* parametro_pai, qint64 id_pai,
                  const std::vector<tipo_filho>& tipos) {
    // The children object is the last element only when the row has exactly tamanho_completo
    // elements; for products that is 26, with the object at 25. With any other length objeto stays
    // null, and the second pass below then deletes every child of this parent. A last element that
    // is null, [] or {} means no children.
    const json_refresh* objeto = nullptr;
    if (linha.size() == tamanho_completo && linha.back().is_object()) objeto = &linha.back();
    else if (linha.size() == tamanho_completo && !sem_elementos(linha.back()))
        falha(QString("posição %1 não é um objeto").arg(tamanho_completo - 1));

    const QString pai = QString::fromLatin1(parametro_pai);
    // One id list per child kind, at the same index k as in tipos.
    std::vector<QStringList> ids(tipos.size());
    for (size_t k = 0; k < tipos.size(); ++k) {
        // A missing or empty member leaves ids[k] empty, so the second pass removes all of this
        // parent's children of that kind.
        if (!objeto || !objeto->contains(tipos[k].membro)) continue;
        const json_refresh& filhos = (*objeto)[tipos[k].membro];
        if (sem_elementos(filhos)) continue;
        if (!filhos.is_array()) falha(QString("%1 não é uma lista").arg(tipos[k].membro));
        for (const json_refresh& filho : filhos) {
            qint64 id = 0;
            try {
                // The child id is read first so that a failure during its upsert can name it.
                id = valor_inteiro(pos(filho, 0));
            } catch (const std::exception& e) {
                falha(QString("%1: posição 0: %2").arg(tipos[k].membro, QString::fromStdString(mensagem_log(e))));
            }
            try {
                // Each child is upserted and committed on its own on MySQL3. The parent id is
                // bound after the child's fields.
                dm->MySQL3.Close();
                dm->MySQL3.SQL(QString::fromLatin1(tipos[k].sql));
                for (const campo& c : tipos[k].campos) liga(dm->MySQL3, filho, c);
                dm->MySQL3.bind_int(pai, id_pai);
                dm->MySQL3.ExecSQL();
                dm->MySQL3.Commit();
            } catch (const std::exception& e) {
                falha(QString("%1 id %2: %3").arg(tipos[k].membro, QString::number(id), QString::fromStdString(mensagem_log(e))));
            }
            ids[k] << QString::number(id);
        }
    }
    // Deletions run only after every child was upserted, so a child that fails throws before any
    // child of this parent is removed. Example: CLASS listing ids 4 and 7 gives "DELETE FROM
    // PRODSERV_CLASSIFICACAO WHERE ID_PRODSERV = :IDPS AND ID_PRODSERV_CLASSIFICACAO NOT IN (4,
    // 7);".
    for (size_t k = 0; k < tipos.size(); ++k) {
        QString sql = QString::fromLatin1(tipos[k].cabeca_delete);
        if (!ids[k].isEmpty()) sql += QString::fromLatin1(tipos[k].cabeca_lista) + ids[k].join(", ") + ")";
        sql += ";";
        dm->MySQL4.Close();
        dm->MySQL4.SQL(sql);
        dm->MySQL4.bind_int(pai, id_pai);
        dm->MySQL4.ExecSQL();
        dm->MySQL4.Commit();
    }
}

// ---- sections ------------------------------------------------------------------

using R = regra;

// For a flat section the row id is at position 0, and the counter rises only after the row was
// committed.
void secao_simples(const json_refresh& secao, const char* sql, const std::vector<campo>& campos, int& contador) {
    cada_linha(secao, 0, [&](const json_refresh& linha) {
        executa(dm->MySQL2, sql, linha, campos);
        ++contador;
    });
}

void grava_tabsprecos(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO TABPRECO (ID_TABPRECO, NM_TABPRECO, OP_STATUS, OP_DEFAULT, DT_ADD, DT_UPDATE) "
                  "VALUES (:IDTP, :DSTP, :OPSTT, :OPDEF, :DTADD, :DTUPDT) MATCHING (ID_TABPRECO);",
                  {{0, "IDTP", R::inteiro}, {1, "DSTP", R::texto}, {2, "OPSTT", R::inteiro}, {3, "OPDEF", R::inteiro},
                   {4, "DTADD", R::data_hora}, {5, "DTUPDT", R::data_hora}},
                  qt_tabprecos);
}

void grava_especs(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO ESPECIALIDADE (ID_ESPECIALIDADE, ID_PRODSERV, DS_ESPECIALIDADE, CD_COR_HEX, "
                  "OP_STATUS, DT_ADD, DT_UPDATE) VALUES (:IDESP, :IDPS, :DSESPEC, :CDCOR, :OPSTT, :DTADD, :DTUPDT) "
                  "MATCHING (ID_ESPECIALIDADE);",
                  {{0, "IDESP", R::inteiro}, {1, "IDPS", R::inteiro}, {2, "DSESPEC", R::texto}, {3, "CDCOR", R::texto},
                   {4, "OPSTT", R::inteiro}, {5, "DTADD", R::data_hora}, {6, "DTUPDT", R::data_hora}},
                  qt_especs);
}

void grava_cliforcltps(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO CLIFOR_CLASS_TP (ID_CLIFOR_CLASS_TP, ID_TABPRECO, NM_CLIFOR_CLASS_TP, "
                  "OP_STATUS, OP_DEFAULT, DT_ADD, DT_UPDATE) VALUES (:IDCFTP, :IDTP, :DSCFTP, :OPSTT, :OPDEF, :DTADD, "
                  ":DTUPDT) MATCHING (ID_CLIFOR_CLASS_TP);",
                  {{0, "IDCFTP", R::inteiro}, {1, "IDTP", R::inteiro}, {2, "DSCFTP", R::texto},
                   {3, "OPSTT", R::inteiro}, {4, "OPDEF", R::inteiro}, {5, "DTADD", R::data_hora},
                   {6, "DTUPDT", R::data_hora}},
                  qt_cliforcltps);
}

void grava_classgrps(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO CLASSIFICACAO_GRP (ID_CLASSIFICACAO_GRP, DS_CLASSIFICACAO_GRP, TP_CADASTRO, "
                  "OP_STATUS) VALUES (:IDCGR, :DSCGR, :TPCAD, :OPSTT) MATCHING (ID_CLASSIFICACAO_GRP);",
                  {{0, "IDCGR", R::inteiro}, {1, "DSCGR", R::texto}, {2, "TPCAD", R::inteiro}, {3, "OPSTT", R::inteiro}},
                  qt_classgrps);
}

void grava_classis(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO CLASSIFICACAO (ID_CLASSIFICACAO, ID_CLASSIFICACAO_GRP, DS_CLASSIFICACAO, "
                  "OP_STATUS) VALUES (:IDCLA, :IDCGR, :DSCLA, :OPSTT) MATCHING (ID_CLASSIFICACAO);",
                  {{0, "IDCLA", R::inteiro}, {1, "IDCGR", R::inteiro}, {2, "DSCLA", R::texto}, {3, "OPSTT", R::inteiro}},
                  qt_classis);
}

void grava_ufs(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO ESTADO (ID_ESTADO, DS_ESTADO, NR_SEQ) VALUES (:IDUF, :DSUF, :NRSEQ) "
                  "MATCHING (ID_ESTADO);",
                  {{0, "IDUF", R::inteiro}, {1, "DSUF", R::texto}, {2, "NRSEQ", R::inteiro}}, qt_estados);
}

void grava_cidades(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (:IDCID, :IDUF, :DSCID) "
                  "MATCHING (ID_CIDADE);",
                  {{0, "IDCID", R::inteiro}, {1, "IDUF", R::inteiro}, {2, "DSCID", R::texto}}, qt_cidades);
}

void grava_divisoes(const json_refresh& s) {
    secao_simples(s,
                  "UPDATE OR INSERT INTO PRODSERV_DIVISAO (ID_PRODSERV_DIVISAO, DS_PRODSERV_DIVISAO, TP_PRODSERV) "
                  "VALUES (:IDPD, :DSPD, :TPPD) MATCHING (ID_PRODSERV_DIVISAO);",
                  {{0, "IDPD", R::inteiro}, {1, "DSPD", R::texto}, {2, "TPPD", R::inteiro}}, qt_divisoes);
}

void grava_prodservs(const json_refresh& s) {
    // The child kinds are built once and reused by every call.
    static const std::vector<tipo_filho> filhos = {
        {"CLASS",
         "UPDATE OR INSERT INTO PRODSERV_CLASSIFICACAO (ID_PRODSERV_CLASSIFICACAO, ID_PRODSERV, ID_CLASSIFICACAO) "
         "VALUES (:IDPSC, :IDPS, :IDCLA) MATCHING (ID_PRODSERV_CLASSIFICACAO);",
         {{0, "IDPSC", R::inteiro}, {1, "IDCLA", R::inteiro}},
         "AND ID_PRODSERV_CLASSIFICACAO NOT IN (",
         "DELETE FROM PRODSERV_CLASSIFICACAO WHERE ID_PRODSERV = :IDPS "},
        {"TABSPRECO",
         "UPDATE OR INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, ID_TABPRECO, VL_VENDA) "
         "VALUES (:IDPSTP, :IDPS, :IDTP, :VLVEN) MATCHING (ID_PRODSERV_TABPRECO);",
         {{0, "IDPSTP", R::inteiro}, {1, "IDTP", R::inteiro}, {2, "VLVEN", R::decimal}},
         "AND ID_PRODSERV_TABPRECO NOT IN (",
         "DELETE FROM PRODSERV_TABPRECO WHERE ID_PRODSERV = :IDPS "},
    };
    // Positions 14 to 21 are not read. Position 13 fills VL_VENDA_TPP.
    cada_linha(s, 0, [&](const json_refresh& linha) {
        executa(dm->MySQL2,
                "UPDATE OR INSERT INTO PRODSERV (ID_PRODSERV, TP_CADASTRO, ID_PRODSERV_DIVISAO, NM_PRODSERV_S, "
                "NM_PRODSERV_L, DS_REFERENCIA, CD_CODIGOBARRAS, CD_CLASSFISCAL, NR_NCM, ID_UNIDADE_MEDIDA, VL_COMPRA, "
                "PC_IMPOSTOS, VL_VENDA_TPP, DS_OBSERVACOES, OP_STATUS, DT_ADD, DT_UPDATE) VALUES (:IDPS, :TPCAD, "
                ":IDDIV, :NMS, :NML, :REF, :CODBAR, :CLF, :NCM, :IDUM, :VLCOM, :PCIMP, :VLVEN, :OBSERV, :OPSTT, "
                ":DTADD, :DTUPD) MATCHING (ID_PRODSERV);",
                linha,
                {{0, "IDPS", R::inteiro},
                 {1, "TPCAD", R::inteiro},
                 {2, "IDDIV", R::inteiro},
                 {3, "NMS", R::texto_ou_null_aparado},
                 {4, "NML", R::texto_ou_null_aparado},
                 {5, "REF", R::texto_ou_null_aparado},
                 {6, "CODBAR", R::texto_ou_null_aparado},
                 {7, "CLF", R::texto_ou_null_aparado},
                 {8, "NCM", R::texto_ou_null_aparado},
                 {9, "IDUM", R::inteiro},
                 {10, "VLCOM", R::decimal},
                 {11, "PCIMP", R::decimal},
                 {12, "OBSERV", R::texto_ou_null_aparado},
                 {13, "VLVEN", R::decimal},
                 {22, "OPSTT", R::inteiro},
                 {23, "DTADD", R::data_hora},
                 {24, "DTUPD", R::data_hora}});
        // The product id is read again from position 0 to serve as the parent of its
        // classifications and price-table rows.
        grava_filhos(linha, 26, "IDPS", valor_inteiro(pos(linha, 0)), filhos);
        ++qt_prodservs;
    });
}

// The web service may send the password in clear; the column only ever
// holds a salted hash.
QString senha_para_gravar(const QString& recebida) {
    // A value that eh_hash_senha already takes for a hash is stored as it is. Anything else is
    // hashed by gera_hash_senha before it reaches DS_SENHA.
    return eh_hash_senha(recebida) ? recebida : gera_hash_senha(recebida);
}

void grava_users(const json_refresh& s) {
    // A user row's id is at position 9, so the log names that position. Position 0 is not read.
    // The permissions object is position 10 of an 11-element row.
    cada_linha(s, 9, [&](const json_refresh& linha) {
        TConsulta& q = dm->MySQL2;
        q.Close();
        q.SQL(QString());
        q.SQL("UPDATE OR INSERT INTO USUARIO (ID_USUARIO_UNIDADE, DS_EMAIL, NR_CPF, NM_USUARIO, DS_SENHA, CD_KEY, "
              "OP_STATUS, DT_ADD, DT_UPDATE) VALUES (:IDUU, :DSEMAIL, :NRCPF, :NMUSR, :DSPASS, :CDKEY, :OPSTT, "
              ":DTADD, :DTUPDT) MATCHING (ID_USUARIO_UNIDADE);");
        const std::vector<campo> campos = {{9, "IDUU", R::inteiro},         {1, "DSEMAIL", R::texto},
                                           {2, "NRCPF", R::texto_ou_null},  {3, "NMUSR", R::texto_ou_null},
                                           {5, "CDKEY", R::texto},          {6, "OPSTT", R::inteiro},
                                           {7, "DTADD", R::data_hora},      {8, "DTUPDT", R::data_hora}};
        for (const campo& c : campos) liga(q, linha, c);
        // The password is bound on its own so that it passes through senha_para_gravar. Position 4
        // must be present and not null.
        q.bind_texto("DSPASS", senha_para_gravar(valor_texto(pos(linha, 4))));
        q.ExecSQL();
        q.Commit();

        // The user's id becomes the parent of the permissions below.
        const qint64 iduu = valor_inteiro(pos(linha, 9));
        QStringList ids;
        if (linha.size() == 11 && linha[10].is_object() && linha[10].contains("PERMS") &&
            !sem_elementos(linha[10]["PERMS"])) {
            const json_refresh& perms = linha[10]["PERMS"];
            if (!perms.is_array()) falha("PERMS não é uma lista");
            for (const json_refresh& p : perms) {
                // Position 0 of each permission holds "id;permission". "15;3" gives IDUP 15 and
                // IDPER 3. "15", "15;3;1" and "15.0;3" fail, as does any part outside 32 bits.
                const QStringList partes = valor_texto(pos(p, 0)).split(';');
                if (partes.size() != 2) falha("permissão sem o formato id;permissão");
                bool ok1 = false, ok2 = false;
                const qint64 idup = partes[0].trimmed().toInt(&ok1);
                const qint64 idper = partes[1].trimmed().toInt(&ok2);
                if (!ok1 || !ok2) falha("permissão com id não inteiro de 32 bits: " + mostra(p));
                dm->MySQL3.Close();
                dm->MySQL3.SQL("UPDATE OR INSERT INTO USUARIO_PERMISSAO (ID_USUARIO_PERMISSAO, ID_USUARIO_UNIDADE, "
                               "ID_PERMISSAO) VALUES (:IDUP, :IDUU, :IDPER) MATCHING (ID_USUARIO_PERMISSAO);");
                dm->MySQL3.bind_int("IDUP", idup);
                dm->MySQL3.bind_int("IDUU", iduu);
                dm->MySQL3.bind_int("IDPER", idper);
                dm->MySQL3.ExecSQL();
                dm->MySQL3.Commit();
                ids << QString::number(idup);
            }
        }
        // Removes the user's permissions not listed. With the list 15 and 16 this gives "... WHERE
        // ((ID_USUARIO_UNIDADE = :IDUU) AND (ID_USUARIO_PERMISSAO NOT IN (15,16)));". With no
        // PERMS, or a row that is not 11 long, every permission of the user is deleted.
        QString sql = "DELETE FROM USUARIO_PERMISSAO WHERE ((ID_USUARIO_UNIDADE = :IDUU)";
        if (!ids.isEmpty()) sql += " AND (ID_USUARIO_PERMISSAO NOT IN (" + ids.join(",") + "))";
        sql += ");";
        dm->MySQL4.Close();
        dm->MySQL4.SQL(sql);
        dm->MySQL4.bind_int("IDUU", iduu);
        dm->MySQL4.ExecSQL();
        dm->MySQL4.Commit();
        ++qt_usuarios;
    });
}

void grava_clifors(const json_refresh& s) {
    static const std::vector<tipo_filho> filhos = {
        {"FONES",
         "UPDATE OR INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE, DS_MARCADOR) "
         "VALUES (:IDCFF, :IDCF, :NRTEL, :MARCA) MATCHING (ID_CLIFOR_FONE);",
         {{0, "IDCFF", R::inteiro}, {1, "NRTEL", R::texto}, {2, "MARCA", R::texto_ou_null}},
         "AND ID_CLIFOR_FONE NOT IN (",
         "DELETE FROM CLIFOR_FONE WHERE ID_CLIFOR = :IDCF "},
        {"EMAILS",
         "UPDATE OR INSERT INTO CLIFOR_MAIL (ID_CLIFOR_MAIL, ID_CLIFOR, DS_EMAIL, DS_MARCADOR) "
         "VALUES (:IDCFM, :IDCF, :DSMAIL, :MARCA) MATCHING (ID_CLIFOR_MAIL);",
         {{0, "IDCFM", R::inteiro}, {1, "DSMAIL", R::texto}, {2, "MARCA", R::texto_ou_null}},
         "AND ID_CLIFOR_MAIL NOT IN (",
         "DELETE FROM CLIFOR_MAIL WHERE ID_CLIFOR = :IDCF "},
        {"ENDERECOS",
         "UPDATE OR INSERT INTO CLIFOR_ENDERECO (ID_CLIFOR_ENDERECO, ID_CLIFOR, DS_LOGRADOURO, DS_NRO, DS_COMPL, "
         "DS_BAIRRO, DS_CEP, ID_CIDADE, DS_MARCADOR) VALUES (:IDCFE, :IDCF, :DSLOG, :DSNRO, :DSCOMPL, :BAIRRO, "
         ":DSCEP, :IDCID, :MARCA) MATCHING (ID_CLIFOR_ENDERECO);",
         {{0, "IDCFE", R::inteiro},
          {1, "DSLOG", R::texto},
          {2, "DSNRO", R::texto_ou_null},
          {3, "DSCOMPL", R::texto_ou_null},
          {4, "BAIRRO", R::texto_ou_null},
          {5, "DSCEP", R::texto_ou_null},
          {6, "IDCID", R::inteiro},
          {7, "MARCA", R::texto_ou_null}},
         "AND ID_CLIFOR_ENDERECO NOT IN (",
         "DELETE FROM CLIFOR_ENDERECO WHERE ID_CLIFOR = :IDCF "},
    };
    // Position 7 of a client row is not read. The children object is position 17 of an 18-element
    // row.
    cada_linha(s, 0, [&](const json_refresh& linha) {
        executa(dm->MySQL2,
                "UPDATE OR INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF, OP_DEFAULT, ID_CLIFOR_CLASS_TP, "
                "OP_CLI, OP_FOR, OP_TIPOCAD, NR_CPF_CNPJ, NR_RG_IE, OP_SEXO, DT_NASC_FUND, OP_STATUS, DS_OBSERVACOES, "
                "DT_ADD, DT_UPDATE) VALUES (:IDCF, :NMCF, :NMCFP, :OPDEF, :IDCFTP, :OPCLI, :OPFOR, :TPCAD, :CPFCNPJ, "
                ":RGIE, :OPSX, :DTNASC, :OPSTT, :OBSERV, :DTADD, :DTUPDT) MATCHING (ID_CLIFOR);",
                linha,
                {{0, "IDCF", R::inteiro},
                 {1, "NMCF", R::texto},
                 {2, "NMCFP", R::texto_ou_null},
                 {3, "OPDEF", R::inteiro},
                 {4, "IDCFTP", R::inteiro},
                 {5, "OPCLI", R::inteiro},
                 {6, "OPFOR", R::inteiro},
                 {8, "TPCAD", R::inteiro},
                 {9, "CPFCNPJ", R::texto_ou_null},
                 {10, "RGIE", R::texto_ou_null},
                 {11, "OPSX", R::inteiro},
                 {12, "DTNASC", R::data_ou_null},
                 {13, "OPSTT", R::inteiro},
                 {14, "OBSERV", R::texto_ou_null},
                 {15, "DTADD", R::data_hora},
                 {16, "DTUPDT", R::data_hora}});
        grava_filhos(linha, 18, "IDCF", valor_inteiro(pos(linha, 0)), filhos);
        ++qt_clientes;
    });
}

// The children object is position 13 of a 14-element row. Position 8 is the user link, handled
// apart from the row's own fields.
void grava_colabs(const json_refresh& s) {
    static const std::vector<tipo_filho> filhos = {
        {"ESPECIALIDADES",
         "UPDATE OR INSERT INTO COLAB_ESPEC (ID_COLAB_ESPEC, ID_COLAB, ID_ESPECIALIDADE) "
         "VALUES (:IDPE, :IDP, :IDE) MATCHING (ID_COLAB_ESPEC);",
         // A number or a text of digits: read as an integer so the column
         // never depends on the database's own text conversion.
         {{0, "IDPE", R::inteiro}, {1, "IDE", R::inteiro}},
         "AND ID_COLAB_ESPEC NOT IN (",
         "DELETE FROM COLAB_ESPEC WHERE ID_COLAB = :IDP "},
        {"HORARIOS",
         "UPDATE OR INSERT INTO COLAB_HORARIO (ID_COLAB_HORARIO, ID_COLAB, NR_DIA_SEMANA, DT_HORARIO, QT_DURACAO_MIN) "
         "VALUES (:IDPH, :IDP, :NRDIA, :DTHOR, :QTDUR) MATCHING (ID_COLAB_HORARIO);",
         {{0, "IDPH", R::inteiro}, {1, "NRDIA", R::inteiro}, {2, "DTHOR", R::hora}, {3, "QTDUR", R::inteiro}},
         "AND ID_COLAB_HORARIO NOT IN (",
         "DELETE FROM COLAB_HORARIO WHERE ID_COLAB = :IDP "},
        {"HORARIOS_BLK",
         "UPDATE OR INSERT INTO COLAB_HORBLK (ID_COLAB_HORBLK, ID_COLAB, DT_INI, DT_FIM, HR_INI, HR_FIM, DS_MOTIVO) "
         "VALUES (:IDPHB, :IDP, :DTINI, :DTFIM, :HRINI, :HRFIM, :DSMOT) MATCHING (ID_COLAB_HORBLK);",
         {{0, "IDPHB", R::inteiro},
          {1, "DTINI", R::data},
          {2, "DTFIM", R::data},
          {3, "HRINI", R::hora},
          {4, "HRFIM", R::hora},
          {5, "DSMOT", R::texto}},
         "AND ID_COLAB_HORBLK NOT IN (",
         "DELETE FROM COLAB_HORBLK WHERE ID_COLAB = :IDP "},
    };
    cada_linha(s, 0, [&](const json_refresh& linha) {
        executa(dm->MySQL2,
                "UPDATE OR INSERT INTO COLAB (ID_COLAB, ID_CARGO, DT_ADMISSAO, DT_DEMISSAO, VL_SALARIO, PC_COMISSAO, "
                "CD_COR_HEX, ID_CLIFOR, OP_STATUS, DS_OBSERVACOES, DT_ADD, DT_UPDATE) VALUES (:IDCOL, :IDCAR, :DTADM, "
                ":DTDEM, :VLSAL, :PCCOM, :CDCOR, :IDCF, :OPSTT, :OBSERV, :DTADD, :DTUPDT) MATCHING (ID_COLAB);",
                linha,
                {{0, "IDCOL", R::inteiro},
                 {1, "DTADM", R::data_ou_null},
                 {2, "DTDEM", R::data_ou_null},
                 {3, "VLSAL", R::decimal},
                 {4, "PCCOM", R::decimal},
                 {5, "CDCOR", R::texto},
                 {6, "IDCF", R::inteiro},
                 {7, "IDCAR", R::inteiro},
                 {9, "OPSTT", R::inteiro},
                 {10, "OBSERV", R::texto_ou_null},
                 {11, "DTADD", R::data_hora},
                 {12, "DTUPDT", R::data_hora}});
        const qint64 idcol = valor_inteiro(pos(linha, 0));
        const qint64 iduu = valor_inteiro(pos(linha, 8));
        dm->MySQL3.Close();
        // A user id of 0 removes the collaborator's link. Any other id upserts it, matched on
        // ID_COLAB, so a collaborator keeps at most one link. IDCOL is bound in both cases once
        // the text is set.
        if (iduu == 0) {
            dm->MySQL3.SQL("DELETE FROM COLAB_USUARIO WHERE ID_COLAB = :IDCOL;");
        } else {
            dm->MySQL3.SQL("UPDATE OR INSERT INTO COLAB_USUARIO (ID_COLAB, ID_USUARIO_UNIDADE) VALUES (:IDCOL, :IDUU) "
                           "MATCHING(ID_COLAB);");
            dm->MySQL3.bind_int("IDUU", iduu);
        }
        dm->MySQL3.bind_int("IDCOL", idcol);
        dm->MySQL3.ExecSQL();
        dm->MySQL3.Commit();
        grava_filhos(linha, 14, "IDP", idcol, filhos);
        ++qt_colabs;
    });
}

// The web is the master of user options, also of the user a row belongs
// to. A user holds one row per option, as every reader of an option
// expects: the option under a new id replaces the user's other rows of it,
// in the same unit of work as the row itself. A row another station changed
// and committed while this one waited for it is written over once more, as
// a lone statement would be.
void grava_params_usr(const json_refresh& s) {
    cada_linha(s, 0, [&](const json_refresh& linha) {
        // The upsert on MySQL2 and the deletion on MySQL4 share one TTransacao and run inside
        // com_conflito_conferido. The counter rises only after that call has returned.
        dm->com_conflito_conferido([&] {
            TTransacao transacao(dm);
            executa(dm->MySQL2,
                    "UPDATE OR INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, "
                    "DS_PARAMETRO_USR) VALUES (:IDPU, :IDUU, :OPPAR, :DSPAR) MATCHING (ID_PARAMETRO_USR);",
                    linha,
                    {{0, "IDPU", R::inteiro}, {1, "IDUU", R::inteiro}, {2, "OPPAR", R::texto}, {3, "DSPAR", R::texto}});
            // The deletion is bound with the row's new id, its user and its option, read from the
            // same positions as the upsert.
            executa(dm->MySQL4, SQL_APAGA_OUTRAS_OPCOES_USUARIO, linha,
                    {{0, "IDPU", R::inteiro}, {1, "IDUU", R::inteiro}, {2, "OPPAR", R::texto}});
            transacao.commit();
        });
        ++qt_cfg_usuario;
    });
}

// ---- parameter files -------------------------------------------------------------

QString pasta_download() { return QCoreApplication::applicationDirPath() + "/TMP"; }

// Fetches one parameter file into the download folder. A failure is logged
// and marks the run as failed; the row then finds no file and ends the step.
void baixa_arquivo(qint64 id_unidade, const QString& nome, const QString& local) {
    // Failures are caught here and not thrown, so the row goes on. Because the old file was
    // removed, the open below then fails the row. The remote folder is the unit id padded to five
    // digits, e.g. 42 gives "/00042".
    try {
        QDir().mkpath(pasta_download());
        // A file left by an earlier failed run must never be stored as if
        // it had just arrived.
        QFile::remove(local);
        const QString host = le_ini("FTP", "Host");
        if (host.trimmed().isEmpty()) falha("servidor FTP não configurado");
        const download_ftp r =
            ftp_baixa(host.trimmed().toStdString(), le_ini("FTP", "Usuario").toStdString(),
                      le_ini("FTP", "Senha").toStdString(),
                      "/" + QString("%1").arg(id_unidade, 5, 10, QChar('0')).toStdString(), nome.toStdString(),
                      QDir::toNativeSeparators(local).toStdString());
        if (r.resultado == resultado_ftp::login_recusado)
            falha("Dados de login inválidos. Contate o administrador do sistema");
        if (r.resultado != resultado_ftp::ok) falha(QString::fromStdString(r.mensagem));
    } catch (const std::exception& e) {
        erro_sync = true;
        adiciona_log_sync("ERRO DOWNLOAD ARQUIVO " + texto_externo_log(QString::fromStdString(mensagem_log(e))));
    }
    // Lets the event loop handle pending events after each download, whether it succeeded or not.
    QCoreApplication::processEvents();
}

void grava_params_uni(const json_refresh& s, qint64 id_unidade) {
    cada_linha(s, 0, [&](const json_refresh& linha) {
        // Only the value 1 at position 3 means a file comes with the row. Its name, at position 2,
        // is also the row's DS_PARAMETRO_UNI.
        const qint64 tem_arquivo = valor_inteiro(pos(linha, 3));
        QString local;
        if (tem_arquivo == 1) {
            // An empty result means the name was refused, so the row fails before any download is
            // tried.
            const QString nome = nome_arquivo_seguro(valor_texto(pos(linha, 2)));
            if (nome.isEmpty()) falha("nome de arquivo inválido na posição 2");
            local = pasta_download() + "/" + nome;
            baixa_arquivo(id_unidade, nome, local);
        }
        // The unit holds one row per option, as every reader of it expects:
        // the option under a new id replaces the unit's other rows of it, in
        // the same unit of work as the row itself.
        dm->com_conflito_conferido([&] {
            TTransacao transacao(dm);
            TConsulta& q = dm->MySQL2;
            q.Close();
            q.SQL(QString());
            q.SQL("UPDATE OR INSERT INTO PARAMETRO_UNI (ID_PARAMETRO_UNI, OP_PARAMETRO_UNI, DS_PARAMETRO_UNI, "
                  "OP_HAS_FILE, FL_PARAMETRO_FILE) VALUES (:IDPU, :OPPAR, :DSPAR, :OPHF, :FILEDOWN) "
                  "MATCHING (ID_PARAMETRO_UNI);");
            for (const campo& c : std::vector<campo>{
                     {0, "IDPU", R::inteiro}, {1, "OPPAR", R::texto}, {2, "DSPAR", R::texto}, {3, "OPHF", R::inteiro}})
                liga(q, linha, c);
            // The file is read while the transaction is open. A file that cannot be opened fails
            // the row before ExecSQL runs.
            if (tem_arquivo == 1) {
                QFile f(local);
                if (!f.open(QIODevice::ReadOnly))
                    falha(QString("arquivo %1 não pode ser aberto: %2").arg(QFileInfo(local).fileName(), f.errorString()));
                QByteArray bytes = f.readAll();
                // An empty file is an empty blob, not a missing one.
                if (bytes.isNull()) bytes = QByteArray("");
                q.bind("FILEDOWN", QVariant(bytes));
                f.close();
            } else {
                // A null value typed as a byte array is bound, so FL_PARAMETRO_FILE is written as
                // NULL when the row has no file.
                q.bind("FILEDOWN", QVariant(QMetaType::fromType<QByteArray>()));
            }
            q.ExecSQL();
            q.Commit();
            executa(dm->MySQL4, SQL_APAGA_OUTRAS_OPCOES_UNIDADE, linha, {{0, "IDPU", R::inteiro}, {1, "OPPAR", R::texto}});
            transacao.commit();
        });
        // The local copy is removed only after the row succeeded. When a throw skips this line,
        // baixa_arquivo removes the leftover before the next download.
        if (tem_arquivo == 1) QFile::remove(local);
        ++qt_cfg_unidade;
    });
}

} // namespace

// ---- value rules ------------------------------------------------------------------

qint64 valor_inteiro(const json_refresh& v) {
    // Every integer column is 32 bits wide: a larger id would wrap onto
    // another row.
    return inteiro_json_32(v);
}

// Text is returned as it is, and a number as its JSON text (12 gives "12", 1.5 gives "1.5").
// Booleans, lists and objects fail.
QString valor_texto(const json_refresh& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number()) return QString::fromStdString(v.dump());
    falha(QString("valor não é um texto: %1").arg(mostra(v)));
}

// le_data_hora_web reads the text. An invalid result fails with the received value in the message.
QDateTime valor_data_hora(const json_refresh& v) {
    const QDateTime d = le_data_hora_web(valor_texto(v));
    if (!d.isValid()) falha(QString("data e hora inválida: %1").arg(mostra(v)));
    return d;
}

QDate valor_data(const json_refresh& v) {
    const QDate d = le_data_web(valor_texto(v));
    if (!d.isValid()) falha(QString("data inválida: %1").arg(mostra(v)));
    return d;
}

// Accepts hours, minutes and optional seconds. "8:05" gives 08:05:00 and "08:05:30" is taken as it
// stands, while "25:00" and "8h05" fail.
QTime valor_hora(const json_refresh& v) {
    const QString t = valor_texto(v).trimmed();
    QTime h = QTime::fromString(t, "H:m:s");
    if (!h.isValid()) h = QTime::fromString(t, "H:m");
    if (!h.isValid()) falha(QString("hora inválida: %1").arg(mostra(v)));
    return h;
}

// Numbers and texts both pass through valor_texto first, so le_decimal decides what is accepted.
double valor_decimal(const json_refresh& v) {
    const auto d = le_decimal(valor_texto(v));
    if (!d) falha(QString("número inválido: %1").arg(mostra(v)));
    return *d;
}

// Returns the name unchanged or an empty string. It refuses empty, "." and "..", names over 200
// characters, any '/', '\\' or ':', control characters, and leading or trailing blanks. "a/b.ini"
// and " x.ini" are refused; "param.ini" passes.
QString nome_arquivo_seguro(const QString& nome) {
    if (nome.isEmpty() || nome == "." || nome == ".." || nome.size() > 200) return QString();
    for (const QChar c : nome) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
    }
    if (nome.trimmed() != nome) return QString();
    return nome;
}

// ---- the step ---------------------------------------------------------------------

bool refresha_dia_w2l(qint64 id_unidade, const QString& cd_key_unidade, const QString& dt_movimento,
                      const QString& hr_from, const QString& hr_to, int nr_passada) {
    // After the run has failed, a refresh step sends nothing and reports failure.
    if (erro_sync) return false;

    datainfo id;
    id.id_unidade = id_unidade;
    id.cd_key_unidade = cd_key_unidade;
    // The request is the unit's envelope plus the day, its time window and the pass number.
    json_web pedido = envelope_web_unidade(id);
    pedido["DT_MOV"] = dt_movimento.toStdString();
    pedido["DT_MOV_FROM"] = hr_from.toStdString();
    pedido["DT_MOV_TO"] = hr_to.toStdString();
    pedido["NR_PASS"] = nr_passada;

    const resposta_web r = envia_script(SCRIPT_REFRESH, pedido);
    try {
        // An empty answer, JSON that cannot be read and an answer carrying an error id are logged
        // as fixed lines. An answer with no object or no ID_ERRO throws so that its read error
        // text reaches the log. falha never returns, so no case falls through.
        switch (r.falha) {
        case falha_web::vazia:
            erro_sync = true;
            adiciona_log_sync("ERRO API WEB (retorno nulo)");
            break;
        case falha_web::json_invalido:
            erro_sync = true;
            adiciona_log_sync("ERRO API WEB (parse json)");
            break;
        case falha_web::sem_objeto:
        case falha_web::sem_id_erro:
            falha(QString::fromStdString(r.erro_leitura.empty() ? "resposta sem ID_ERRO" : r.erro_leitura));
        case falha_web::id_erro:
            erro_sync = true;
            adiciona_log_sync("ERRO API WEB");
            break;
        case falha_web::nenhuma: {
            using grava = std::function<void(const json_refresh&)>;
            // Sections are written in this table's order, whatever order the answer gives its
            // members. The first section that fails stops every section after it.
            const std::vector<std::pair<const char*, grava>> secoes = {
                {"TABSPRECOS", grava_tabsprecos},
                {"ESPECS", grava_especs},
                {"CLIFORCLTPS", grava_cliforcltps},
                {"CLASSGRPS", grava_classgrps},
                {"CLASSIS", grava_classis},
                {"USERS", grava_users},
                {"UFS", grava_ufs},
                {"CIDADES", grava_cidades},
                {"CLIFORS", grava_clifors},
                {"PRODSERV_DIVISAO", grava_divisoes},
                {"PRODSERVS", grava_prodservs},
                {"PARAMS_UNI", [id_unidade](const json_refresh& s) { grava_params_uni(s, id_unidade); }},
                {"PARAMS_USR", grava_params_usr},
                {"COLABS", grava_colabs},
            };
            for (const auto& [chave, f] : secoes) {
                // A missing section is skipped with no trace in the log.
                if (!r.objeto.contains(chave)) continue;
                const json_refresh& secao = r.objeto[chave];
                // Nothing in it, or not a list of rows at all: nothing to
                // write. A value of another kind is noted, so the log shows
                // what the web sent in place of the rows.
                if (sem_elementos(secao)) continue;
                // A scalar such as 0 or "x" only adds a warning, and the step goes on. A non-empty
                // object fails the step at the next check with "<key> não é uma lista".
                if (!(secao.is_array() || secao.is_object())) {
                    adiciona_log_sync("AVISO [" + dt_movimento + "]: " + chave + ": não é uma lista: " +
                                      texto_externo_log(mostra(secao)));
                    continue;
                }
                if (!secao.is_array()) falha(QString("%1 não é uma lista").arg(chave));
                try {
                    // The section's key goes in front of any failure, so the log shows which
                    // section and which row stopped the step.
                    f(secao);
                } catch (const std::exception& e) {
                    falha(QString("%1: %2").arg(chave, QString::fromStdString(mensagem_log(e))));
                }
            }
            break;
        }
        }
    } catch (const std::exception& e) {
        // Every failure thrown in this step ends here as one "ERRO [day]" line and marks the run
        // as failed.
        erro_sync = true;
        adiciona_log_sync("ERRO [" + dt_movimento + "]: " + QString::fromStdString(mensagem_log(e)));
    }
    try {
        // The connection is dropped after every step, whether it succeeded or not. A failure while
        // disconnecting is ignored and cannot change the step's result.
        dm->desconectaire();
    } catch (...) {
    }
    // Also false when a parameter file download failed, since baixa_arquivo sets erro_sync without
    // throwing.
    return !erro_sync;
}
