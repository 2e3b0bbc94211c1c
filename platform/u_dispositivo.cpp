#include "platform/u_dispositivo.h"

#include <QFile>

#include <cctype>
#include <optional>

namespace {

// The machine's 32-bit serial: the first eight hex digits of the systemd
// machine id (a random id written at installation, stable for the life of
// the system), the closest thing this platform has to a volume serial.
std::optional<quint32> le_serial(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray inicio = f.read(8);
    if (inicio.size() != 8) return std::nullopt;
    for (char c : inicio)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    bool ok = false;
    const uint v = QString::fromLatin1(inicio).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<quint32>(v);
}

}  // namespace

QString id_dispositivo(const QString& arquivo_serial) {
    const std::optional<quint32> serial = le_serial(arquivo_serial);
    if (!serial) return QStringLiteral("*err*");
    // The serial in decimal has up to ten digits; a small one is padded with
    // zeros so that nine digits are always there to pick. The leading digit
    // (only 0..4) is left out; the other nine are interleaved so that
    // neighbouring serials give visibly different identifiers.
    const QString d = QString::number(*serial).rightJustified(10, u'0');
    const QString g1 = QString(d.at(9)) + d.at(7) + d.at(5);
    const QString g2 = QString(d.at(3)) + d.at(1) + d.at(8);
    const QString g3 = QString(d.at(6)) + d.at(4) + d.at(2);
    return g1 + u'.' + g2 + u'.' + g3;
}

QString id_dispositivo() {
    // systemd's file first; older systems keep the same id for D-Bus.
    for (const char* arquivo : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const QString id = id_dispositivo(QString::fromLatin1(arquivo));
        if (id != QLatin1String("*err*")) return id;
    }
    return QStringLiteral("*err*");
}
