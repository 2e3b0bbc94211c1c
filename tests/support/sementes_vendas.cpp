/*
 * Writes seed rows for the sale tests by running bound SQL through `dm`. Every public helper goes
 * through `roda`, which calls conectaire on `dm`, runs one statement on its Conn(), lets a
 * callback read the result and then calls desconectaire, so each statement stands alone. Ids of
 * child rows (phones, e-mails, addresses, prices, user options) come from `proximo_id`, one past
 * the column's current maximum. Orders, items and receipts instead take the id the database
 * returns through RETURNING and then copy it into their _LPK column. `venda_basica` combines the
 * other helpers into one fixed setting.
 */
#include "support/sementes_vendas.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "shell/u_dm.h"

namespace sementes {

namespace {

// An empty QString becomes a null QVariant that still carries the QString type, so the column gets
// SQL NULL; any non-empty string is bound as it is.
QVariant texto_ou_null(const QString& s) {
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// Whole cents become a double in currency units: 1050 gives 10.5 and 550 gives 5.5.
QVariant dinheiro(int64_t centavos) { return QVariant(static_cast<double>(centavos) / 100.0); }

// Runs the statement and hands the query to `leitura` before it is closed.
template <typename F>
void roda(const QString& sql, const QVariantList& parametros, F leitura) {
    // The inner block ends the QSqlQuery's life before desconectaire runs on `dm`.
    dm->conectaire();
    {
        QSqlQuery q(dm->Conn());
        // Prepare and exec failures throw with different prefixes, and each message carries the
        // driver's error and the full SQL text, so a failing test shows which statement broke and
        // at which stage.
        if (!q.prepare(sql))
            throw std::runtime_error(("seed statement refused: " + q.lastError().text() + "\n" + sql).toStdString());
        // Values bind by position in list order, so the list's order must match the order of the
        // '?' marks in the text.
        for (const QVariant& p : parametros) q.addBindValue(p);
        if (!q.exec())
            throw std::runtime_error(("seed statement failed: " + q.lastError().text() + "\n" + sql).toStdString());
        // The callback reads while the result set is still open; finish() then releases it before
        // the connection goes.
        leitura(q);
        q.finish();
    }
    dm->desconectaire();
}

// Returns one past the largest value in `coluna`, or 1 when `tabela` has no rows, because COALESCE
// turns the NULL from MAX over no rows into 0; phones with ids 1 and 3 give 4. Table and column
// names are spliced into the text because identifiers cannot be bound.
int proximo_id(const QString& tabela, const QString& coluna) {
    int r = 1;
    roda("SELECT COALESCE(MAX(" + coluna + "), 0) + 1 FROM " + tabela, {}, [&](QSqlQuery& q) {
        if (q.next()) r = q.value(0).toInt();
    });
    return r;
}

}  // namespace

void executa(const QString& sql, const QVariantList& parametros) {
    roda(sql, parametros, [](QSqlQuery&) {});
}

// Reads only the first column of the first row. `lido` tells a missing row from a value of 0, so a
// statement that yields no row throws instead of handing back a zero id.
int executa_int(const QString& sql, const QVariantList& parametros) {
    int r = 0;
    bool lido = false;
    roda(sql, parametros, [&](QSqlQuery& q) {
        if (q.next()) {
            r = q.value(0).toInt();
            lido = true;
        }
    });
    if (!lido) throw std::runtime_error(("seed statement returned no row: " + sql).toStdString());
    return r;
}

void tabpreco(int id_tabpreco, const QString& nome) {
    executa("INSERT INTO TABPRECO (ID_TABPRECO, NM_TABPRECO, OP_STATUS) VALUES (?, ?, 1)", {id_tabpreco, nome});
}

void classe(int id_clifor_class_tp, int id_tabpreco, bool padrao, const QString& nome) {
    executa("INSERT INTO CLIFOR_CLASS_TP (ID_CLIFOR_CLASS_TP, ID_TABPRECO, NM_CLIFOR_CLASS_TP, OP_STATUS, OP_DEFAULT) "
            "VALUES (?, ?, ?, 1, ?)",
            {id_clifor_class_tp, id_tabpreco, nome, padrao ? 1 : 0});
}

void clifor(const cliente& c) {
    executa("INSERT INTO CLIFOR (ID_CLIFOR, NM_CLIFOR, NM_CLIFOR_PREF, ID_CLIFOR_CLASS_TP, OP_CLI, OP_FOR, "
            "OP_STATUS, DS_OBSERVACOES) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {c.id, texto_ou_null(c.nome), texto_ou_null(c.nome_pref), c.id_classe, c.op_cli, c.op_for,
             c.op_status, texto_ou_null(c.observacoes)});
    // Each phone and e-mail asks proximo_id only after the previous row is in, so ids rise in list
    // order: with CLIFOR_FONE empty, fones {"a", "b"} get ids 1 and 2.
    for (const QString& f : c.fones)
        executa("INSERT INTO CLIFOR_FONE (ID_CLIFOR_FONE, ID_CLIFOR, NR_TELEFONE) VALUES (?, ?, ?)",
                {proximo_id("CLIFOR_FONE", "ID_CLIFOR_FONE"), c.id, f});
    for (const QString& m : c.emails)
        executa("INSERT INTO CLIFOR_MAIL (ID_CLIFOR_MAIL, ID_CLIFOR, DS_EMAIL) VALUES (?, ?, ?)",
                {proximo_id("CLIFOR_MAIL", "ID_CLIFOR_MAIL"), c.id, m});
}

void cidade(int id_cidade, const QString& nome, int id_estado, const QString& uf) {
    // UPDATE OR INSERT ... MATCHING rewrites a row that has the same id instead of failing on a
    // duplicate key, so calling cidade twice with the same ids, or for two cities of one state,
    // works.
    executa("UPDATE OR INSERT INTO ESTADO (ID_ESTADO, DS_ESTADO) VALUES (?, ?) MATCHING (ID_ESTADO)", {id_estado, uf});
    executa("UPDATE OR INSERT INTO CIDADE (ID_CIDADE, ID_ESTADO, DS_CIDADE) VALUES (?, ?, ?) MATCHING (ID_CIDADE)",
            {id_cidade, id_estado, nome});
}

void endereco_clifor(int id_clifor, const endereco& e) {
    executa("INSERT INTO CLIFOR_ENDERECO (ID_CLIFOR_ENDERECO, ID_CLIFOR, DS_LOGRADOURO, DS_NRO, DS_COMPL, DS_BAIRRO, "
            "DS_CEP, ID_CIDADE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {proximo_id("CLIFOR_ENDERECO", "ID_CLIFOR_ENDERECO"), id_clifor, texto_ou_null(e.logradouro),
             texto_ou_null(e.nro), texto_ou_null(e.complemento), texto_ou_null(e.bairro), texto_ou_null(e.cep), e.id_cidade});
}

