/*
 * Reads the default customer class, writes an empty customer document of that class into
 * json_clifor, then shows the registration window modally and copies the stored customer's id and
 * class out of cc_id_clifor and cc_id_clifor_class_tp. The order matters: json_clifor is set
 * before the window is created and loaded, and cc_gravou is cleared before the window is shown, so
 * only a store made in this window counts.
 */
#include "sales/u_novoclifor.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "sales/u_fcadcli.h"
#include "shell/u_dm.h"
#include "shell/u_icones.h"
#include "shell/u_mensagens.h"

int nc_id_clifor = 0;
int nc_id_clifor_class_tp = 0;

int id_clifor_class_tp_padrao() {
    // The guard is created before the connect, so the connection is closed on the normal return
    // and when the query raises.
    FechaConexaoAoSair fecha{dm->MySQL2};
    dm->conectaire();
    // The refresh never hears of a removed class, so the station may hold
    // several marked default, or one the web service deactivated: of the
    // active ones the highest id, the last the web service added, is the
    // default.
    dm->MySQL2.SQL(
        "SELECT COALESCE((SELECT MAX(CFTP.ID_CLIFOR_CLASS_TP) FROM CLIFOR_CLASS_TP CFTP WHERE ((CFTP.OP_DEFAULT = 1) "
        "AND (CFTP.OP_STATUS = 1))),0) AS ID_CLIFOR_CLASS_TP FROM RDB$DATABASE;");
    // COALESCE over the subselect, read from RDB$DATABASE, gives exactly one row, and 0 when no
    // active default class exists, so the eof branch only guards an empty result.
    dm->MySQL2.Open();
    return dm->MySQL2.eof() ? 0 : dm->MySQL2.campo_int("ID_CLIFOR_CLASS_TP");
}

QString json_clifor_novo(int id_clifor_class_tp) {
    // ordered_json keeps insertion order, so dump() writes the members in the order they are set
    // below.
    nlohmann::ordered_json doc;
    doc["ID_CLIFOR"] = 0;
    doc["NM_CLIFOR"] = "";
    doc["NM_CLIFOR_PREF"] = "";
    doc["OP_TIPOCAD"] = 0;
    doc["ID_CLIFOR_CLASS_TP"] = id_clifor_class_tp;
    doc["OP_CLI"] = 0;
    doc["OP_FOR"] = 0;
    doc["NR_CPF_CNPJ"] = "";
    doc["NR_RG_IE"] = "";
    doc["OP_SEXO"] = -1;
    doc["DT_NASC_FUND"] = "";
    doc["DS_OBSERVACOES"] = "";
    doc["OP_STATUS"] = 1;
    doc["OP_OFFLINE"] = 0;
    return QString::fromStdString(doc.dump());
}

bool cadastro_clifor_disponivel() { return true; }

bool cadastra_novo_clifor(QWidget* dono, int left, int top) {
    std::unique_ptr<TfCadCli> janela;
    {
        // The wait cursor lives only in this block, so it is restored before the modal window
        // waits for the clerk.
        mensagens::CursorEspera cursor;
        json_clifor = json_clifor_novo(id_clifor_class_tp_padrao());
        janela = std::make_unique<TfCadCli>(dono);
        janela->move(left, top);
        janela->setWindowIcon(icone_geral_16(69));
        janela->setWindowTitle("CADASTRAR UM NOVO CLIENTE/FORNECEDOR");
        janela->load_info();
        // Cleared before the window is shown, so a true afterwards comes from this registration
        // and not an earlier one.
        cc_gravou = false;
    }
    mensagens::mostra_modal(janela.get());
    // Without a store, nc_id_clifor and nc_id_clifor_class_tp keep their previous values.
    if (!cc_gravou) return false;
    nc_id_clifor = cc_id_clifor;
    nc_id_clifor_class_tp = cc_id_clifor_class_tp;
    return true;
}
