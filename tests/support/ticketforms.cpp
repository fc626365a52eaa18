// Ticket forms for the tests.
#include "tests/support/ticketforms.h"

namespace hall::test {

TicketForm CountingForm(int size)
{
    TicketForm form;
    QByteArray &bytes = form.TicketFormBuffer;
    // Two zero bytes hold the checksum's place until the sum is known.
    bytes = QByteArray(2, '\0');
    unsigned sum = 0;
    for (int k = 2; k < size; ++k) {
        // Byte k is 0x10 + k mod 0x60; for example, k=2 gives 0x12.
        const auto b = static_cast<unsigned char>(0x10 + (k % 0x60));
        bytes.append(static_cast<char>(b));
        sum += b;
    }
    // Byte 0 takes bits 8 to 15 of the sum and byte 1 its low 8 bits.
    bytes[0] = static_cast<char>((sum >> 8) & 0xFF);
    bytes[1] = static_cast<char>(sum & 0xFF);
    return form;
}

} // namespace hall::test
