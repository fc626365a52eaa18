// The announcer's side of the voice link over TCP.
#include "announcer/voicelinkclient.h"

#include "announcer/audioplayer.h"
#include "announcer/callqueue.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/voicelink.h"

#include <QTcpSocket>

namespace hall {
namespace {

// A "b" message: the letter, then the AnnounceCode's 8 characters.
constexpr qsizetype kAnnounceCodeLength = 8;

} // namespace

// Example: 5 gives "5", padded to "05"; 300 gives "12C", kept as "2C"; -1 becomes 65535, "FFFF",
// kept as "FF".
QByteArray VoiceRegisterMessage(int16_t number, const QByteArray &name)
{
    const QByteArray hex =
        QByteArray::number(static_cast<uint16_t>(number), 16).toUpper().rightJustified(2, '0');
    return kVoiceRegister + hex.right(2) + name;
}

VoiceLinkClient::VoiceLinkClient(clsQueue &queue, ::QObject *parent)
    : ::QObject(parent), m_queue(queue)
{
    // Parented to this object, so the socket is deleted with it.
    m_socket = new QTcpSocket(this);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &VoiceLinkClient::OnDeadline);
    connect(m_socket, &QTcpSocket::connected, this, &VoiceLinkClient::OnConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &VoiceLinkClient::OnReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &VoiceLinkClient::OnDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        // A refused or unreachable server: no need to sit out the rest of the 5 s.
        if (m_step == Step::Connecting)
            OnDeadline();
    });
}

VoiceLinkClient::~VoiceLinkClient() = default;

void VoiceLinkClient::Connect(const QByteArray &server, uint16_t port, int16_t number,
                              const QByteArray &name)
{
    // Set first: closing a standing connection is then no "Disconnected".
    m_step = Step::Connecting;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    SetStatus("Connecting...");
    m_recvBuffer.clear();
    m_registered = false;
    // Built now and sent by OnConnected; the timer bounds the whole connect with
    // m_timeouts.connect.
    m_registration = VoiceRegisterMessage(number, name);
    m_deadline.start(m_timeouts.connect);
    m_socket->connectToHost(QString::fromLatin1(server), port);
}

bool VoiceLinkClient::sendMsg(const QByteArray &text)
{
    if (!IsConnected())
        return false;
    return m_socket->write(LinkMessage(text)) >= 0;
}

bool VoiceLinkClient::IsConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void VoiceLinkClient::OnConnected()
{
    // A connect that arrives after the deadline finds the step Idle and is ignored.
    if (m_step != Step::Connecting)
        return;
    SetStatus("Register...");
    m_registered = false;
    // The step is still Connecting, so a failed send is reported as "Connect failed.".
    if (!sendMsg(m_registration)) {
        OnDeadline();
        return;
    }
    m_step = Step::Registering;
    // The same timer now bounds the wait for the registration reply.
    m_deadline.start(m_timeouts.registration);
}

void VoiceLinkClient::OnReadyRead()
{
    // SplitLinkMessages leaves any unfinished tail in m_recvBuffer for the next read.
    const QList<QByteArray> messages = SplitLinkMessages(m_recvBuffer, m_socket->readAll());
    for (const QByteArray &message : messages) {
        if (message.isEmpty())
            continue;
        switch (message.at(0)) {
        // A reply outside the registration step only sets the flag.
        case kVoiceRegistered:
            m_registered = true;
            if (m_step == Step::Registering) {
                m_step = Step::Idle;
                m_deadline.stop();
                SetStatus("Winsock.");
            }
            break;
        case kVoiceAnnounce:
            // A full queue drops the call.
            m_queue.Enqueue({0, 0, 0, message.mid(1, kAnnounceCodeLength)});
            break;
        case kVoiceClosing:
            emit QuitReceived();
            // The rest of this read is dropped and the size check below is skipped.
            return;
        default:
            break;
        }
    }
    // Checked after parsing, so only the unfinished tail counts toward the limit.
    if (m_recvBuffer.size() > kMaxLinkPending) {
        ReportProblem("the voice server sent " + QByteArray::number(m_recvBuffer.size()) +
                      " bytes without an end of message; the connection is closed");
        m_recvBuffer.clear();
        m_socket->abort();
    }
}

void VoiceLinkClient::OnDisconnected()
{
    // A step other than Idle means an attempt is still running.
    if (m_step != Step::Idle)
        return; // a failed attempt reports itself
    SetStatus("Disconnected");
}

void VoiceLinkClient::OnDeadline()
{
    // The step is saved before anything resets it; from Idle this returns at once, so a second
    // call from the timer, the error handler or OnConnected does nothing.
    const Step step = m_step;
    m_deadline.stop();
    if (step == Step::Idle)
        return;
    m_socket->abort(); // while m_step still says why, so no "Disconnected" comes of it
    m_step = Step::Idle;
    SetStatus(step == Step::Connecting ? "Connect failed." : "Register failed.");
}

void VoiceLinkClient::SetStatus(const char *text)
{
    emit NetStatusChanged(QString::fromLatin1(text));
}

} // namespace hall
