// The texts of the about box.
#include "engine/shared/ui/aboutinfo.h"

#include <QStringList>

namespace hall {

namespace {

constexpr int kVersionParts = 3; // major, minor, revision

QString VersionNumbers(const QString &version)
{
    const QStringList given = version.split(QLatin1Char('.'));
    QStringList parts;
    for (int i = 0; i < kVersionParts; ++i) {
        // "08" is 8: each part is a number, its leading zeros dropped.
        const int number = i < given.size() ? given.at(i).trimmed().toInt() : 0;
        parts.append(QString::number(number));
    }
    return parts.join(QLatin1Char('.'));
}

} // namespace

QString AboutVersionText(const QString &version)
{
    return QStringLiteral("Version ") + VersionNumbers(version);
}

QString BuildInfoText(const QString &version, int printerType)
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
           QStringLiteral("\r\n-SOFT COUNTER\r\n") + printer;
}

} // namespace hall
