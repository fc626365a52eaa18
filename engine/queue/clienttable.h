// The slots of the client server's registered network clients (software counters,
// main-display PCs, kiosks, network hubs): slot i belongs to the server's connection i.
// Plain records; the server fills and frees them.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

// The client server listens here.
inline constexpr uint16_t kClientServerPort = 1002;
// Connections and slots 1 to 32; index 0 stands for the listener and is never a client.
inline constexpr int kClientSlots = 32;

struct ClientSlot
{
    int16_t Socket = -1;     // the connection holding the registration (the slot's own)
    int16_t Number = -1;     // workstation number: d_Number of its queue object
    int16_t Type = 0;        // d_Type of that object, copied at registration
    int16_t QObjectIdx = -1; // its QObjects index; -1 none
    QByteArray Name;         // the object's d_name, copied at registration
    bool Registered = false;
    bool Ready = false;     // set at registration (not for software counters) and by "W"
    QByteArray PeerAddress; // taken when the connection is accepted
};

} // namespace hall
