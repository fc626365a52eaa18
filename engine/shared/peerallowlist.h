// Which peers a TCP server of the hall (the voice server, the client server) accepts: the
// addresses and subnets of Corsys.ini [Network] AllowedClients, or, without that key, the
// machine itself and the subnets of its own network interfaces. No socket here: a server
// asks IsPeerAllowed for each connection.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>

namespace hall {

class IniFile;

struct PeerAllowList
{
    // From the setting.
    QList<QPair<QHostAddress, int>> Subnets;
    // No setting: the machine itself and the subnets of its interfaces, looked up at each
    // check, so an address the machine gets after start (a late network) counts.
    bool FromInterfaces = true;
};

// [Network] AllowedClients: entries separated by commas, semicolons or blanks, each an
// address ("192.168.1.20", "fe80::1") or a subnet ("192.168.1.0/24", "10.0.0.0/255.0.0.0").
// The key replaces the default whole: an announcer on the machine itself needs
// "127.0.0.1" in it. An entry that is neither is logged ("Invalid value in Corsys.ini:
// [Network] AllowedClients <entry>") and skipped. A missing or empty key gives the default.
PeerAllowList LoadPeerAllowList(const IniFile &corsys);

// An IPv4 peer seen through an IPv6 listener ("::ffff:10.0.0.5") counts as its IPv4 form.
// By default the machine itself is a loopback address or one of its own addresses.
bool IsPeerAllowed(const PeerAllowList &list, const QHostAddress &peer);

// The peer as logged and shown: IPv4 in dotted form even through an IPv6 listener.
QByteArray PeerAddressText(const QHostAddress &peer);

} // namespace hall
