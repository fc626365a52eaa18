// The client payloads.
#include "mainapp/clientpayloads.h"

#include "engine/db/dbwork.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/waitingcounts.h"
#include "engine/vni/univni.h"

#include <algorithm>
#include <limits>

namespace hall {

namespace {

// These are the D widths: counts, ids and numbers take three digits and tickets four.
constexpr int kCountDigits = 3;
constexpr int kIdDigits = 3;
constexpr int kNumberDigits = 3;
constexpr int kTicketDigits = 4;
constexpr int kKioskNumberDigits = 2;
constexpr int kCounterNameWidth = 32;
constexpr int kServiceNameWidth = 64;
// The reserved fields are sent as zeros, which keeps each record at its fixed size.
const QByteArray kReservedCounterField = "0000";
const QByteArray kReservedKioskField = "00";
const QByteArray kNoService = "0000";
const QByteArray kNoTicket = "----";
constexpr char kQueueSeparator = ';';
const QByteArray kLineEnd = "\r\n";
// Chr(16) and Chr(17) separate the values and rows of the "t" packet.
constexpr char kValueEnd = '\x10';
constexpr char kRowEnd = '\x11';

QByteArray D(int64_t value, int width)
{
    return LastDigits(value, width);
}

// The waiting count is the normal queue's count plus the emergency queue's.
int32_t Waiting(const QService &service)
{
    return service.NormalQ.Count + service.EmergencyQ.Count;
}

QByteArray Flag(bool on)
{
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

// A value of a layout row as text: a number in decimal, a text as its stored bytes.
QByteArray ValueText(const QVariant &value)
{
    // A null becomes nothing, though its separator is still written by the caller.
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return ValueBytes(value);
    return QByteArray::number(value.toLongLong());
}

} // namespace

// The range check comes before the cast to uint16, so a negative value prints as its 16-bit two's
// complement: -1 gives FFFF, -32768 gives 8000, and 40000 fails.
bool Hex4Field(int64_t value, QByteArray &out)
{
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return false;
    out = LastHexDigits(static_cast<uint16_t>(value), 4);
    return true;
}

QByteArray Utf16Field(const QString &text, int width)
{
    // The text is padded with spaces or cut to `width` units, and each unit is written low byte
    // first. For example, "A" at width 2 gives 41 00 20 00.
    const QString field = text.leftJustified(width, QLatin1Char(' '), true);
    QByteArray bytes;
    bytes.reserve(2 * width);
    for (const QChar c : field) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray Utf16Field(const QByteArray &bytes, int width)
{
    // Each byte gets a zero high byte, so byte code c becomes the character U+00c; no code-page
    // conversion happens here.
    const QByteArray field = bytes.leftJustified(width, ' ', true);
    QByteArray out;
    out.reserve(2 * width);
    for (const char c : field) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

QByteArray HexEncodeText(const QByteArray &text)
{
    // toHex gives lower-case digits, so they are raised to upper case.
    return text.toHex().toUpper();
}

QByteArray BuildCountersPacket(const HallTables &tables)
{
    // One record of 3+3+3+3+1+4+4+1+32 = 54 bytes (kCounterRecordSize) is written per counter. The
    // loop also stops at kQObjectSlots.
    QByteArray out = D(tables.QObjectCount, kCountDigits);
    for (int16_t q = 0; q < tables.QObjectCount && q < kQObjectSlots; ++q) {
        const hall::QObject &object = tables.QObjects[q];
        out += D(object.d_id, kIdDigits);
        out += D(object.d_Address, kNumberDigits);
        out += D(object.d_Number, kNumberDigits);
        out += D(object.ServiceId, kIdDigits);
        out += D(static_cast<int>(object.d_Type), 1);
        out += kReservedCounterField;
        out += D(object.CurTicket.TicketNo, kTicketDigits);
        out += Flag(object.Alive);
        out += object.d_name.leftJustified(kCounterNameWidth, ' ', true);
    }
    return out;
}

QByteArray BuildServicesPacket(const HallTables &tables)
{
    // One record of 3 + 128 + 3 + 4 = 138 bytes is written per service, since the 64-unit name
    // takes 128 bytes.
    QByteArray out = D(tables.ServiceCount, kCountDigits);
    for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s) {
        const QService &service = tables.QServices[s];
        out += D(service.q_Id, kIdDigits);
        out += Utf16Field(service.q_Name, kServiceNameWidth);
        out += D(service.q_Number, kNumberDigits);
        out += D(Waiting(service), kTicketDigits);
    }
    return out;
}

QByteArray BuildCountersStatusPacket(const HallTables &tables)
{
    QByteArray out = D(tables.QObjectCount, kCountDigits);
    for (int16_t q = 0; q < tables.QObjectCount && q < kQObjectSlots; ++q) {
        const hall::QObject &object = tables.QObjects[q];
        const int16_t s = QObjectServiceIndex(tables, q);
        // A counter with no service index gets "0000" in the waiting field, which keeps the record
        // at 4 + 4 + 1 = 9 bytes.
        out += s >= 0 ? D(Waiting(tables.QServices[s]), kTicketDigits) : kNoService;
        out += D(object.CurTicket.TicketNo, kTicketDigits);
        out += Flag(object.Alive);
    }
    return out;
}

QByteArray BuildServicesStatusPacket(const HallTables &tables)
{
    QByteArray out = D(tables.ServiceCount, kCountDigits);
    for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s)
        out += D(Waiting(tables.QServices[s]), kTicketDigits);
    return out;
}

QByteArray BuildServiceQueuesPacket(const HallTables &tables)
{
    QByteArray out = D(tables.ServiceCount, kCountDigits);
    for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s) {
        const QService &service = tables.QServices[s];
        // Each line lists the emergency tickets, then ";", then the normal tickets, ended by CRLF;
        // the lines have no fixed width.
        out += RingTicketList(service.EmergencyQ) + kQueueSeparator +
               RingTicketList(service.NormalQ) + kLineEnd;
    }
    return out;
}

QByteArray BuildCounterQueuesPacket(const HallTables &tables)
{
    QByteArray out = D(tables.QObjectCount, kCountDigits);
    for (int16_t q = 0; q < tables.QObjectCount && q < kQObjectSlots; ++q) {
        const hall::QObject &object = tables.QObjects[q];
        out += RingTicketList(object.EmergencyQ) + kQueueSeparator +
               RingTicketList(object.NormalQ) + kLineEnd;
    }
    return out;
}

QByteArray BuildMainDisplayPacket(const InfoTable &table, int16_t mainDisplayType)
{
    // The mask is cast to 16 bits, so a mask with bit 15 set still prints as four hex digits ahead
    // of the lines.
    return LastHexDigits(static_cast<uint16_t>(table.InfNewRows()), 4) +
           table.GetStrInf(mainDisplayType);
}

QByteArray BuildTDTServicesPacket(const HallTables &tables, const UniVniTable &uni, int16_t q)
{
    std::vector<int16_t> services;
    // An index outside the objects, such as -1, lists every service; otherwise the object's links
    // are listed up to SvcCount and kMaxServiceLinks.
    if (q >= 0 && q < tables.QObjectCount && q < kQObjectSlots) {
        const hall::QObject &object = tables.QObjects[q];
        for (int16_t i = 0; i < object.SvcCount && i < kMaxServiceLinks; ++i)
            services.push_back(object.SvcList[i]);
    } else {
        for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s)
            services.push_back(s);
    }
    QByteArray out = D(static_cast<int64_t>(services.size()), kCountDigits);
    for (const int16_t s : services) {
        const QService &service = tables.QServices[s];
        // Each record is 3 + 2 + 2 + 256 + 256 = 519 bytes: each 64-unit text becomes 128 bytes
        // and then 256 hex digits.
        out += D(service.q_Id, kIdDigits);
        out += kReservedKioskField;
        out += D(service.q_Number, kKioskNumberDigits);
        out += HexEncodeText(Utf16Field(VniToUnicode(uni, service.q_Name), kServiceNameWidth));
        out +=
            HexEncodeText(Utf16Field(VniToUnicode(uni, service.q_Description), kServiceNameWidth));
    }
    return out;
}

