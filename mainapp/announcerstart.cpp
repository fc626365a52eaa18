// The announcer's transport by version, and the wait for an old announcer to end.
#include "mainapp/announcerstart.h"

#include "engine/shared/convert.h"
#include "engine/shared/wait.h"
#include "engine/shared/windowchannel.h"

#include <QLocalSocket>

#include <algorithm>
#include <vector>

namespace hall {

namespace {

// Each dot-separated part becomes a number, so versions compare part by part as numbers and not as
// text.
std::vector<double> VersionParts(const QByteArray &version)
{
    std::vector<double> parts;
    for (const QByteArray &part : version.trimmed().split('.'))
        parts.push_back(LeadingNumber(part));
    return parts;
}

// True when `version` is `major`.0 or above.
bool AtLeast(const std::vector<double> &version, double major)
{
    // The version is at least `major` when it is not lexicographically below {major}. For example,
    // {5, 9} is below {6} and gives false, while {6} and {6, 0} are not below it and give true.
    const std::vector<double> bound = {major};
    return !std::lexicographical_compare(version.begin(), version.end(), bound.begin(),
                                         bound.end());
}

} // namespace

VoiceTransport VoiceModeFromVersion(const QByteArray &version)
{
    // The bounds are tested from the highest down, so 6.x is caught before the 5 test and 5.x
    // before the 4 test. For example, 4.5 fails both 6 and 5, then passes 4 and gets Network.
    const std::vector<double> v = VersionParts(version);
    if (AtLeast(v, 6))
        return VoiceTransport::Network;
    if (AtLeast(v, 5))
        return VoiceTransport::WindowMessage;
    if (AtLeast(v, 4))
        return VoiceTransport::Network;
    return VoiceTransport::Undecided;
}

AnnouncerWatch::AnnouncerWatch(::QObject *parent) : ::QObject(parent) {}

AnnouncerWatch::~AnnouncerWatch() = default;

bool AnnouncerWatch::Watch(const QString &title)
{
    // The previous socket is deleted first, so a repeated Watch keeps one connection (deleting
    // null does nothing).
    delete m_socket;
    m_socket = new QLocalSocket(this);
    m_socket->connectToServer(WindowChannelName(title));
    // The state is read right after connectToServer, so still connecting counts as an open window.
    return m_socket->state() != QLocalSocket::UnconnectedState;
}

bool AnnouncerWatch::WaitGone(std::chrono::milliseconds timeout)
{
    if (!m_socket)
        return true;
    // The lambda captures the socket itself, not `this`. The wait ends once the socket drops to
    // unconnected, which the announcer's end brings about.
    QLocalSocket *socket = m_socket;
    return WaitUntil([socket] { return socket->state() == QLocalSocket::UnconnectedState; },
                     QDeadlineTimer(timeout), socket, &QLocalSocket::stateChanged);
}

} // namespace hall
