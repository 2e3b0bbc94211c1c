#pragma once
// The order ticket (comanda) on the receipt printer: the printer's
// activation from the settings file, the values read for one order, the
// tagged document built from them, and the print command.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class PosPrinter;
class QWidget;
class TfPedVen;

inline constexpr const char* MSG_IMPRESSORA_NAO_CONFIGURADA = "ERRO! Impressora não configurada";
inline constexpr const char* MSG_PEDIDO_SEM_ITENS = "ERRO! SEM ITENS NO PEDIDO";
inline constexpr const char* MSG_ERRO_ATIVAR_IMPRESSORA = "ERRO AO ATIVAR IMPRESSORA";

// One item line as the items query gives it.
struct item_comanda {
    QString nrseq;            // position, right-aligned in 2 at least
    QString nmprodserv;       // short name, else long name, cut and padded to 20
    QString qtvenda;          // whole quantity, right-aligned in 3 at least
    double qt_venda = 0;
    double vl_total_final = 0;
};

// Everything the ticket shows of one order.
struct dados_comanda {
    // Header, trimmed; empty when the unit has no such row.
    QString nm_lic;
    QString end1_lic;
    QString ds_cep_city;
    QString fone_lic;
    QByteArray logo;          // the logo row's image, empty without the row

    int id_pedven = 0;
    QString nm_clifor;        // upper case, trimmed
    QDateTime dthr_pedven;
    int tp_frete = 0;         // 0 delivery, otherwise pick-up
    QString ds_forma_pagto_prev;  // trimmed
    bool op_troco = false;
    int64_t vl_troco_para = 0;    // cents
    // The order's items total, cents: an older version stored amounts whose
    // sum is past 64 bits.
    long double vl_total_ped = 0;
    std::vector<item_comanda> itens;

    QString ds_endereco;      // the address as the order window shows it; empty when hidden
};

// Reads the header, the logo, the order and its items. Opens the
// connection and closes it again, also on an error, which is raised.
dados_comanda le_dados_comanda(int id_pedven, const QString& ds_endereco);

// The tagged document, lines separated by one carriage return. Texts that
// come from the database print literally, whatever tags they look like.
QString monta_comanda(const dados_comanda& d);

// Configures the printer from section PosPrinter of the settings file and
// activates it (true), or deactivates it (false, always true). `janela` is
// disabled while the printer is configured. True when the printer is active.
bool ativar_printer(PosPrinter& impressora, bool ativar, QWidget* janela);

// Prints the logo at once; an image that cannot be read is left out.
void imprime_logo(PosPrinter& impressora, const QByteArray& imagem);

// What the print command takes from the order window.
struct pedido_impressao {
    bool tem_itens = false;                      // an item with quantity above 0 not removed
    std::function<bool(QString& erro)> grava;    // stores the order; false with the error text
    std::function<int()> id_pedven;              // the order's id, read after the store
    QString endereco;                            // the address as loaded when its label shows, else empty
    QWidget* janela = nullptr;                   // disabled while the printer is configured
};

// The print command. Checks in this order, each failure replacing the text
// of an earlier one: settings, items, store, activation; the last failure's
// text is returned and nothing is printed. Otherwise prints the logo and
// the ticket, deactivates the printer and returns nothing. An error past the
// checks closes the connection, deactivates the printer and is raised.
std::optional<QString> imprime_comanda(PosPrinter& impressora, const pedido_impressao& pedido);

// The order window's printer.
PosPrinter& impressora_pedven(TfPedVen* janela);

// The order window's printer, activated (true) or deactivated (false).
bool ativar_printer(TfPedVen* janela, bool ativar);

// The order window's print command (Ctrl+P): stores the order, then prints
// its comanda on the window's printer. A failed check goes to the window's
// message line; an error past the checks to an error box.
void imprime_comanda_pedven(TfPedVen* janela);
