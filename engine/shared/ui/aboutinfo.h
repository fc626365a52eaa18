// The texts of the about box. No window here.
#pragma once

#include <QString>

namespace hall {

// "Version " and the major, minor and revision numbers of a version text as plain decimal
// numbers: "6.08.0008" gives "Version 6.8.8"; a missing part reads 0.
QString AboutVersionText(const QString &version);

// The version and build of a numeric file version "a.b.c.d": "Version a.b.c-build" + d,
// each part a plain decimal number ("6.10.8.4" gives "Version 6.10.8-build4").
QString VersionBuildText(const QString &fileVersion);

// The hidden build information (Shift and a click on the logo): the version line, the
// counter line and the printer model by PrinterType (0 BIRCH, 1 EPSON, 2 ZONERICH), CR LF
// between the lines; with `sqlLine`, "-SQL" after the version line (the later build).
QString BuildInfoText(const QString &version, int printerType, bool sqlLine = false);

} // namespace hall
