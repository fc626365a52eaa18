// Reading the units' poll replies.
#include "engine/bus/unitreplies.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

// Index of a reply position (STX is position 1).
constexpr qsizetype At(int position)
{
    // Position 1 (STX) is index 0.
    return position - 1;
}

constexpr int kStatusPosition = 8;
constexpr int kStatusDigits = 2;
constexpr int kStatePosition = 10;
constexpr int kServicePosition = 11;
constexpr int kTicketPosition = 12;
constexpr int kNumberDigits = 4;
constexpr int kEmergencyPosition = 16;
constexpr char kEmergencyMark = 'e';
constexpr int kKeyPosition = 8;
constexpr int kKeyNumberPosition = 9;
constexpr int kServiceBase = '0'; // a service index or hub slot travels as the value + 48

// True when the reply reaches `lastPosition`, which is also its size needed.
bool Holds(const QByteArray &reply, int lastPosition)
{
    return reply.size() >= lastPosition;
}

} // namespace

DispenserReply ParseDispenserReply(const QByteArray &reply)
{
    DispenserReply r;
    // Status covers positions 8 and 9, so the reply needs at least 9 bytes.
    if (Holds(reply, kStatusPosition + kStatusDigits - 1))
        r.status = HexByte(reply.mid(At(kStatusPosition), kStatusDigits));
    if (Holds(reply, kStatePosition))
        r.state = reply.at(At(kStatePosition));
    if (Holds(reply, kServicePosition)) {
        r.hasService = true;
        // For example, '2' gives service 2, and a byte below '0' gives a negative service.
        r.service = static_cast<unsigned char>(reply.at(At(kServicePosition))) - kServiceBase;
    }
    // hasTicket depends only on length (15 bytes), not on whether the digits are hex.
    if (Holds(reply, kTicketPosition + kNumberDigits - 1)) {
        r.hasTicket = true;
        r.ticket = HexInt16(reply.mid(At(kTicketPosition), kNumberDigits));
    }
    // Only the exact 'e' counts; any other byte at position 16 leaves emergency false.
    if (Holds(reply, kEmergencyPosition))
        r.emergency = reply.at(At(kEmergencyPosition)) == kEmergencyMark;
    return r;
}

KeypadReply ParseKeypadReply(const QByteArray &reply)
{
    KeypadReply r;
    if (Holds(reply, kKeyPosition))
        r.key = reply.at(At(kKeyPosition));
    if (Holds(reply, kKeyNumberPosition + kNumberDigits - 1))
        r.number = HexInt16(reply.mid(At(kKeyNumberPosition), kNumberDigits));
    return r;
}

HubReplyItems ParseHubItems(const QByteArray &data, int members)
{
    HubReplyItems parsed;
    qsizetype at = 0;
    // Each pass needs a slot and a key; a single trailing byte ends the loop without being copied
    // to `rest`.
    while (data.size() - at >= 2) {
        HubReplyItem item;
        // The byte is read as unsigned; one below '0' gives a negative slot, which the check below
        // rejects.
        item.slot = static_cast<unsigned char>(data.at(at)) - kServiceBase;
        item.key = data.at(at + 1);
        // "m", "e" and "." carry no number, so their item is only two bytes long.
        const bool hasNumber = item.key != 'm' && item.key != 'e' && item.key != '.';
        if (item.slot < 0 || item.slot >= members ||
            (hasNumber && !HubItemNumber(QByteArrayView(data).sliced(at + 2), item.number))) {
            // `rest` starts at this item's slot byte, not at its number.
            parsed.rest = data.mid(at);
            break;
        }
        parsed.items.append(item);
        // With members 3, "1A00FF2m" gives slot 1 key A (at becomes 6), then slot 2 key m (at
        // becomes 8), and the loop ends.
        at += hasNumber ? 2 + kNumberDigits : 2;
    }
    return parsed;
}

} // namespace hall
