// The texts of the about box and the start of the system information tool. No window here.
#pragma once

#include <QString>
#include <QStringList>

namespace hall {

// "Version " and the major, minor and revision numbers of a version text as plain decimal
// numbers: "6.08.0008" gives "Version 6.8.8"; a missing part reads 0.
QString AboutVersionText(const QString &version);

// The hidden build information (Shift and a click on the logo): the version line, the
// counter line and the printer model by PrinterType (0 BIRCH, 1 EPSON, 2 ZONERICH), CR LF
// between the lines.
QString BuildInfoText(const QString &version, int printerType);

// The programs that show the machine's system information, in the order they are tried.
QStringList SysInfoTools();
// The first of `tools` found in `searchPaths` (the PATH when empty); empty when none is.
QString FindSysInfoTool(const QStringList &tools, const QStringList &searchPaths = {});
// Starts the tool found; false when none was found or it did not start.
bool StartSysInfo(const QStringList &tools = SysInfoTools(), const QStringList &searchPaths = {});

inline const char kSysInfoUnavailable[] = "System Information Is Unavailable At This Time";

} // namespace hall
