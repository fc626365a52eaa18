// Ticket event records and the journal file of the work waiting for the database.
#include "engine/db/workjournal.h"

#include "engine/shared/logwriter.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include <unistd.h>

namespace hall {

namespace {

// kind, when, ticket, ticketNo, serviceId, counterId, userId, display, value, flags,
// emergency, text length
constexpr int kFixedPayload = 1 + 8 + 4 + 2 + 4 + 4 + 4 + 4 + 2 + 2 + 1 + 2;
// after the text: passes, mark, queueId, order (a double's bits)
constexpr int kPlacePayload = 2 + 2 + 4 + 8;
constexpr int kMaxPayload = kFixedPayload + kJournalMaxText + kPlacePayload;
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
           kind <= uint8_t(TicketEvent::Kind::Place);
}

bool WriteAndSync(QFile &file, const QByteArray &bytes, QByteArray &error)
{
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString().toUtf8();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        error = "the file did not reach the disk";
        return false;
    }
    return true;
}

QByteArray Records(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes;
    for (const TicketEvent &event : events) {
        const QByteArray record = JournalRecord(event);
        if (record.isEmpty()) {
            error = "a record is too long";
            return {};
        }
        bytes += record;
    }
    return bytes;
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
    payload.reserve(kFixedPayload + event.text.size() + kPlacePayload);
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
    if (length > kJournalMaxText || (rest != length && rest != length + kPlacePayload))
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
    } else if (e.kind == TicketEvent::Kind::Place) {
        return false; // places came with the longer layout
    }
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
    if (!bytes.startsWith(magic)) {
        if (corruption)
            corruption(bytes.size(), "not a journal");
        return events;
    }
    qsizetype pos = kJournalMagicSize;
    while (pos < bytes.size()) {
        const qsizetype left = bytes.size() - pos;
        if (left < kJournalRecordHeader) {
            if (tornBytes)
                *tornBytes = left;
            break;
        }
        qsizetype at = pos;
        const auto length = Take<uint32_t>(bytes, at);
        const auto checksum = Take<uint32_t>(bytes, at);
        if (length > uint32_t(kMaxPayload)) {
            // The length cannot be trusted, so neither can any record after it.
            if (corruption)
                corruption(left, "bad record length");
            break;
        }
        if (qsizetype(length) > left - kJournalRecordHeader) {
            if (tornBytes)
                *tornBytes = left;
            break;
        }
        const QByteArray payload = bytes.mid(at, length);
        pos = at + length;
        TicketEvent event;
        if (Crc32(payload) != checksum) {
            if (corruption)
                corruption(kJournalRecordHeader + length, "checksum mismatch");
        } else if (!DecodeTicketEvent(payload, event)) {
            if (corruption)
                corruption(kJournalRecordHeader + length, "not a ticket event");
        } else {
            events.push_back(std::move(event));
        }
    }
    return events;
}

std::vector<TicketEvent> WorkJournal::Load() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        AddLog("Pending work journal " + QFile::encodeName(m_path) +
                   " cannot be read: " + file.errorString().toUtf8(),
               LogStyle::Error);
        return {};
    }
    const QByteArray name = QFile::encodeName(m_path);
    return ReadJournal(file.readAll(), [&name](qsizetype dropped, const char *reason) {
        AddLog("Pending work journal " + name + ": " + QByteArray::number(dropped) +
                   " bytes dropped, " + reason,
               LogStyle::Warning);
    });
}

bool WorkJournal::Append(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes = Records(events, error);
    if (bytes.isEmpty() && !events.empty())
        return false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite)) {
        error = file.errorString().toUtf8();
        return false;
    }
    // A file that holds less than a header (a crash while it was started) begins anew.
    if (file.size() < kJournalMagicSize) {
        if (!file.resize(0)) {
            error = file.errorString().toUtf8();
            return false;
        }
        bytes.prepend(QByteArray(kJournalMagic, kJournalMagicSize));
    }
    if (!file.seek(file.size())) {
        error = file.errorString().toUtf8();
        return false;
    }
    return WriteAndSync(file, bytes, error);
}

bool WorkJournal::Rewrite(const std::vector<TicketEvent> &events, QByteArray &error)
{
    if (!Clear(error))
        return false;
    return Append(events, error);
}

bool WorkJournal::Clear(QByteArray &error)
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadWrite) || !file.resize(0)) {
        error = file.errorString().toUtf8();
        return false;
    }
    return WriteAndSync(file, {}, error);
}

} // namespace hall
