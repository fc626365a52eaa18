// The diagnostics window's port settings from Corsys.ini.
#include "tools/orvdiag/diagstart.h"

#include "engine/bus/commsettings.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "tools/orvdiag/qcomm.h"

#include <cstdint>
#include <limits>

namespace hall {

bool DiagPortSettings::IsDevicePath() const
{
    return IsPortDevicePath(Device);
}

QString DiagPortSettings::PortText() const
{
    return hall::PortText(Device, PortNumber);
}

DiagPortSettings ReadDiagPortSettings(const IniFile &ini)
{
    DiagPortSettings settings;
    CommSettings comm;
    // both is true only when Device and Baud were both read; it alone decides whether Apply can be
    // set below.
    const bool both = LoadCommSettings(ini, comm);
    settings.Device = comm.Device;
    // An empty Device returns with Apply false even if Baud was read, so the control keeps its own
    // port.
    if (comm.Device.isEmpty())
        return settings;
    if (!settings.IsDevicePath()) {
        const int number = hall::PortNumber(comm.Device);
        // A number above 32767 could not survive the int16_t cast in ApplyDiagPortSettings, so it
        // is reported and nothing is applied.
        if (number > std::numeric_limits<int16_t>::max()) {
            settings.Error = QStringLiteral("Invalid [Comm] Device in Corsys.ini: ") +
                             QString::fromLatin1(comm.Device);
            return settings;
        }
        settings.PortNumber = number;
    }
    if (!both)
        return settings;
    double speed = 0;
    int32_t rounded = 0;
    // Baud must pass both WholeNumber and RoundToInt32. Otherwise Error quotes the raw text and
    // Apply stays false.
    if (!WholeNumber(comm.Baud, speed) || !RoundToInt32(speed, rounded)) {
        settings.Error =
            QStringLiteral("Invalid [Comm] Baud in Corsys.ini: ") + QString::fromLatin1(comm.Baud);
        return settings;
    }
    settings.Speed = rounded;
    settings.Apply = true;
    return settings;
}

void ApplyDiagPortSettings(const DiagPortSettings &settings, QComm &comm)
{
    if (!settings.Apply)
        return;
    if (settings.IsDevicePath())
        comm.SetDevicePath(settings.Device);
    else
        comm.SetPortNumber(static_cast<int16_t>(settings.PortNumber));
    // The speed goes back as decimal text; for example, 9600 becomes "9600".
    comm.SetBaudRate(QByteArray::number(settings.Speed));
}

} // namespace hall
