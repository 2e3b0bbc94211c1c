#pragma once
// The settings file: the executable's path with ".ini". Every access opens
// the file, reads or writes, and closes it again, so a write reaches the disk
// at once and other programs see it.
//
// A write changes only the line of its key (or adds one) and leaves the rest
// of the file as the installation wrote it: comments, a byte-order mark, CRLF
// line ends, values in quotes. It goes to a new file beside the old one that
// is then renamed over it, so a crash half-way never leaves a truncated file,
// and it happens only when the value changes. The file holds the database
// and FTP passwords: every write leaves it readable by its owner only (0600).
#include <QString>
#include <functional>

// Full path of the settings file. Defaults to the executable's path with the
// extension changed to ".ini"; the test suite points it elsewhere.
QString caminho_ini();
void define_caminho_ini(const QString& caminho);

// Values are read with blanks trimmed; a value in double quotes is read
// without them.
QString le_ini(const QString& secao, const QString& chave, const QString& padrao = QString());
// Any value that is not a whole number reads as the default.
int le_ini_int(const QString& secao, const QString& chave, int padrao);
// False when the file could not be written; the value is then lost and the
// failure is passed to the notice below.
bool grava_ini(const QString& secao, const QString& chave, const QString& valor);
bool grava_ini_int(const QString& secao, const QString& chave, int valor);

// Who tells the clerk that the settings file could not be written. It is
// called once for a run of failures (again only after a write has
// succeeded), so a file that stays unwritable is reported once and not at
// every write. A failure while no notice is set goes to the standard error
// output and waits for the next notice to be set.
void define_aviso_falha_ini(std::function<void(const QString&)> aviso);
