// Any bytes as the journal of the ticket work waiting for the database, as a start reads
// it: no crash, every report names a reason and drops bytes, and the records read are
// written and read back the same. That clean journal is then damaged as a disk or a crash
// damages one (a byte changed, a header byte changed, zero bytes appended, a length
// changed; where, by the input's checksum): the records before the damage are read all
// the same, a damaged header or zero bytes at the end lose no record and are reported
// once, and nothing is reported twice for one run.
#include "engine/journal/workjournal.h"

#include <QByteArray>

#include <algorithm>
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
    if (events.empty())
        return 0;

    const uint32_t seed = hall::Crc32(bytes);
    QByteArray damaged = again;
    const qsizetype at = hall::kJournalMagicSize + qsizetype(seed % uint32_t(again.size() - 8));
    switch ((seed >> 24) % 4) {
    case 0: // a byte changed
        damaged[at] = char(damaged[at] ^ char(1 + (seed >> 8) % 255));
        break;
    case 1: // a byte of the header changed
        damaged[(seed >> 8) % 8] = char(damaged[(seed >> 8) % 8] ^ char(1 + (seed >> 16) % 255));
        break;
    case 2: // zero bytes appended (a file the system extended but never wrote)
        damaged.append(QByteArray(hall::kJournalRecordHeader + (seed >> 8) % 8192, '\0'));
        break;
    default: // a length changed: the record at or after `at` (a record's start)
        for (qsizetype pos = hall::kJournalMagicSize, i = 0; pos < again.size(); ++i) {
            const qsizetype size = hall::JournalRecord(events[size_t(i)]).size();
            if (pos + size > at || pos + size >= again.size()) {
                for (int b = 0; b < 4; ++b)
                    damaged[pos + b] = char((seed >> (8 * b)) & 0xFF);
                break;
            }
            pos += size;
        }
        break;
    }
    int reports = 0;
    qsizetype lost = 0;
    qsizetype tornDamaged = 0;
    const std::vector<hall::TicketEvent> read = hall::ReadJournal(
        damaged,
        [&](qsizetype count, const char *reason) {
            Check(reason != nullptr && count > 0);
            ++reports;
            lost += count;
        },
        &tornDamaged);
    Check(lost + tornDamaged <= damaged.size());
    switch ((seed >> 24) % 4) {
    case 1:
    case 2:
        Check(read == events && reports == 1 && tornDamaged == 0);
        break;
    default: {
        // The records wholly before the damage come back first, in order.
        size_t before = 0;
        for (qsizetype pos = hall::kJournalMagicSize; before < events.size(); ++before) {
            pos += hall::JournalRecord(events[before]).size();
            if (pos > at || damaged.mid(0, pos) != again.mid(0, pos))
                break;
        }
        Check(read.size() >= before &&
              std::equal(events.begin(), events.begin() + qsizetype(before), read.begin()));
        break;
    }
    }
    return 0;
}
