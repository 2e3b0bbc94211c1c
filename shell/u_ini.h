#pragma once
// The settings file: the executable's path with ".ini". Every access opens
// the file, reads or writes, and closes it again, so a write reaches the disk
// at once and other programs see it.
#include <QString>

// Full path of the settings file. Defaults to the executable's path with the
// extension changed to ".ini"; the test suite points it elsewhere.
QString caminho_ini();
void define_caminho_ini(const QString& caminho);

QString le_ini(const QString& secao, const QString& chave, const QString& padrao = QString());
// Any value that is not a whole number reads as the default.
int le_ini_int(const QString& secao, const QString& chave, int padrao);
void grava_ini(const QString& secao, const QString& chave, const QString& valor);
void grava_ini_int(const QString& secao, const QString& chave, int valor);
