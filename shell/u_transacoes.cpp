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

bool eh_conflito_bloqueio(const QString& texto_banco) {
    return texto_banco.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive) ||
           texto_banco.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           texto_banco.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

bool eh_conflito_atualizacao(const QString& texto_banco) {
    return texto_banco.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) &&
           !texto_banco.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive);
}
