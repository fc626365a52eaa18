// Reading the client requests.
#include "mainapp/clientmessages.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

// Character positions (0-based) and widths of the fields.
constexpr qsizetype kNumberField = 1; // "A", "L"; the name of "A" follows its number
constexpr qsizetype kNumberWidth = 2;
constexpr qsizetype kServiceField = 1; // "U", "V"
constexpr qsizetype kServiceWidth = 2;
constexpr qsizetype kTicketField = 3; // "V"
constexpr qsizetype kTicketWidth = 4;
constexpr qsizetype kEmergencyField = 7;
constexpr qsizetype kMemberField = 1; // "O" of a hub
constexpr qsizetype kMemberWidth = 3;

} // namespace

ClientRequest ParseClientRequest(const QByteArray &message, int workstationDigits)
{
    ClientRequest r;
    if (message.isEmpty())
        return r;
    r.letter = message.at(0);
    switch (r.letter) {
    case 'A':
        r.number = ClientHexField(message.mid(kNumberField, workstationDigits));
        r.name = message.mid(kNumberField + workstationDigits);
        break;
    case 'L':
        r.number = ClientHexField(message.mid(kNumberField, kNumberWidth));
        break;
    case 'U':
        r.number = ClientDecimalField(message.mid(kServiceField, kServiceWidth));
        break;
    case 'V':
        r.number = ClientDecimalField(message.mid(kServiceField, kServiceWidth));
        r.ticket = ClientDecimalField(message.mid(kTicketField, kTicketWidth));
        r.emergency = message.mid(kEmergencyField, 1) == "1";
        break;
    case 'O':
        r.memberOk = ClientNumberField(message.mid(kMemberField, kMemberWidth), r.member);
        r.hubKey = message.left(1) + message.mid(kMemberField + kMemberWidth);
        break;
    default:
        break;
    }
    return r;
}

} // namespace hall
