#include "shell/u_sql_quadros.h"

#include "shell/u_soma_valores.h"

#include <QString>

namespace {
// The order number is padded to five digits but never cut: numbers of six
// digits and more are shown whole. The window puts the label together
// (rotulo_bloco), so that a total too long for its field is never cut.
// The items are summed in two parts no stored amounts can overflow
// (u_soma_valores): a plain sum of the column is a 64-bit sum, and one
// order whose items add up past it would fail the whole board.
QString sql_quadro_com(const QString& onde) {
    return QStringLiteral(
               "SELECT T1.*, "
               "IIF(CHAR_LENGTH(CAST(T1.ID_PEDVEN_L AS VARCHAR(11))) < 5, LPAD(CAST(T1.ID_PEDVEN_L AS VARCHAR(11)), 5, '0'), CAST(T1.ID_PEDVEN_L AS VARCHAR(11))) || ' ' || "
               "LPAD(CAST(EXTRACT(HOUR FROM T1.DTHR_PEDVEN) AS VARCHAR(2)), 2, '0') || ':' || "
               "LPAD(CAST(EXTRACT(MINUTE FROM T1.DTHR_PEDVEN) AS VARCHAR(2)), 2, '0') AS CODVEN, "
               "IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS NMABREV "
               "FROM ( SELECT PV.ID_PEDVEN_L, PV.DTHR_PEDVEN, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, CF.ID_CLIFOR, "
               "%1 "
               "FROM PEDVEN PV JOIN CLIFOR CF ON CF.ID_CLIFOR = PV.ID_CLIFOR "
               "LEFT JOIN PEDVEN_PRODSERV PP ON PV.ID_PEDVEN_L = PP.ID_PEDVEN_L "
               "WHERE %2 GROUP BY 1,2,3,4 ) AS T1 ORDER BY 2 ASC, 1 ASC")
        .arg(sql_colunas_total(QStringLiteral("PP.VL_TOTAL_FINAL")), onde);
}
}  // namespace

QString sql_quadro(int tp_frete) {
    return sql_quadro_com(QStringLiteral("((PV.TP_FRETE = %1) AND (PV.OP_STATUS_ATEND IN (0,1)))").arg(tp_frete == 1 ? 1 : 0));
}

QString sql_quadro_pedido() { return sql_quadro_com(QStringLiteral("(PV.ID_PEDVEN_L = :IDPVL)")); }

QString monta_rotulo_bloco(const QString& codven, const QString& total, const QString& nome) {
    // A total that fills its ten characters would run into the time.
    if (total.size() < 10) return codven + total.rightJustified(10, u' ') + u'\n' + nome;
    // Its own line, ending where the totals of the other tiles end.
    return codven + u'\n' + total.rightJustified(codven.size() + 10, u' ') + u'\n' + nome;
}

QString sql_grid() {
    // Rows with the same time keep a fixed order, so paging never shows a
    // sale twice or skips one. Only the page's ten orders are joined to
    // their customer and summed: doing it for every finished order before
    // the page is cut made each page cost the whole table.
    // The shown time has an index the engine walks newest first: the first
    // SKIPAR + REGS orders on it give the oldest time the page can reach,
    // and only the orders from that time on (ties included) are sorted and
    // cut. The count groups the finished orders by customer and checks each
    // customer once, instead of joining every order to its customer.
    return QStringLiteral(
        "SELECT T1.*, IIF(POSITION(' ' IN T1.NMCLIFOR)>0,LEFT(T1.NMCLIFOR, POSITION(' ' IN T1.NMCLIFOR)-1),T1.NMCLIFOR) AS NMABREV, "
        "CASE OP_CHANGED_L WHEN 1 THEN 135 WHEN 0 THEN 136 END AS ICOATCHANG "
        "FROM ( SELECT P1.*, COALESCE(CF.NM_CLIFOR_PREF, CF.NM_CLIFOR) AS NMCLIFOR, "
        // The total in the two parts no stored amounts overflow.
        "%1 "
        "FROM ( SELECT FIRST :REGS SKIP :SKIPAR PV.ID_PEDVEN_L, COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) AS DTHRSHOW, "
        "PV.OP_STATUS, PV.TP_FRETE, PV.ID_CLIFOR, PV.OP_STATUS_ATEND, PV.OP_CHANGED_L, QT.QTREGS "
        "FROM PEDVEN PV CROSS JOIN ( SELECT COALESCE(SUM(G.N), 0) AS QTREGS FROM ( SELECT PC.ID_CLIFOR, COUNT(1) AS N "
        "FROM PEDVEN PC WHERE ((PC.OP_STATUS_ATEND=3) OR (PC.OP_STATUS=0)) GROUP BY PC.ID_CLIFOR) AS G "
        "JOIN CLIFOR CFC ON CFC.ID_CLIFOR = G.ID_CLIFOR) AS QT "
        "WHERE ((PV.OP_STATUS_ATEND=3) OR (PV.OP_STATUS=0)) "
        "AND EXISTS (SELECT 1 FROM CLIFOR CFX WHERE CFX.ID_CLIFOR = PV.ID_CLIFOR) "
        "AND ((COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) >= ( SELECT MIN(L.DTHRSHOW) FROM ( "
        "SELECT FIRST (CAST(:REGS AS INTEGER) + CAST(:SKIPAR AS INTEGER)) COALESCE(PL.DT_FINALIZACAO, PL.DTHR_PEDVEN) AS DTHRSHOW "
        "FROM PEDVEN PL WHERE ((PL.OP_STATUS_ATEND=3) OR (PL.OP_STATUS=0)) "
        "AND EXISTS (SELECT 1 FROM CLIFOR CFL WHERE CFL.ID_CLIFOR = PL.ID_CLIFOR) "
        "ORDER BY COALESCE(PL.DT_FINALIZACAO, PL.DTHR_PEDVEN) DESC) AS L)) "
        // Orders without any time sort after every other one.
        "OR (COALESCE(PV.DT_FINALIZACAO, PV.DTHR_PEDVEN) IS NULL)) "
        "ORDER BY 2 DESC, 1 DESC) AS P1 "
        "JOIN CLIFOR CF ON P1.ID_CLIFOR = CF.ID_CLIFOR) AS T1 ORDER BY T1.DTHRSHOW DESC, T1.ID_PEDVEN_L DESC")
        .arg(sql_colunas_total_itens(QStringLiteral("P1.ID_PEDVEN_L")));
}
