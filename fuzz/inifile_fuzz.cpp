// Any bytes as an INI file: reads never crash, and a key written into the file reads back
// as written, whatever else the file holds.
#include "engine/shared/inifile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Corsys.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    const hall::IniFile ini(path);
    QByteArray value;
    for (const char *key : {"Device", "Baud", "Psw", "mode"}) {
        if (ini.ReadIni("Comm", key, value) && (value.isEmpty() || value.size() > 127))
            std::abort();
    }
    if (ini.WriteIni("SQLLogin", "Mode", "1")) {
        value.clear();
        if (!ini.ReadIni("sqllogin", "MODE", value) || value != "1")
            std::abort();
    }
    return 0;
}