QByteArray BuildTicketItemsPacket(const std::vector<PrinterItemRow> &rows)
{
    QByteArray out;
    for (const PrinterItemRow &row : rows) {
        for (int i = 0; i < kPrinterItemColumns; ++i) {
            const QVariant &value = row[i];
            if (i == kPrinterItemContent) {
                // Unicode for the kiosk's screen: four hex digits per character.
                const QString content = value.toString();
                // The width is the content's own length, so nothing is padded or cut, and each
                // character becomes four hex digits.
                out += HexEncodeText(Utf16Field(content, int(content.size())));
            } else {
                out += ValueText(value);
            }
            // A row of three values reads v1, Chr(16), v2, Chr(16), v3, Chr(17).
            out += i + 1 < kPrinterItemColumns ? kValueEnd : kRowEnd;
        }
    }
    return out;
}

bool BuildTicketDispensePacket(const HallTables &tables, int16_t s, int16_t offered,
                               QByteArray &out)
{
    const QService &service = tables.QServices[s];
    int64_t waiting = Waiting(service);
    // The count sent is the larger of the queue lengths and CountTicket minus CountTicketServ.
    waiting = std::max<int64_t>(waiting, service.CountTicket - service.CountTicketServ);
    QByteArray a;
    QByteArray b;
    QByteArray w;
    // If any of the three values is outside 16 bits the whole packet fails and `out` is left
    // untouched; otherwise it is 12 hex digits.
    if (!Hex4Field(offered, a) || !Hex4Field(GetServiceCurTicket(tables, s), b) ||
        !Hex4Field(waiting, w))
        return false;
    out = a + b + w;
    return true;
}

QByteArray BuildSchedulerPacket(const RunState &run)
{
    return run.IssuingInhibited ? QByteArrayLiteral("N") : QByteArrayLiteral("Y");
}

QByteArray BuildCounterStatePacket(const HallTables &tables, int16_t q)
{
    // A ticket of 0 or below shows as "----"; any other ticket shows as four decimal digits after
    // the waiting count.
    const int16_t ticket = tables.QObjects[q].CurTicket.TicketNo;
    return WaitingCountText(tables, q) + (ticket > 0 ? D(ticket, kTicketDigits) : kNoTicket);
}

} // namespace hall
