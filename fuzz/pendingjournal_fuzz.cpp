// Any bytes as the journal of the ticket work waiting for the database, as a start reads
// it: no crash, every report names a reason and drops bytes, and the records read are
// written and read back the same.
#include "engine/db/workjournal.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype dropped = 0;
    qsizetype torn = 0;
    const std::vector<hall::TicketEvent> events = hall::ReadJournal(
        bytes,
        [&dropped](qsizetype count, const char *reason) {
            Check(reason != nullptr && count > 0);
            dropped += count;
        },
        &torn);
    Check(dropped + torn <= bytes.size());
    QByteArray again(hall::kJournalMagic, hall::kJournalMagicSize);
    for (const hall::TicketEvent &event : events) {
        const QByteArray record = hall::JournalRecord(event);
        Check(!record.isEmpty());
        again += record;
    }
    qsizetype tornAgain = -1;
    const std::vector<hall::TicketEvent> reread = hall::ReadJournal(
        again, [](qsizetype, const char *) { std::abort(); }, &tornAgain);
    Check(reread == events && tornAgain == 0);
    return 0;
}
