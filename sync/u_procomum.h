#pragma once
// The synchronisation engine's shared state and the start, upload and end of
// a run. A run works through day steps kept in SYNC_PATH (one day, one
// direction), so that a run stopped half-way is resumed by the next one.
// There is one set of state for the process: one run at a time.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>
#include <vector>

#include "shell/u_web.h"

class QWidget;

// One step of the run: the SYNC_PATH row's values.
struct dados_dayarrd {
    QString dt_movimento;  // "yyyy-mm-dd"
    QString hr_from;       // "yyyy-mm-dd hh:nn:ss"
    QString hr_to;
    int id_sync_path = 0;
    int op_sentido = 0;    // 0 upload, 1 refresh from the web
    int nr_passada = 0;
};

// One planned upload day.
struct dados_arrdays {
    QString dt_movimento;
    QString hr_from;
    QString hr_to;
    int nr_passada = 0;
};

// ---- engine state ------------------------------------------------------------
extern std::vector<dados_dayarrd> ar_sync_paths;  // steps of the run, in execution order
extern QDateTime dt_inicio_sync;
// The run failed: the watermarks are not advanced. A step that fails leaves
// only itself pending, except that a failed refresh step also holds back the
// refresh steps after it (erro_refresh_sync).
extern bool erro_sync;
// The refresh of this run failed (its planning or one of its steps): the
// refresh steps after it wait for the next run, and the watermark stays.
extern bool erro_refresh_sync;
// An upload step of this run failed: the run is failed, but the watermark
// still follows a refresh that was whole.
extern bool erro_upload_sync;
// The clerk accepted the version update offered by the planning.
extern bool atualiza_versao;
extern datainfo info_unidade;
// The run log: lines separated by a carriage return, stored in LOGPROC.
extern QString ds_logproc;
extern QString dt_per_max;
// Rows refreshed per kind in this run (child rows not counted).
extern int qt_usuarios;
extern int qt_estados;
extern int qt_cidades;
extern int qt_clientes;
extern int qt_cfg_unidade;
extern int qt_cfg_usuario;
extern int qt_divisoes;
extern int qt_tabprecos;
extern int qt_prodservs;
extern int qt_classgrps;
extern int qt_classis;
extern int qt_cliforcltps;
extern int qt_especs;
extern int qt_colabs;

// The longest text from outside (the web's error text, a value it sent)
// that enters the run log, and the longest line of the log.
inline constexpr int MAX_TEXTO_EXTERNO_LOG = 200;
inline constexpr int MAX_LINHA_LOG = 400;

// A text from outside as it enters the run log: control characters become
// blanks and it is cut to MAX_TEXTO_EXTERNO_LOG characters.
QString texto_externo_log(const QString& texto);
// An exception's message for the run log; the JSON library's own (English)
// messages become a Portuguese sentence.
std::string mensagem_log(const std::exception& e);
// Appends one line to the run log (a carriage return, then the text). The
// line's control characters become blanks, and it is cut to MAX_LINHA_LOG.
void adiciona_log_sync(const QString& linha);

// Starts a run: resets the state, reads the identity, plans a new list of
// steps when none of the station's refresh steps is pending (upload days
// still waiting are planned again with it), loads the pending steps. After
// a failed planning only upload days that were already waiting are loaded.
// `dono` owns the version dialog of the planning.
void prepara_sync(QWidget* dono);
// Plans a new list of steps (upload days first, then the web's refresh
// days); on failure sets erro_sync and logs why.
void lista_dias_refreshar(QWidget* dono);

// One upload step: the finished and cancelled changed orders of the day go
// to the web service and its ids come back. True when erro_sync is false at
// the end. Orders an accepted answer leaves out keep their marks and are
// named in one warning line.
bool refresha_dia_l2w(qint64 id_unidade, const QString& cd_key_unidade, const QString& dt_movimento,
                      const QString& hr_from, const QString& hr_to, int nr_passada);

// Whether the run carries out this step: an upload step always (each day's
// sales go up on their own), a refresh step only while no refresh step
// before it failed.
bool passo_a_executar(const dados_dayarrd& passo);
// Carries out one step with the routine of its direction; true when it
// succeeded. A failure leaves the run failed and logged; the step stays
// pending for the next run.
bool executa_passo(const dados_dayarrd& passo);

// Ends every run: completes the log, stores it in LOGPROC; only after a run
// without error records the run time; advances the watermark when the
// run's refresh was whole, also when an upload day failed.
void finaliza_sync();

// Before a complete resynchronisation: the watermark goes back to
// 2006-01-10 00:00:01 and every step of the station is freed, so the next
// run plans anew and asks for everything changed since then.
void prepara_sync_completo();

// The count lines of the log, in their fixed order (kinds with a count above 0).
QString linhas_contadores_sync();

// Whether a run is under way (the driver refuses a second one).
extern bool sync_em_curso;
