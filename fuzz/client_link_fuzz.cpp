// Any bytes as what arrives from a client of the client server, in two arrivals cut where
// the first byte says: the messages never change with the cut, the carry-over never holds
// a whole message, and every message reads into its fields without a crash, each number
// within its field's reach, in the registration of either edition.
#include "engine/shared/convert.h"
#include "engine/shared/linkmessages.h"
#include "fuzz/linkarrivals.h"
#include "mainapp/clientmessages.h"
#include "mainapp/clientserver.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto [wire, once, pending] = hall::fuzz::SplitInTwoArrivals(data, size);
    if (pending.contains(hall::kLinkTerminator) || pending.size() > wire.size())
        std::abort();

    for (const QByteArray &message : once) {
        const hall::ClientRequest r = hall::ParseClientRequest(message);
        if (r.letter != (message.isEmpty() ? 0 : message.at(0)))
            std::abort();
        // Two hex digits reach 255, four decimal digits 9999, three 999.
        if ((r.letter == 'A' || r.letter == 'L') && (r.number < 0 || r.number > 0xFF))
            std::abort();
        // The later build's registration: four hex digits, any 16-bit number, the name
        // after them; every other message reads as in the main program.
        const hall::ClientRequest later =
            hall::ParseClientRequest(message, hall::kLongWorkstationDigits);
        if (later.letter == 'A' ? later.name != message.mid(5)
                                : later.number != r.number || later.name != r.name)
            std::abort();
        if ((r.letter == 'U' || r.letter == 'V') && (r.number < 0 || r.number > 99))
            std::abort();
        if (r.ticket < 0 || r.ticket > 9999)
            std::abort();
        if (r.memberOk && (r.member < 0 || r.member > 999))
            std::abort();
        for (const char c : hall::ClientNameForLog(r.name)) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
        }
    }
    // The wider readers on any slice.
    static_cast<void>(hall::ClientHexField(wire.left(8)));
    static_cast<void>(hall::ClientDecimalField(wire.left(8)));
    int16_t value = 0;
    static_cast<void>(hall::ClientNumberField(wire.left(8), value));
    return 0;
}
