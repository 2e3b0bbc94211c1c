#pragma once
// Seed rows for tests around customers and sales: price tables, customer
// classes, customers with phones, e-mails and addresses, products with their
// prices, users, and orders with items, receipts and cancellations.
//
// Every helper writes through the test's data module (`dm`, set up by
// BaseTeste) with bound values, commits at once and leaves the connection
// closed. A statement the database refuses throws std::runtime_error with
// the database's message, which fails the test that called it.
//
// Money is given in whole cents (1050 = 10,50).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

namespace sementes {

// Runs one statement with positional ("?") parameters and commits it.
void executa(const QString& sql, const QVariantList& parametros = {});
// Same, for a statement that returns one integer (an INSERT ... RETURNING).
int executa_int(const QString& sql, const QVariantList& parametros = {});

void tabpreco(int id_tabpreco, const QString& nome = QStringLiteral("Tabela"));
// A customer class and its price table (the table row is not created).
void classe(int id_clifor_class_tp, int id_tabpreco, bool padrao = false,
            const QString& nome = QStringLiteral("Classe"));

struct cliente {
    int id = 0;
    QString nome;          // NM_CLIFOR; NULL when empty
    QString nome_pref;     // NM_CLIFOR_PREF; NULL when empty
    int id_classe = 1;     // ID_CLIFOR_CLASS_TP
    int op_status = 1;
    int op_cli = 1;
    int op_for = 0;
    QString observacoes;   // DS_OBSERVACOES; NULL when empty
    QStringList fones;     // CLIFOR_FONE rows, ids ascending in this order
    QStringList emails;    // CLIFOR_MAIL rows
};
void clifor(const cliente& c);

// A state (created when missing) and a city.
void cidade(int id_cidade, const QString& nome, int id_estado, const QString& uf);

struct endereco {
    QString logradouro;
    QString nro;           // empty fields are stored as NULL
    QString complemento;
    QString bairro;
    QString cep;
    int id_cidade = 1;
};
void endereco_clifor(int id_clifor, const endereco& e);

struct produto {
    int id = 0;
    QString nome_s;        // NM_PRODSERV_S
    QString nome_l;        // NM_PRODSERV_L; NULL when empty
    QString referencia;    // DS_REFERENCIA; NULL when empty
    QString codigo_barras; // CD_CODIGOBARRAS; NULL when empty
    int op_status = 1;
    int tp_cadastro = 1;
};
void prodserv(const produto& p);
// The product's sale price in a price table.
void preco(int id_prodserv, int id_tabpreco, int64_t centavos);

void usuario(int id_usuario_unidade, const QString& nome, const QString& email);
// A per-user option (PARAMETRO_USR), such as "opVlAuto".
void parametro_usr(int id_usuario_unidade, const QString& chave, const QString& valor);

struct pedido {
    int id_clifor = 1;
    int tp_frete = 0;            // 0 delivery, 1 pick-up
    QDateTime dthr;              // DT_PEDVEN, HR_PEDVEN, DTHR_PEDVEN; now when invalid
    QString forma_pagto;         // DS_FORMA_PAGTO_PREV; NULL when empty
    bool troco = false;          // OP_TROCO
    int64_t troco_para = 0;      // VL_TROCO_PARA, cents
    int op_status = 1;
    int op_status_atend = 1;
    QString observacoes;         // DS_OBSERVACOES; NULL when empty
    QDateTime dt_finalizacao;    // NULL when invalid
    int op_changed_l = 0;
    int id_unidade_database = 1;
};
// Inserts the order (with its ID_PEDVEN_LPK copy) and returns ID_PEDVEN_L.
int pedven(const pedido& p);

struct item {
    int id_prodserv = 0;
    int qt = 1;
    int64_t vl_unitario = 0;
    int64_t vl_desconto = 0;     // VL_TOTAL = qt x unit, VL_TOTAL_FINAL = total - discount
};
// Inserts an order item (with its _LPK copy) and returns its id.
int pedven_item(int id_pedven, const item& i);
// A receipt row: tp_transacao 0 payment, 1 change handed back (stored
// negative by the program, so pass it negative). Returns its id.
int pedven_recebto(int id_pedven, int tp_transacao, int id_formapagto, int64_t centavos);
void pedven_cancel(int id_pedven, int id_usuario_unidade, const QString& motivo,
                   const QDateTime& quando);

// The setting most sale tests start from: price tables 1 and 2, class 1
// (default, table 1) and class 2 (table 2); state 1 "SP" with city 1
// "Campinas"; customer 1 "Maria da Silva" of class 1 with phone
// "(19) 3232-1000" and the address "Rua das Flores,120 - Centro" /
// "13010-000      Campinas/SP"; products 1 "Café expresso" (bar code
// "7890000000017", 5,50 in table 1), 2 "Pão de queijo" (bar code
// "7890000000024", 4,00), 3 "Bolo de cenoura" (reference "BC2040",
// 12,00) and 4 "Bolo de fubá" (no price in any table).
void venda_basica();

}  // namespace sementes