void prodserv(const produto& p) {
    executa("INSERT INTO PRODSERV (ID_PRODSERV, TP_CADASTRO, NM_PRODSERV_S, NM_PRODSERV_L, DS_REFERENCIA, "
            "CD_CODIGOBARRAS, OP_STATUS) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {p.id, p.tp_cadastro, texto_ou_null(p.nome_s), texto_ou_null(p.nome_l), texto_ou_null(p.referencia),
             texto_ou_null(p.codigo_barras), p.op_status});
}

// The price row's id comes from proximo_id and the value from dinheiro: 1200 is stored as 12.0.
void preco(int id_prodserv, int id_tabpreco, int64_t centavos) {
    executa("INSERT INTO PRODSERV_TABPRECO (ID_PRODSERV_TABPRECO, ID_PRODSERV, ID_TABPRECO, VL_VENDA) VALUES (?, ?, ?, ?)",
            {proximo_id("PRODSERV_TABPRECO", "ID_PRODSERV_TABPRECO"), id_prodserv, id_tabpreco, dinheiro(centavos)});
}

void usuario(int id_usuario_unidade, const QString& nome, const QString& email) {
    executa("INSERT INTO USUARIO (ID_USUARIO_UNIDADE, NM_USUARIO, DS_EMAIL, OP_STATUS) VALUES (?, ?, ?, 1)",
            {id_usuario_unidade, texto_ou_null(nome), texto_ou_null(email)});
}

void parametro_usr(int id_usuario_unidade, const QString& chave, const QString& valor) {
    executa("INSERT INTO PARAMETRO_USR (ID_PARAMETRO_USR, ID_USUARIO_UNIDADE, OP_PARAMETRO_USR, DS_PARAMETRO_USR) "
            "VALUES (?, ?, ?, ?)",
            {proximo_id("PARAMETRO_USR", "ID_PARAMETRO_USR"), id_usuario_unidade, chave, valor});
}

int pedven(const pedido& p) {
    // The same instant feeds DT_PEDVEN, HR_PEDVEN and DTHR_PEDVEN, so date, time and timestamp
    // always agree; DT_ADD and DT_UPDATE take the database's CURRENT_TIMESTAMP instead of a bound
    // value.
    const QDateTime dthr = p.dthr.isValid() ? p.dthr : QDateTime::currentDateTime();
    const QVariant fin = p.dt_finalizacao.isValid() ? QVariant(p.dt_finalizacao)
                                                    : QVariant(QMetaType::fromType<QDateTime>());
    const int id = executa_int(
        "INSERT INTO PEDVEN (ID_UNIDADE_DATABASE, TP_FRETE, DT_PEDVEN, HR_PEDVEN, DTHR_PEDVEN, ID_CLIFOR, "
        "DS_FORMA_PAGTO_PREV, OP_TROCO, VL_TROCO_PARA, OP_STATUS, OP_STATUS_ATEND, DS_OBSERVACOES, DT_FINALIZACAO, "
        "OP_CHANGED_L, DT_ADD, DT_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, "
        "CURRENT_TIMESTAMP) RETURNING ID_PEDVEN_L",
        {p.id_unidade_database, p.tp_frete, dthr.date(), dthr.time(), dthr, p.id_clifor,
         texto_ou_null(p.forma_pagto), p.troco ? 1 : 0, dinheiro(p.troco_para), p.op_status, p.op_status_atend,
         texto_ou_null(p.observacoes), fin, p.op_changed_l});
    // The generated id is known only once the INSERT has returned it, so copying it into
    // ID_PEDVEN_LPK takes a second statement.
    executa("UPDATE PEDVEN SET ID_PEDVEN_LPK = ID_PEDVEN_L WHERE ID_PEDVEN_L = ?", {id});
    return id;
}

