/*
 * Builds the option subselects, each taking the row with the highest id, and reads the money-entry
 * option.
 */
#include "shell/u_opcoes.h"

// Both arguments go into the SQL as they are, so each must be a parameter or a literal, e.g.
// (":OPPUS", ":IDUU").
QString sql_opcao_usuario(const QString& chave, const QString& usuario) {
    return QStringLiteral("(SELECT FIRST 1 PUS.DS_PARAMETRO_USR FROM PARAMETRO_USR PUS WHERE ((PUS.ID_USUARIO_UNIDADE = "
                          "%1) AND (PUS.OP_PARAMETRO_USR = %2)) ORDER BY PUS.ID_PARAMETRO_USR DESC)")
        .arg(usuario, chave);
}

QString sql_opcao_unidade(const char* chave, const QString& expressao) {
    // The key is put between single quotes.
    return QStringLiteral("(SELECT FIRST 1 %1 FROM PARAMETRO_UNI PU WHERE (PU.OP_PARAMETRO_UNI = '%2') "
                          "ORDER BY PU.ID_PARAMETRO_UNI DESC)")
        .arg(expressao, QLatin1String(chave));
}

int modo_valor_digitado(const QString& texto) {
    // Blanks around a sign and digits only; toInt takes nothing else.
    bool ok = false;
    // Example: " 3 " gives 3, while "2,5" or an empty text gives 2.
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : MODO_VALOR_DIGITADO_PADRAO;
}
