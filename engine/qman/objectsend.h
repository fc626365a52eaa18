// The exchanges of the scan with one queue object: to its own address, or through the bus
// hub it sits behind ("N" for a command and its reply, "G" for a display's contents).
#pragma once

#include "engine/bus/bus.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>

namespace hall {

struct QueueEngine;
struct HallTables;

// Every exchange of the scan and the key handling: 0.8 s, one attempt, also through a hub.
inline constexpr std::chrono::milliseconds kPollTimeout = kCommandTimeout;
inline constexpr int kPollAttempts = 1;

// Where object `q` is reached: its own address, or behind its hub (HubIdx), which must be
// a hub on the bus (d_Type 3) for anything to be sent. An object whose d_Hubid names no
// loaded object (HubIdx -1) is behind no usable hub.
UnitRoute QObjectRoute(const HallTables &tables, int16_t q);

// The dispensers' send routine for tables, forms and fonts: `letter` + `data` to object
// `i`, or through the hub it sits behind as "N" + its address character + letter + data,
// waiting the hub's time-out (kHubTimeout) whatever `timeout` says; the hub's reply loses its
// sixth character. False, nothing sent, for an object not loaded, behind a hub that is not
// on the bus, or (in the configuration program) missing from its hub's member row.
bool SendPrinterCommand(QueueEngine &e, int16_t i, char letter, const QByteArray &data,
                        QByteArray &reply, std::chrono::milliseconds timeout, int attempts);

// `letter` + `data` to object `q`; true when it answered, `reply` then holds the reply with
// the unit's fields at the positions of a direct reply. False, nothing sent, behind a hub
// that is not on the bus.
bool SendToQObject(QueueEngine &e, int16_t q, char letter, const QByteArray &data,
                   QByteArray &reply);

// "H" + `data` (a main display's contents) to object `q`, behind a bus hub as "G" + its
// address character + "H" + data. False, nothing sent, behind a hub that is not on the bus.
bool SendShowToQObject(QueueEngine &e, int16_t q, const QByteArray &data, QByteArray &reply);

// `letter` + `data` to object `q`, behind a bus hub as "G" + its address character +
// letter + data: how a display gets its contents or its power-on and a dispenser its
// clock. False, nothing sent, behind a hub that is not on the bus.
bool SendDirectOrG(QueueEngine &e, int16_t q, char letter, const QByteArray &data,
                   QByteArray &reply);

} // namespace hall