int pedven_item(int id_pedven, const item& i) {
    // The totals are worked out in cents before conversion: qt 3 at 550 with a discount of 150
    // gives VL_TOTAL 1650 (16.5) and VL_TOTAL_FINAL 1500 (15.0). ID_UNIDADE_DATABASE is fixed at 1
    // here, whatever the order's unit.
    const int64_t total = i.qt * i.vl_unitario;
    const int id = executa_int(
        "INSERT INTO PEDVEN_PRODSERV (ID_UNIDADE_DATABASE, ID_PEDVEN_L, ID_PRODSERV, QT_VENDA, VL_UNITARIO, VL_TOTAL, "
        "VL_DESCONTO, VL_TOTAL_FINAL) VALUES (1, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_PEDVEN_PRODSERV_L",
        {id_pedven, i.id_prodserv, i.qt, dinheiro(i.vl_unitario), dinheiro(total), dinheiro(i.vl_desconto),
         dinheiro(total - i.vl_desconto)});
    executa("UPDATE PEDVEN_PRODSERV SET ID_PEDVEN_PRODSERV_LPK = ID_PEDVEN_PRODSERV_L WHERE ID_PEDVEN_PRODSERV_L = ?",
            {id});
    return id;
}

int pedven_recebto(int id_pedven, int tp_transacao, int id_formapagto, int64_t centavos) {
    const int id = executa_int(
        "INSERT INTO PEDVEN_RECEBTO (ID_UNIDADE_DATABASE, ID_PEDVEN_L, TP_TRANSACAO, ID_FORMAPAGTO, VL_PAGTO) "
        "VALUES (1, ?, ?, ?, ?) RETURNING ID_PEDVEN_RECEBTO_L",
        {id_pedven, tp_transacao, id_formapagto, dinheiro(centavos)});
    // Same _LPK copy as for orders and items. VL_PAGTO is stored with the sign it is given: -250
    // becomes -2.5.
    executa("UPDATE PEDVEN_RECEBTO SET ID_PEDVEN_RECEBTO_LPK = ID_PEDVEN_RECEBTO_L WHERE ID_PEDVEN_RECEBTO_L = ?", {id});
    return id;
}

void pedven_cancel(int id_pedven, int id_usuario_unidade, const QString& motivo, const QDateTime& quando) {
    // No id is generated or returned for a cancellation; an empty motivo is stored as NULL.
    executa("INSERT INTO PEDVEN_CANCEL (ID_PEDVEN_L, DT_CANCELAMENTO, ID_USUARIO_UNIDADE, DS_MOTIVO) VALUES (?, ?, ?, ?)",
            {id_pedven, quando, id_usuario_unidade, texto_ou_null(motivo)});
}

// Rows are written after the rows whose ids they name: price tables before the classes, state and
// city before the address, the customer before its address, products before their prices.
void venda_basica() {
    tabpreco(1, "Balcão");
    tabpreco(2, "Atacado");
    classe(1, 1, true, "Consumidor");
    classe(2, 2, false, "Revenda");
    cidade(1, "Campinas", 1, "SP");
    clifor({.id = 1, .nome = "Maria da Silva", .fones = {"(19) 3232-1000"}});
    endereco_clifor(1, {.logradouro = "Rua das Flores", .nro = "120", .bairro = "Centro", .cep = "13010-000",
                        .id_cidade = 1});
    prodserv({.id = 1, .nome_s = "Café expresso", .codigo_barras = "7890000000017"});
    prodserv({.id = 2, .nome_s = "Pão de queijo", .codigo_barras = "7890000000024"});
    prodserv({.id = 3, .nome_s = "Bolo de cenoura", .referencia = "BC2040"});
    prodserv({.id = 4, .nome_s = "Bolo de fubá"});
    preco(1, 1, 550);
    preco(2, 1, 400);
    preco(3, 1, 1200);
    // Table 2 holds a price only for product 1 (4,50), and product 4 gets no preco call.
    preco(1, 2, 450);
}

}  // namespace sementes
