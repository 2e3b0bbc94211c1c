// Every transaction the database driver starts gets the data module's
// parameters. The Qt driver starts its transactions (those of the data
// module and the one each statement runs in outside them) with an empty
// parameter block, which the server reads as "snapshot, wait for a lock
// forever": one station holding a row would then freeze every other station
// that touches it. The driver offers no setting for the block, so the
// program defines the client library's isc_start_transaction itself (the
// executable exports it, so the driver's call lands here) and hands the
// transaction to isc_start_multiple with its own block whenever the caller
// gave none:
//   read committed, record versions: a station reads the latest committed
//     rows (another station's sales show after a refresh) and readers never
//     wait for writers;
//   wait with a lock timeout: a write that meets a row another transaction
//     holds waits SEGUNDOS_ESPERA_BLOQUEIO seconds for it, then fails with a
//     lock time-out the caller reports, instead of hanging.
#include "shell/u_transacoes.h"

#include <cstdarg>
#include <dlfcn.h>
#include <ibase.h>
#include <vector>

namespace {

// The client library's transaction-existence block for isc_start_multiple.
struct bloco_teb {
    isc_db_handle* banco;
    int tamanho;
    const ISC_SCHAR* parametros;
};

const ISC_SCHAR PARAMETROS[] = {
    isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
    isc_tpb_lock_timeout, 1, static_cast<ISC_SCHAR>(SEGUNDOS_ESPERA_BLOQUEIO),
};

}  // namespace

extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transacao,
                                                              short quantos, ...) {
    std::vector<bloco_teb> blocos(quantos > 0 ? quantos : 0);
    va_list ap;
    va_start(ap, quantos);
    for (bloco_teb& b : blocos) {
        b.banco = va_arg(ap, isc_db_handle*);
        b.tamanho = va_arg(ap, int);
        b.parametros = va_arg(ap, const ISC_SCHAR*);
        if (b.tamanho == 0 || !b.parametros) {
            b.tamanho = static_cast<int>(sizeof PARAMETROS);
            b.parametros = PARAMETROS;
        }
    }
    va_end(ap);
    return isc_start_multiple(status, transacao, quantos, blocos.data());
}

// Opening the connection likewise: the driver attaches with a parameter block
// of its own (user, password, character set) and offers no setting for the
// client library's connect time-out, whose default (3 minutes) would freeze
// the station while a stopped or hung server holds the connection without
// answering. The program defines isc_attach_database too (exported the same
// way), adds the time-out to the block when the caller set none, and hands
// the call to the client library's own function.
namespace {

using fn_attach = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short,
                                          const ISC_SCHAR*);

// The block with the connect time-out added; the caller's as it is when it
// already has one or is of a form this code does not read.
std::vector<ISC_SCHAR> com_espera_conexao(short tamanho, const ISC_SCHAR* bloco) {
    std::vector<ISC_SCHAR> r;
    if (tamanho > 0 && bloco) r.assign(bloco, bloco + tamanho);
    if (r.empty()) r.push_back(isc_dpb_version1);
    if (r[0] != isc_dpb_version1) return r;
    // Version 1: tag, one byte of length, the value.
    for (size_t i = 1; i < r.size();) {
        if (r[i] == isc_dpb_connect_timeout) return r;
        if (i + 1 >= r.size()) return r;
        i += 2 + static_cast<unsigned char>(r[i + 1]);
    }
    r.push_back(isc_dpb_connect_timeout);
    r.push_back(4);
    // The client library reads the value least significant byte first.
    for (int b = 0; b < 4; ++b) r.push_back(static_cast<ISC_SCHAR>((SEGUNDOS_ESPERA_CONEXAO >> (8 * b)) & 0xFF));
    return r;
}

}  // namespace

extern "C" ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short tamanho_nome, const ISC_SCHAR* nome,
                                                     isc_db_handle* banco, short tamanho_bloco,
                                                     const ISC_SCHAR* bloco) {
    // The next definition after the program's own: the client library's.
    static const auto original = reinterpret_cast<fn_attach>(dlsym(RTLD_NEXT, "isc_attach_database"));
    if (!original) {
        // Only a program built without the client library gets here: fail
        // the attach the way the library reports a missing engine.
        status[0] = isc_arg_gds;
        status[1] = isc_unavailable;
        status[2] = isc_arg_end;
        return status[1];
    }
    const std::vector<ISC_SCHAR> parametros = com_espera_conexao(tamanho_bloco, bloco);
    if (parametros.size() > 32767) return original(status, tamanho_nome, nome, banco, tamanho_bloco, bloco);
    return original(status, tamanho_nome, nome, banco, static_cast<short>(parametros.size()), parametros.data());
}

QString frase_falha_servidor(const QString& texto_banco) {
    const auto tem = [&texto_banco](const char* t) {
        return texto_banco.contains(QLatin1String(t), Qt::CaseInsensitive);
    };
    // What the client library says when the connect time-out ran out (and
    // when something other than a database server answered).
    if (tem("connection rejected by remote interface")) return QString::fromUtf8(MSG_SERVIDOR_NAO_RESPONDE);
    if (tem("Error reading data from the connection") || tem("Error writing data to the connection") ||
        tem("connection shutdown") || tem("Connection lost to database"))
        return QString::fromUtf8(MSG_CONEXAO_PERDIDA);
    if (tem("Unable to complete network request") || tem("Failed to establish a connection"))
        return QString::fromUtf8(MSG_SERVIDOR_INACESSIVEL);
    return QString();
}

bool eh_conflito_bloqueio(const QString& texto_banco) {
    return texto_banco.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive) ||
           texto_banco.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           texto_banco.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

bool eh_conflito_atualizacao(const QString& texto_banco) {
    return texto_banco.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) &&
           !texto_banco.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive);
}
