// VNI text from outside (service names, messages, kiosk packets) through every
// conversion: display codes, Unicode and back. Nothing may crash or read past the input,
// and Unicode made from VNI gives back the same bytes (windows save what they show).
#include "engine/vni/univni.h"
#include "engine/vni/vnilookup.h"
#include "engine/vni/vnitables.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// A small table in the layout of the real ones: ơ and ớ, á, Đ, and a one-byte display
// entry beside a two-byte one.
struct Tables
{
    hall::UniVniTable uni = hall::ParseUniVni(
        QStringLiteral(u"\u01A1\u1EDB\u00E1\u0110"),
        QByteArrayLiteral("VNI Pos\r\n\xF4\xF9  002\r\na\xF9  003\r\n\xF4   001\r\n\xD1   004"));
    hall::DeviceCodeTable codes = [] {
        hall::DeviceCodeTable c;
        c[0] = "a";
        c[1] = "a\xF9";
        c[100] = "\xF4";
        c[227] = "\x85";
        return c;
    }();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Tables tables;
    const QByteArray vni(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray display = hall::VniToDeviceText(tables.codes, vni);
    if (display.size() > vni.size())
        __builtin_trap();
    const QString unicode = hall::VniToUnicode(tables.uni, vni);
    if (hall::UnicodeToVni(tables.uni, unicode) != vni)
        __builtin_trap();
    return 0;
}
