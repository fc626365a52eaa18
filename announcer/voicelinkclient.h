// The announcer's TCP link to the main program's voice server: connect, register with "A",
// queue every "b" call, end on "z". Every step is event-driven with its own deadline on a
// monotonic timer (5 s for the connection, 10 s for the answer to the registration), so
// calls and ticks go on while a connection is made. The status texts go to the main window.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

class QTcpSocket;

namespace hall {

class clsQueue;

inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kRegisterTimeout{10000};

// The deadlines of the two steps. The program keeps these; a test shortens them so that
// sitting out a time-out costs it no real time.
struct VoiceLinkTimeouts
{
    std::chrono::milliseconds connect = kConnectTimeout;
    std::chrono::milliseconds registration = kRegisterTimeout;
};

class VoiceLinkClient : public ::QObject
{
    Q_OBJECT

public:
    // Calls are appended to `queue`, which must outlive the link.
    explicit VoiceLinkClient(clsQueue &queue, ::QObject *parent = nullptr);
    ~VoiceLinkClient() override;
    VoiceLinkClient(const VoiceLinkClient &) = delete;
    VoiceLinkClient &operator=(const VoiceLinkClient &) = delete;

    // Connects (closing a connection that stands) and registers as `number`/`name`. The
    // outcome shows as a status text: "Winsock." when registered, else "Connect failed."
    // or "Register failed.".
    void Connect(const QByteArray &server, uint16_t port, int16_t number, const QByteArray &name);
    // Sends one message when connected; false otherwise.
    bool sendMsg(const QByteArray &text);

    bool IsConnected() const;
    bool IsRegistered() const { return m_registered; }
    // Taken by the next step that starts.
    void SetTimeouts(const VoiceLinkTimeouts &timeouts) { m_timeouts = timeouts; }

signals:
    void NetStatusChanged(const QString &text);
    // The main program ends ("z"): the announcer ends at once.
    void QuitReceived();

private:
    enum class Step { Idle, Connecting, Registering };

    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnDeadline();
    void SetStatus(const char *text);

    clsQueue &m_queue;
    QTcpSocket *m_socket = nullptr;
    QTimer m_deadline;
    VoiceLinkTimeouts m_timeouts;
    Step m_step = Step::Idle;
    QByteArray m_registration;
    QByteArray m_recvBuffer;
    bool m_registered = false;
};

// "A" + the number as 2 upper-case hex digits (its last two) + the name.
QByteArray VoiceRegisterMessage(int16_t number, const QByteArray &name);

} // namespace hall
