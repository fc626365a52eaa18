// Local window channels: in the place of finding another program's top-level window by
// its title and posting it window messages, a program opens a local socket named after the
// window's title, and other programs of the same user post it messages of two 32-bit values
// (wParam, lParam). The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR), or
// else in a folder of the user's own in the temporary folder: either is open to that user
// only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QLocalServer;

namespace hall {

// The server name (a socket path) of the channel of the window titled `title`; empty when
// the user has no private folder for it.
QString WindowChannelName(const QString &title);

struct WindowMessage
{
    int32_t wParam = 0;
    int32_t lParam = 0;

    friend bool operator==(const WindowMessage &, const WindowMessage &) = default;
};

// On the wire: wParam, then lParam, each 4 bytes, most significant first.
inline constexpr qsizetype kWindowMessageSize = 8;
QByteArray EncodeWindowMessage(const WindowMessage &message);
// Appends `arrived` to the connection's carry-over and takes out every whole message; the
// carry-over keeps the rest (less than one message).
QList<WindowMessage> ReadWindowMessages(QByteArray &pending, const QByteArray &arrived);

// The standard close request of a window (wParam; lParam 0), as a main window receives it.
inline constexpr int32_t kWindowCloseRequest = 0x0010;
// The request to a main window to show itself and come to the front (wParam; lParam 0):
// what a second start of a program asks of the first.
inline constexpr int32_t kWindowShowRequest = 0x0018;

// The window's side: owns the channel and reports every message posted to it.
class WindowChannel : public ::QObject
{
    Q_OBJECT

public:
    enum class ListenResult { Listening, TitleTaken, Failed };

    explicit WindowChannel(::QObject *parent = nullptr);
    ~WindowChannel() override;
    WindowChannel(const WindowChannel &) = delete;
    WindowChannel &operator=(const WindowChannel &) = delete;

    // Opens the channel. TitleTaken: a running program owns a window of that title. A
    // channel left behind by a program that ended is taken over.
    ListenResult Listen(const QString &title);
    QString ErrorText() const;

signals:
    void MessageReceived(int32_t wParam, int32_t lParam);

private:
    void OnNewConnection();

    QLocalServer *m_server = nullptr;
};

// True when a window of that title exists now (its program is running).
bool FindWindowChannel(const QString &title);

// The sender's side: posts messages without waiting for them to be handled. Messages on
// their way belong to the poster; destroying it drops them.
class WindowMessagePoster : public ::QObject
{
    Q_OBJECT

public:
    explicit WindowMessagePoster(::QObject *parent = nullptr);

    // Finds the window titled `title` and posts `message` to it. True when the window was
    // found; the message then goes out from the event loop, and `onFailed` runs if that
    // window goes away before the whole message reached it. False, and nothing sent, when
    // there is no such window.
    bool PostWindowMessage(const QString &title, const WindowMessage &message,
                           std::function<void()> onFailed = {});
    // Messages posted and not yet through (sent, or failed).
    int InFlight() const { return m_inFlight; }

signals:
    // The last message on its way is through.
    void AllThrough();

private:
    int m_inFlight = 0;
};

} // namespace hall
