// Reading the units' poll replies.
#include "engine/bus/unitreplies.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

// Index of a reply position (STX is position 1).
constexpr qsizetype At(int position)
{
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
constexpr int kServiceBase = '0'; // a service index travels as the character index + 48

bool Holds(const QByteArray &reply, int lastPosition)
{
    return reply.size() >= lastPosition;
}

} // namespace

DispenserReply ParseDispenserReply(const QByteArray &reply)
{
    DispenserReply r;
    if (Holds(reply, kStatusPosition + kStatusDigits - 1))
        r.status = HexByte(reply.mid(At(kStatusPosition), kStatusDigits));
    if (Holds(reply, kStatePosition))
        r.state = reply.at(At(kStatePosition));
    if (Holds(reply, kServicePosition)) {
        r.hasService = true;
        r.service = static_cast<unsigned char>(reply.at(At(kServicePosition))) - kServiceBase;
    }
    if (Holds(reply, kTicketPosition + kNumberDigits - 1)) {
        r.hasTicket = true;
        r.ticket = HexInt16(reply.mid(At(kTicketPosition), kNumberDigits));
    }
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

} // namespace hall
