#include "sync/u_procomum.h"

#include <QStringList>

#include "platform/u_dispositivo.h"
#include "shell/u_dm.h"
#include "shell/u_funcoes.h"
#include "shell/u_ini.h"

std::vector<dados_dayarrd> ar_sync_paths;
QDateTime dt_inicio_sync;
bool erro_sync = false;
bool atualiza_versao = false;
datainfo info_unidade;
QString ds_logproc;
QString dt_per_max;
int qt_usuarios = 0;
int qt_estados = 0;
int qt_cidades = 0;
int qt_clientes = 0;
int qt_cfg_unidade = 0;
int qt_cfg_usuario = 0;
int qt_divisoes = 0;
int qt_tabprecos = 0;
int qt_prodservs = 0;
int qt_classgrps = 0;
int qt_classis = 0;
int qt_cliforcltps = 0;
int qt_especs = 0;
int qt_colabs = 0;
bool sync_em_curso = false;

void adiciona_log_sync(const QString& linha) {
    ds_logproc += QStringLiteral("\r") + linha;
}

namespace {

// A station id in the settings file that is not a whole number ends the run
// in the caller, as a database error would.
qint64 id_estacao_ini() {
    const QString texto = le_ini(QStringLiteral("InfoDispositivo"), QStringLiteral("ID_UNIDADE_ESTACAO"),
                                 QStringLiteral("0")).trimmed();
    bool ok = false;
    const qint64 v = texto.toLongLong(&ok);
    if (!ok) throw std::runtime_error("'" + texto.toStdString() + "' is not a valid integer value");
    return v;
}

}  // namespace

void carrega_info_unidade() {
    info_unidade.id_unidade_estacao = id_estacao_ini();
    info_unidade.cd_key_unidade_estacao =
        le_ini(QStringLiteral("InfoDispositivo"), QStringLiteral("CD_KEY_UNIDADE_ESTACAO"), QString());
    info_unidade.id_unidade = dm->veire_parametro(QStringLiteral("pID_UNIDADE"), QStringLiteral("0")).trimmed().toLongLong();
    info_unidade.cd_key_unidade = dm->veire_parametro(QStringLiteral("pCD_KEY_UNIDADE"), QString());
    info_unidade.id_estacao = id_dispositivo();
}

QString linhas_contadores_sync() {
    struct contador {
        int valor;
        const char* um;
        const char* varios;
    };
    const contador contadores[] = {
        {qt_usuarios, " usuário atualizado", " usuários atualizados"},
        {qt_estados, " estado atualizado", " estados atualizados"},
        {qt_cidades, " cidade atualizada", " cidades atualizadas"},
        {qt_clientes, " cliente atualizado", " clientes atualizados"},
        {qt_cfg_unidade, " configuração da unidade atualizada", " configurações da unidade atualizadas"},
        {qt_cfg_usuario, " configuração de usuário atualizada", " configurações de usuário atualizadas"},
        {qt_divisoes, " Divisão atualizada", " Divisões atualizadas"},
        {qt_tabprecos, " Tabela de preço atualizada", " Tabelas de preço atualizadas"},
        {qt_prodservs, " Produto/serviço atualizado", " Produtos/serviços atualizados"},
        {qt_classgrps, " Grupo de classificação atualizado", " Grupos de classificação atualizados"},
        {qt_classis, " Classificação atualizada", " Classificações atualizados"},
        {qt_cliforcltps, " Classificação de cliente atualizada", " Classificações cliente atualizadas"},
        {qt_especs, " Especialidade atualizada", " Especialidades atualizadas"},
        {qt_colabs, " Colaborador atualizado", " Colaboradores atualizados"},
    };
    QString r;
    for (const contador& c : contadores) {
        if (c.valor > 0)
            r += QStringLiteral("\r") + QString::number(c.valor) + QString::fromUtf8(c.valor == 1 ? c.um : c.varios);
    }
    return r;
}
