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
//     lock time-out the caller reports, instead of hanging;
//   or, while a SemEsperaBloqueio lives on the thread, no wait: the write
//     fails at once on a row another transaction holds.
// The embedded engine runs inside the process on the same client library,
// and its own modules call these functions too: their calls land here as
// well and go on exactly as they came.
#include "shell/u_transacoes.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <ibase.h>
#include <string_view>
#include <vector>

namespace {

// Whether the code at `retorno` lies in one of Firebird's own modules: every
// one of them (the embedded engine, the authentication and user plugins)
// exports the entry point "firebird_plugin". Anything else (the database
// driver above all) is the program's.
bool chamada_do_firebird(const void* retorno) {
    Dl_info chamador{};
    if (!retorno || !dladdr(retorno, &chamador) || !chamador.dli_fname || !chamador.dli_fbase) return false;
    void* modulo = dlopen(chamador.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!modulo) return false;
    // The look-up also searches the module's dependencies: the entry point
    // counts only when the module itself defines it.
    const void* entrada = dlsym(modulo, "firebird_plugin");
    Dl_info dono{};
    const bool r = entrada && dladdr(entrada, &dono) && dono.dli_fbase == chamador.dli_fbase;
    dlclose(modulo);
    return r;
}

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

const ISC_SCHAR PARAMETROS_SEM_ESPERA[] = {
    isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
};

thread_local bool sem_espera = false;

}  // namespace

extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transacao,
                                                              short quantos, ...) {
    // The engine's own transactions keep the parameters it gave.
    const bool do_firebird = chamada_do_firebird(__builtin_return_address(0));
    std::vector<bloco_teb> blocos(quantos > 0 ? quantos : 0);
    va_list ap;
    va_start(ap, quantos);
    for (bloco_teb& b : blocos) {
        b.banco = va_arg(ap, isc_db_handle*);
        b.tamanho = va_arg(ap, int);
        b.parametros = va_arg(ap, const ISC_SCHAR*);
        if (!do_firebird && (b.tamanho == 0 || !b.parametros)) {
            b.tamanho = static_cast<int>(sem_espera ? sizeof PARAMETROS_SEM_ESPERA : sizeof PARAMETROS);
            b.parametros = sem_espera ? PARAMETROS_SEM_ESPERA : PARAMETROS;
        }
    }
    va_end(ap);
    return isc_start_multiple(status, transacao, quantos, blocos.data());
}

// Opening a connection to a server likewise: the driver attaches with a
// parameter block of its own (user, password, character set) and offers no
// setting for the client library's connect time-out, whose default (3
// minutes) would freeze the station while a stopped or hung server holds the
// connection without answering. The program defines isc_attach_database too
// (exported the same way), adds the time-out to the block when the caller set
// none, and hands the call to the client library's own function.
//
// That time-out starts once the server has taken the connection and covers
// the server's first answer only; the data module has already found, within
// its own bound, the address of the server that takes it, attaches to that
// address, and bounds the attach's later answers itself
// (shell/u_conexao_servidor.h).
//
// Only an attach the program asks for, on a name that carries a server, gets
// the time-out: the embedded engine opens its files (empty HostDB) and the
// engine's own modules open whatever they open exactly as they asked.
namespace {

using fn_attach = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short,
                                          const ISC_SCHAR*);

// Whether a connection string names a server: "host:path",
// "host/port:path", "[ipv6]:path" or "inet://host[:port]/path" (also inet4
// and inet6). A local path ("/dados/base.fdb", a drive letter "C:\...")
// names none.
bool nome_com_servidor(short tamanho, const ISC_SCHAR* nome) {
    if (!nome) return false;
    const size_t n = tamanho > 0 ? static_cast<size_t>(tamanho) : std::strlen(nome);
    const std::string_view s(nome, n);
    const auto comeca = [&s](std::string_view prefixo) {
        if (s.size() < prefixo.size()) return false;
        for (size_t i = 0; i < prefixo.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != prefixo[i]) return false;
        return true;
    };
    if (comeca("inet://") || comeca("inet4://") || comeca("inet6://")) return true;
    if (s.empty() || s[0] == '/' || s[0] == '\\') return false;
    if (s[0] == '[') return true;
    const size_t dois_pontos = s.find(':');
    if (dois_pontos == std::string_view::npos || dois_pontos == 0) return false;
    // A one-letter name before the colon is a host as well: this client
    // library knows no drive letters ("x:/dados/base.fdb" goes to host x).
    // "xnet://" and the like: another transport, not a TCP server.
    return s.substr(dois_pontos, 3) != "://";
}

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
    if (chamada_do_firebird(__builtin_return_address(0)) || !nome_com_servidor(tamanho_nome, nome))
        return original(status, tamanho_nome, nome, banco, tamanho_bloco, bloco);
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

SemEsperaBloqueio::SemEsperaBloqueio() : anterior_(sem_espera) { sem_espera = true; }
SemEsperaBloqueio::~SemEsperaBloqueio() { sem_espera = anterior_; }
bool sem_espera_bloqueio() { return sem_espera; }

conflito_linha classifica_conflito(const QString& texto_banco, bool transacao_sem_espera) {
    const auto tem = [&texto_banco](const char* t) {
        return texto_banco.contains(QLatin1String(t), Qt::CaseInsensitive);
    };
    const bool conflito = tem("update conflicts with concurrent update") || tem("deadlock") ||
                          tem("lock conflict") || tem("lock time-out");
    if (!conflito) {
        // A key another transaction inserted, as two stations storing the
        // same new row from the web: a statement that waited for it gets
        // these words whether that insert was committed during the wait or
        // held the whole wait. Run again without waiting, an UPDATE OR
        // INSERT writes over a committed row, so these words then tell of an
        // insert still held (the program's plain inserts take generated ids).
        if (tem("violation of PRIMARY or UNIQUE KEY constraint"))
            return transacao_sem_espera ? conflito_linha::presa : conflito_linha::a_conferir;
        return conflito_linha::nenhum;
    }
    if (transacao_sem_espera || tem("lock conflict on no wait transaction") || tem("lock time-out"))
        return conflito_linha::presa;
    return conflito_linha::a_conferir;
}
