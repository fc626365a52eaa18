// Ticket event records: their layout, checksum, and the reader that survives damage.
#include "engine/journal/workjournal.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace hall {

namespace {

// kind, when, ticket, ticketNo, serviceId, counterId, userId, display, value, flags,
// emergency, text length
constexpr int kFixedPayload = 1 + 8 + 4 + 2 + 4 + 4 + 4 + 4 + 2 + 2 + 1 + 2;
// after the text: passes, mark, queueId, order (a double's bits)
constexpr int kPlacePayload = 2 + 2 + 4 + 8;
// after the places: workKey, workSeq
constexpr int kKeyPayload = 8 + 4;
constexpr int kMaxPayload = kFixedPayload + kJournalMaxText + kPlacePayload + kKeyPayload;
// A missing time (never written by the engine, which always stamps its events).
constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

std::array<uint32_t, 256> MakeCrcTable()
{
    // CRC-32 of ISO 3309 / IEEE 802.3 (reflected polynomial 0xEDB88320).
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

template <typename T> void Put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Reads one value at `pos` and moves past it; the caller checked the length.
template <typename T> T Take(const QByteArray &in, qsizetype &pos)
{
    const T value = qFromLittleEndian<T>(in.constData() + pos);
    pos += sizeof(T);
    return value;
}

bool KnownKind(uint8_t kind)
{
    return kind >= uint8_t(TicketEvent::Kind::AddTicket) &&
           kind <= uint8_t(TicketEvent::Kind::WrongClock);
}

} // namespace

uint32_t Crc32(const QByteArray &bytes)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool EncodeTicketEvent(const TicketEvent &event, QByteArray &payload)
{
    if (event.text.size() > kJournalMaxText)
        return false;
    payload.clear();
    if (!std::isfinite(event.order))
        return false;
    payload.reserve(kFixedPayload + event.text.size() + kPlacePayload + kKeyPayload);
    Put<uint8_t>(payload, uint8_t(event.kind));
    Put<qint64>(payload, event.when.isValid() ? event.when.toMSecsSinceEpoch() : kNoTime);
    Put<int32_t>(payload, event.ticket);
    Put<int16_t>(payload, event.ticketNo);
    Put<int32_t>(payload, event.serviceId);
    Put<int32_t>(payload, event.counterId);
    Put<int32_t>(payload, event.userId);
    Put<int32_t>(payload, event.display);
    Put<int16_t>(payload, event.value);
    Put<int16_t>(payload, event.flags);
    Put<uint8_t>(payload, event.emergency ? 1 : 0);
    Put<uint16_t>(payload, static_cast<uint16_t>(event.text.size()));
    payload.append(event.text);
    Put<int16_t>(payload, event.passes);
    Put<int16_t>(payload, event.mark);
    Put<int32_t>(payload, event.queueId);
    Put<quint64>(payload, std::bit_cast<quint64>(event.order));
    Put<qint64>(payload, event.workKey);
    Put<int32_t>(payload, event.workSeq);
    return true;
}

bool DecodeTicketEvent(const QByteArray &payload, TicketEvent &event)
{
    if (payload.size() < kFixedPayload)
        return false;
    qsizetype pos = 0;
    const auto kind = Take<uint8_t>(payload, pos);
    if (!KnownKind(kind))
        return false;
    TicketEvent e;
    e.kind = TicketEvent::Kind(kind);
    const auto ms = Take<qint64>(payload, pos);
    if (ms != kNoTime)
        e.when = QDateTime::fromMSecsSinceEpoch(ms);
    e.ticket = Take<int32_t>(payload, pos);
    e.ticketNo = Take<int16_t>(payload, pos);
    e.serviceId = Take<int32_t>(payload, pos);
    e.counterId = Take<int32_t>(payload, pos);
    e.userId = Take<int32_t>(payload, pos);
    e.display = Take<int32_t>(payload, pos);
    e.value = Take<int16_t>(payload, pos);
    e.flags = Take<int16_t>(payload, pos);
    const auto emergency = Take<uint8_t>(payload, pos);
    if (emergency > 1)
        return false;
    e.emergency = emergency == 1;
    const auto length = Take<uint16_t>(payload, pos);
    const qsizetype rest = payload.size() - pos;
    if (length > kJournalMaxText || (rest != length && rest != length + kPlacePayload &&
                                     rest != length + kPlacePayload + kKeyPayload))
        return false;
    e.text = payload.mid(pos, length);
    pos += length;
    if (rest != length) {
        e.passes = Take<int16_t>(payload, pos);
        e.mark = Take<int16_t>(payload, pos);
        e.queueId = Take<int32_t>(payload, pos);
        e.order = std::bit_cast<double>(Take<quint64>(payload, pos));
        if (!std::isfinite(e.order) || e.mark < -1 || e.mark > 1)
            return false;
        if (rest != length + kPlacePayload) {
            e.workKey = Take<qint64>(payload, pos);
            e.workSeq = Take<int32_t>(payload, pos);
            if (e.workKey < 0 || e.workSeq < 0 || (e.workKey == 0) != (e.workSeq == 0))
                return false;
        }
    } else if (e.kind == TicketEvent::Kind::Place || e.kind == TicketEvent::Kind::UnitStatus) {
        return false; // places and statuses came with the longer layouts
    }
    // The renew, the reset's clear, the start's archive work and the offers came with the
    // work keys' layout.
    if (e.kind >= TicketEvent::Kind::Renew && rest != length + kPlacePayload + kKeyPayload)
        return false;
    event = e;
    return true;
}

QByteArray JournalRecord(const TicketEvent &event)
{
    QByteArray payload;
    if (!EncodeTicketEvent(event, payload))
        return {};
    QByteArray record;
    Put<uint32_t>(record, static_cast<uint32_t>(payload.size()));
    Put<uint32_t>(record, Crc32(payload));
    return record + payload;
}

namespace {

// What lies at one place of a journal.
struct RecordAt
{
    enum Kind { Whole, Torn, Bad } kind = Bad;
    const char *reason = nullptr; // Bad: why
    qsizetype size = 0;           // Whole: header and payload
    TicketEvent event;
};

RecordAt ReadRecord(const QByteArray &bytes, qsizetype pos)
{
    RecordAt at;
    const qsizetype left = bytes.size() - pos;
    if (left < kJournalRecordHeader) {
        at.kind = RecordAt::Torn;
        return at;
    }
    qsizetype from = pos;
    const auto length = Take<uint32_t>(bytes, from);
    const auto checksum = Take<uint32_t>(bytes, from);
    if (length > uint32_t(kMaxPayload)) {
        at.reason = "bad record length";
        return at;
    }
    if (qsizetype(length) > left - kJournalRecordHeader) {
        at.kind = RecordAt::Torn;
        return at;
    }
    const QByteArray payload = bytes.mid(from, length);
    if (Crc32(payload) != checksum) {
        at.reason = "checksum mismatch";
    } else if (!DecodeTicketEvent(payload, at.event)) {
        at.reason = "not a ticket event";
    } else {
        at.kind = RecordAt::Whole;
        at.size = kJournalRecordHeader + qsizetype(length);
    }
    return at;
}

// Whether a whole record may start at `pos`, from its first bytes alone: a length that
// fits, a known kind, a text length that agrees with it. Keeps the search after damage
// from summing a checksum at every byte.
bool MayStartRecord(const QByteArray &bytes, qsizetype pos)
{
    const qsizetype left = bytes.size() - pos;
    if (left < kJournalRecordHeader + kFixedPayload)
        return false;
    qsizetype at = pos;
    const auto length = Take<uint32_t>(bytes, at);
    if (length < uint32_t(kFixedPayload) || length > uint32_t(kMaxPayload) ||
        qsizetype(length) > left - kJournalRecordHeader)
        return false;
    if (!KnownKind(uint8_t(bytes[pos + kJournalRecordHeader])))
        return false;
    at = pos + kJournalRecordHeader + kFixedPayload - 2;
    const uint32_t text = Take<uint16_t>(bytes, at);
    return length == kFixedPayload + text || length == kFixedPayload + text + kPlacePayload ||
           length == kFixedPayload + text + kPlacePayload + kKeyPayload;
}

// The first place at or after `from` where a whole record starts; -1 for none.
qsizetype NextRecord(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype pos = from; pos < bytes.size(); ++pos)
        if (MayStartRecord(bytes, pos) && ReadRecord(bytes, pos).kind == RecordAt::Whole)
            return pos;
    return -1;
}

// Reports the bytes from `pos` to `end` as dropped: a run of zero bytes at their start
// (a file the system extended but never wrote) on its own, the rest with `reason`.
void Drop(const QByteArray &bytes, qsizetype pos, qsizetype end, const char *reason,
          const std::function<void(qsizetype, const char *)> &corruption)
{
    qsizetype zeros = pos;
    while (zeros < end && bytes[zeros] == 0)
        ++zeros;
    if (!corruption)
        return;
    if (zeros - pos >= kJournalRecordHeader) {
        corruption(zeros - pos, "a run of zero bytes");
        pos = zeros;
    }
    if (pos < end)
        corruption(end - pos, reason);
}

} // namespace

