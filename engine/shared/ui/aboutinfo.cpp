// The texts of the about box.
#include "engine/shared/ui/aboutinfo.h"

#include <QStringList>

namespace hall {

namespace {

constexpr int kVersionParts = 3; // major, minor, revision

// Part `i` of a dotted version as a plain number; a missing part reads 0.
int VersionPart(const QStringList &given, int i)
{
    return i < given.size() ? given.at(i).trimmed().toInt() : 0;
}

QString VersionNumbers(const QString &version)
{
    const QStringList given = version.split(QLatin1Char('.'));
    QStringList parts;
    for (int i = 0; i < kVersionParts; ++i) {
        // "08" is 8: each part is a number, its leading zeros dropped.
        parts.append(QString::number(VersionPart(given, i)));
    }
    return parts.join(QLatin1Char('.'));
}

} // namespace

QString AboutVersionText(const QString &version)
{
    return QStringLiteral("Version ") + VersionNumbers(version);
}

QString VersionBuildText(const QString &fileVersion)
{
    const QStringList given = fileVersion.split(QLatin1Char('.'));
    return AboutVersionText(fileVersion) + QStringLiteral("-build") +
           QString::number(VersionPart(given, kVersionParts));
}

QString BuildInfoText(const QString &version, int printerType, bool sqlLine)
{
    QString printer;
    switch (printerType) {
    case 0:
        printer = QStringLiteral("-BIRCH");
        break;
    case 1:
        printer = QStringLiteral("-EPSON");
        break;
    case 2:
        printer = QStringLiteral("-ZONERICH");
        break;
    default:
        printer = QStringLiteral("-UNKNOWN PRINTER");
        break;
    }
    return QStringLiteral("Zel-Orvin version: ") + VersionNumbers(version) +
           (sqlLine ? QStringLiteral("\r\n-SQL") : QString()) +
           QStringLiteral("\r\n-SOFT COUNTER\r\n") + printer;
}

} // namespace hall
