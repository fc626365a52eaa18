// The exchanges with a hub on the bus: the poll "Q" that carries its counters' waiting
// counts out and their keys back, the display "H" of those counters, the member status "V"
// and the member lists "W" and "L". The member table itself is hubtable.h's.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>

namespace hall {

struct QueueEngine;

// Seconds between two status reads of one hub; the scan sets HubStatusDelay to this.
inline constexpr int16_t kHubStatusSeconds = 6;

// Per member of hub `h`, in the order of its HubTable row, its waiting count (own plus its
// services') as two bytes, low byte first; escaped. Empty for a hub without members.
QByteArray BuildHubQueryData(const QueueEngine &e, int16_t h);

// One poll of hub `h` (when it is Alive or Active): its members' keys go through the key
// handling, the numbers they call go back with one "H". True when the hub answered the
// "Q". A silent hub is logged "Query HUB <a> fail: <data>" and counted (dead after more
// than MaxTxFail in a row); a send the bus refused is no failure of the hub. An item whose
// slot is not a member, or that is too short for its number, ends the reading with
// "Query HUB error, <rest>"; the items before it are still shown.
bool QueryHub(QueueEngine &e, int16_t h);

// The members' status "V" of hub `h` (when it is Alive or Active): each member's Alive from
// its "1". A status whose length is not the member count makes the hub get its list again
// ("L", logged "HUB Address #<a> have invalid config, resent."); a silent hub marks every
// member offline.
void ReadHubStatus(QueueEngine &e, int16_t h);

// The member list of hub `h` (count character, then each counter's type and address
// characters) with "W" (the menu's command) or "L" (start-up, and after an invalid
// status). True when the hub answered.
bool WriteHubConfig(QueueEngine &e, int16_t h);
bool LoadHubConfig(QueueEngine &e, int16_t h);

// The hub in front of object `i` stops ("J" "0") or starts again ("J" "1") polling its own
// units, 0.8 s, one attempt. False, nothing sent, for a unit on the bus itself (d_Hubid 0)
// and for one missing from its hub's member row; else whether the hub answered.
bool ScanOff(QueueEngine &e, int16_t i);
bool ScanOn(QueueEngine &e, int16_t i);

} // namespace hall
