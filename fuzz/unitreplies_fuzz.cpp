// Any bytes as a unit's poll reply, as a hub's poll data and as a client's key message: no
// crash, no field read past the reply, and the hex fields read exactly as four hex digits
// read.
#include "engine/bus/unitreplies.h"
#include "engine/shared/convert.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Four hex digits as a two's complement 16-bit number, the slow way; nothing when the
// text is not four hex digits.
bool ReferenceHex(const QByteArray &text, int16_t &value)
{
    if (text.size() != 4)
        return false;
    int v = 0;
    for (char c : text) {
        const int d = hall::HexDigitValue(c);
        if (d < 0)
            return false;
        v = v * 16 + d;
    }
    value = static_cast<int16_t>(v >= 0x8000 ? v - 0x10000 : v);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const hall::DispenserReply dispenser = hall::ParseDispenserReply(reply);
    if (dispenser.hasService && reply.size() < 11)
        std::abort();
    if (dispenser.hasTicket) {
        int16_t expected = 0;
        if (reply.size() < 15 || !dispenser.hasService)
            std::abort();
        if (!ReferenceHex(reply.mid(11, 4), expected))
            expected = 0;
        if (dispenser.ticket != expected)
            std::abort();
    } else if (dispenser.ticket != 0) {
        std::abort();
    }
    if (dispenser.hasService && (dispenser.service < -48 || dispenser.service > 207))
        std::abort();

    const hall::KeypadReply keypad = hall::ParseKeypadReply(reply);
    if (reply.size() < 8 && (keypad.key != '.' || keypad.number != 0))
        std::abort();

    // The same bytes as a hub's poll data, for a hub of 0 to 16 members: every item read
    // names a member, and the items and the rest never hold more than the data.
    const int members = reply.isEmpty() ? 0 : static_cast<unsigned char>(reply.at(0)) % 17;
    const hall::HubReplyItems hub = hall::ParseHubItems(reply, members);
    qsizetype used = hub.rest.size();
    for (const hall::HubReplyItem &item : hub.items) {
        if (item.slot < 0 || item.slot >= members)
            std::abort();
        const bool numbered = item.key != 'm' && item.key != 'e' && item.key != '.';
        if (!numbered && item.number != 0)
            std::abort();
        used += numbered ? 6 : 2;
    }
    if (used > reply.size() || (hub.rest.isEmpty() && reply.size() - used > 1))
        std::abort();
    if (!hub.rest.isEmpty() && !reply.endsWith(hub.rest))
        std::abort();

    // The number of a client's key message: decimal or nothing, never a crash.
    hall::DecimalOrZero(reply.mid(2, 4));
    return 0;
}
