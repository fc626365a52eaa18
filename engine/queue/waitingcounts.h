// The waiting counts of counters and hubs, and the status texts the polls and the network
// clients carry. Plain logic over the tables.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

struct HallTables;

// Tickets waiting in the services of object `q` (its first SvcCount links; a service
// listed twice counts twice), normal and emergency.
int32_t ServicesWaitingCount(const HallTables &tables, int16_t q);
// Tickets transferred to object `q` itself, normal and emergency.
int32_t OwnWaitingCount(const HallTables &tables, int16_t q);

// Own + services' count in decimal, the last 4 characters of "0000" + it: the "Q" data of
// a counter keypad and of a software counter.
QByteArray WaitingCountText(const HallTables &tables, int16_t q);

// The service text of a network printer: the number of services in 3 decimal digits,
// then per service (SvcList order) q_Id in 2 hex digits, CountTicketServ, the normal and
// the emergency count in 4 hex digits each (upper case, last digits kept).
QByteArray PrinterServicesText(const HallTables &tables, int16_t q);

// The waiting text of a network hub: per member in the order of its HubTable row, own +
// services' count in 4 hex digits.
QByteArray HubWaitingText(const HallTables &tables, int16_t hub);

// `value` in decimal or upper-case hex, padded with "0" on the left and cut to its last
// `width` characters, as every display field of the system is written.
QByteArray LastDigits(int64_t value, int width);
QByteArray LastHexDigits(int64_t value, int width);

} // namespace hall
