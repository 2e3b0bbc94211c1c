#pragma once
// The station's device identifier sent as ID_ESTACAO: three groups of three
// decimal digits joined by full stops, always the same for the same machine,
// or "*err*" when the machine's serial cannot be read.
#include <QString>

QString id_dispositivo();
// The same, with the serial taken from the given machine-id file.
QString id_dispositivo(const QString& arquivo_serial);
