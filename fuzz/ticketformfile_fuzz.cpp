// Ticket<n>.bin files as the start-up reads them: any bytes are a form or a refusal with a
// reason, never a read past the file.
#include "engine/shared/ticketform.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray form;
    QByteArray reason;
    if (hall::ParseTicketFormFile(file, file.size(), form, &reason)) {
        if (form.size() + hall::kFormFileLengthSize != file.size() ||
            !hall::VerifyTicketFormChecksum(form))
            __builtin_trap();
    } else if (reason.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
