// What the diagnostics window takes from Corsys.ini at start: the port and speed of
// [Comm] Device and Baud for its bus control, and what its port pane shows. No window here.
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

class IniFile;
class QComm;

struct DiagPortSettings
{
    QByteArray Device;  // [Comm] Device as read; empty when it has no value
    int PortNumber = 0; // of a "COMn" Device; 0 without one
    int Speed = 0;      // [Comm] Baud as a number; 0 without one
    // Device and Baud were both read: the control opens them. Otherwise it keeps its own
    // port and speed.
    bool Apply = false;
    // The description of a value that cannot be used (a Baud that is not a number); the
    // window shows it and starts with the control's own settings.
    QString Error;

    bool IsDevicePath() const;
    // The port the pane shows: the device path as it stands, else "COM" + PortNumber.
    QString PortText() const;
};

DiagPortSettings ReadDiagPortSettings(const IniFile &ini);

// Gives the control the settings when both keys were read.
void ApplyDiagPortSettings(const DiagPortSettings &settings, QComm &comm);

} // namespace hall