std::vector<TicketEvent>
ReadJournal(const QByteArray &bytes,
            const std::function<void(qsizetype dropped, const char *reason)> &corruption,
            qsizetype *tornBytes)
{
    std::vector<TicketEvent> events;
    if (tornBytes)
        *tornBytes = 0;
    const QByteArray magic(kJournalMagic, kJournalMagicSize);
    if (bytes.size() < kJournalMagicSize) {
        // A header cut short by a crash while the first record was appended.
        if (magic.startsWith(bytes)) {
            if (tornBytes)
                *tornBytes = bytes.size();
        } else if (corruption) {
            corruption(bytes.size(), "not a journal");
        }
        return events;
    }
    qsizetype pos = kJournalMagicSize;
    if (!bytes.startsWith(magic)) {
        // A damaged header: the records after it are read all the same.
        pos = NextRecord(bytes, 0);
        if (pos < 0) {
            if (corruption)
                corruption(bytes.size(), "not a journal");
            return events;
        }
        // Records from the first byte on: no header at all, and nothing to drop.
        if (corruption && pos > 0)
            corruption(pos, "bad journal header");
    }
    while (pos < bytes.size()) {
        RecordAt at = ReadRecord(bytes, pos);
        if (at.kind == RecordAt::Whole) {
            events.push_back(std::move(at.event));
            pos += at.size;
            continue;
        }
        // After damage the reading goes on at the next whole record, as a record whose
        // length runs past the end is torn only when no whole record follows it.
        const qsizetype next = NextRecord(bytes, pos + 1);
        if (at.kind == RecordAt::Torn && next < 0) {
            if (tornBytes)
                *tornBytes = bytes.size() - pos;
            break;
        }
        Drop(bytes, pos, next < 0 ? bytes.size() : next,
             at.reason ? at.reason : "bad record length", corruption);
        if (next < 0)
            break;
        pos = next;
    }
    return events;
}

} // namespace hall
