#include "shell/u_ini.h"

#include <QCoreApplication>
#include <QFileInfo>
// Keys and values are handled as UTF-8 bytes as they stand.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
QString& caminho_definido() {
    static QString c;
    return c;
}

bool carrega(CSimpleIniA& ini, const QString& caminho) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    const SI_Error rc = ini.LoadFile(caminho.toLocal8Bit().constData());
    // A missing file is an empty settings file.
    return rc >= 0 || !QFileInfo::exists(caminho);
}
}  // namespace

QString caminho_ini() {
    if (!caminho_definido().isEmpty()) return caminho_definido();
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + "/" + exe.completeBaseName() + ".ini";
}

void define_caminho_ini(const QString& caminho) { caminho_definido() = caminho; }

QString le_ini(const QString& secao, const QString& chave, const QString& padrao) {
    CSimpleIniA ini;
    if (!carrega(ini, caminho_ini())) return padrao;
    const char* v = ini.GetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), nullptr);
    if (!v) return padrao;
    return QString::fromUtf8(v);
}

int le_ini_int(const QString& secao, const QString& chave, int padrao) {
    bool ok = false;
    const int v = le_ini(secao, chave).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

void grava_ini(const QString& secao, const QString& chave, const QString& valor) {
    CSimpleIniA ini;
    const QString caminho = caminho_ini();
    if (!carrega(ini, caminho)) return;
    ini.SetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), valor.toUtf8().constData());
    ini.SaveFile(caminho.toLocal8Bit().constData(), false);
}

void grava_ini_int(const QString& secao, const QString& chave, int valor) {
    grava_ini(secao, chave, QString::number(valor));
}
