// The peer allow-list: loading the setting and checking a peer against it.
#include "engine/shared/peerallowlist.h"

#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>

#include <algorithm>

namespace hall {
namespace {

QHostAddress Plain(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool IsOwnAddress(const QHostAddress &peer)
{
    if (peer.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    // The interface addresses are brought to plain form as well, because IsPeerAllowed has already
    // done so with the peer.
    return std::any_of(own.begin(), own.end(),
                       [&peer](const QHostAddress &a) { return Plain(a) == peer; });
}

bool InOwnSubnet(const QHostAddress &peer)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Interfaces that are down do not count, so a disconnected adapter's subnet admits nobody.
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const int prefix = entry.prefixLength();
            // A prefix length of -1 means it could not be determined; such entries are skipped.
            if (prefix >= 0 && peer.isInSubnet(Plain(entry.ip()), prefix))
                return true;
        }
    }
    return false;
}

// An address alone is the subnet of that one address.
bool ParseEntry(const QByteArray &entry, QPair<QHostAddress, int> &subnet)
{
    const QString text = QString::fromLatin1(entry);
    if (entry.contains('/')) {
        subnet = QHostAddress::parseSubnet(text);
    } else {
        const QHostAddress address(text);
        subnet = {address, address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
    }
    if (subnet.first.isNull())
        return false;
    subnet.first = Plain(subnet.first);
    return true;
}

} // namespace

PeerAllowList LoadPeerAllowList(const IniFile &corsys)
{
    PeerAllowList list;
    QByteArray value;
    if (!corsys.ReadIni("Network", "AllowedClients", value))
        return list;
    const QList<QByteArray> entries =
        value.replace(',', ' ').replace(';', ' ').simplified().split(' ');
    for (const QByteArray &entry : entries) {
        QPair<QHostAddress, int> subnet;
        // An empty entry, which splitting an all-blank value leaves behind, is skipped without a
        // log line.
        if (entry.isEmpty())
            continue;
        if (!ParseEntry(entry, subnet)) {
            AddLog("Invalid value in Corsys.ini: [Network] AllowedClients " + entry);
            continue;
        }
        list.Subnets.append(subnet);
    }
    // A key that names nothing usable allows nobody rather than falling back to more.
    list.FromInterfaces = false;
    return list;
}

bool IsPeerAllowed(const PeerAllowList &list, const QHostAddress &peer)
{
    const QHostAddress address = Plain(peer);
    // A null address is never allowed. With a setting, only the listed subnets count, loopback
    // included only if listed.
    if (address.isNull())
        return false;
    if (list.FromInterfaces)
        return IsOwnAddress(address) || InOwnSubnet(address);
    return std::any_of(list.Subnets.begin(), list.Subnets.end(),
                       [&address](const auto &s) { return address.isInSubnet(s.first, s.second); });
}

QByteArray PeerAddressText(const QHostAddress &peer)
{
    return Plain(peer).toString().toLatin1();
}

} // namespace hall
