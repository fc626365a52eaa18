// Layout files: any bytes are a layout or a refusal; a layout that reads is written and
// read again equal.
#include "engine/vni/univni.h"
#include "ticket/forms/layoutfile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // ơ, ớ, á and Đ, in the layout of the real table.
    static const hall::UniVniTable table = hall::ParseUniVni(
        QStringLiteral(u"\u01A1\u1EDB\u00E1\u0110"),
        QByteArrayLiteral("VNI Pos\r\n\xF4\xF9  002\r\na\xF9  003\r\n\xF4   001\r\n\xD1   004"));
    const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    hall::Layout layout;
    if (!hall::ParsePrinterFormFile(rtf, table, layout))
        return 0;
    if (layout.paragraphs.isEmpty())
        __builtin_trap();
    hall::Layout again;
    if (!hall::ParsePrinterFormFile(hall::PrinterFormFileBytes(layout), table, again) ||
        !(again == layout))
        __builtin_trap();
    return 0;
}
