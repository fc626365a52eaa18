// Compiled ticket forms for the tests of the uploads.
#pragma once

#include "engine/shared/ticketform.h"

namespace hall::test {

// A form of `size` bytes (at least 2) whose bytes after the checksum count up from 0x10,
// so none needs escaping; bytes 0 and 1 their sum, worked out here, high byte first.
TicketForm CountingForm(int size);

} // namespace hall::test
