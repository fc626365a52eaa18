// The service of networked queue objects, which the client server's pass calls with the
// scan's 0.2 s spacing: the status texts of software counters, network printers and
// kiosks and network hubs (sent when changed or every 15 s), the information table of a
// main-display PC, and the key of a software counter or network hub member.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

struct QueueEngine;

// Each is true when something went out (NetPrinterNeedsUpdate: when an update is due).
bool NetUpdateCounterWaiting(QueueEngine &e, int16_t q);
bool NetUpdatePrinter(QueueEngine &e, int16_t q);
bool NetPrinterNeedsUpdate(QueueEngine &e, int16_t q);
bool NetUpdateHub(QueueEngine &e, int16_t q);
bool NetRefreshDisplay(QueueEngine &e, int16_t q);

// The key packet of a client message: the key letter at its second character, a decimal
// number in characters 3-6 (0 when they are not one). Handles the key and shows its result;
// no failure is counted here. Sends directly: a caller that may run inside a wait posts
// the whole call with Bus::RunWhenFree.
void OnHubCounterKey(QueueEngine &e, int16_t q, const QByteArray &packet);

} // namespace hall
