// The payloads of the client server's replies and notices: fixed-width text over the
// hall's tables, built whole at the moment of each request. Plain logic: no socket, no
// query. Field forms: D3/D4 decimal padded with "0" and cut to their last digits (a minus
// sign stays inside the field), H4 four upper-case hex digits of a 16-bit value, U a text
// left-justified as UTF-16 little-endian bytes, X every byte as two upper-case hex digits.
#pragma once

#include "engine/db/printeritems.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace hall {

struct HallTables;
struct RunState;
struct UniVniTable;
class InfoTable;

// The record sizes of the status lists, after their three-digit count.
inline constexpr int kCounterRecordSize = 54;       // "f"
inline constexpr int kServiceRecordSize = 138;      // "e"
inline constexpr int kCounterStatusSize = 9;        // "h"
inline constexpr int kServiceStatusSize = 4;        // "g"
inline constexpr int kKioskServiceRecordSize = 519; // "s"

// H4: false when `value` does not fit a signed 16-bit number.
bool Hex4Field(int64_t value, QByteArray &out);
// U(t, w) of Unicode text: w UTF-16 code units, blank-filled or cut, as 2w bytes.
QByteArray Utf16Field(const QString &text, int width);
// U(t, w) of bytes: each byte as the character of the same code (the wire's code page).
QByteArray Utf16Field(const QByteArray &bytes, int width);
// X(t).
QByteArray HexEncodeText(const QByteArray &text);

// "f": the counters information; "e": the services information.
QByteArray BuildCountersPacket(const HallTables &tables);
QByteArray BuildServicesPacket(const HallTables &tables);
// "h" and "g": the counters' and the services' status.
QByteArray BuildCountersStatusPacket(const HallTables &tables);
QByteArray BuildServicesStatusPacket(const HallTables &tables);
// "rS" and "rC": the tickets waiting per service and in each object's own rings.
QByteArray BuildServiceQueuesPacket(const HallTables &tables);
QByteArray BuildCounterQueuesPacket(const HallTables &tables);
// "l": the new-lines mask and the lines of a main display's information table.
QByteArray BuildMainDisplayPacket(const InfoTable &table, int16_t mainDisplayType);
// "s": the kiosk's services (the first SvcCount of object `q`'s links, or every service
// when `q` is -1), names and descriptions in Unicode.
QByteArray BuildTDTServicesPacket(const HallTables &tables, const UniVniTable &uni, int16_t q);
// "t": the kiosk's layout items, each value as text (a null as nothing), Chr(16) between
// values and Chr(17) after each row; the content as X of its UTF-16 bytes.
QByteArray BuildTicketItemsPacket(const std::vector<PrinterItemRow> &rows);
// "u": the number `offered` for service `s`, the one the kiosk holds and the journal keeps
// (OfferTicketNo; -1, sent as FFFF, when none was offered), the number now called and the
// waiting count. False when a value does not fit 16 bits.
bool BuildTicketDispensePacket(const HallTables &tables, int16_t s, int16_t offered,
                               QByteArray &out);
// "k": "N" while issuing is inhibited, else "Y".
QByteArray BuildSchedulerPacket(const RunState &run);
// "J": object `q`'s waiting count and the number it serves ("----" for none).
QByteArray BuildCounterStatePacket(const HallTables &tables, int16_t q);

} // namespace hall
