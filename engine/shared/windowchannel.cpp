// Window channels over local sockets: the name, the message record, both sides.
#include "engine/shared/windowchannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <memory>

namespace hall {

QString WindowChannelName(const QString &title)
{
    // The runtime folder is the user's own (mode 0700), so nobody else reaches the socket
    // even before its own permissions are set; without one Qt uses its socket folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(title);
    return title;
}

QByteArray EncodeWindowMessage(const WindowMessage &message)
{
    QByteArray bytes(kWindowMessageSize, '\0');
    qToBigEndian<int32_t>(message.wParam, bytes.data());
    qToBigEndian<int32_t>(message.lParam, bytes.data() + 4);
    return bytes;
}

QList<WindowMessage> ReadWindowMessages(QByteArray &pending, const QByteArray &arrived)
{
    pending += arrived;
    QList<WindowMessage> messages;
    qsizetype pos = 0;
    for (; pending.size() - pos >= kWindowMessageSize; pos += kWindowMessageSize) {
        const char *record = pending.constData() + pos;
        messages.append({qFromBigEndian<int32_t>(record), qFromBigEndian<int32_t>(record + 4)});
    }
    pending.remove(0, pos);
    return messages;
}

WindowChannel::WindowChannel(::QObject *parent) : ::QObject(parent)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &WindowChannel::OnNewConnection);
}

WindowChannel::~WindowChannel() = default;

WindowChannel::ListenResult WindowChannel::Listen(const QString &title)
{
    const QString name = WindowChannelName(title);
    if (m_server->listen(name))
        return ListenResult::Listening;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return ListenResult::Failed;
    if (FindWindowChannel(title))
        return ListenResult::TitleTaken;
    // Nobody answers on it: the socket file of a program that ended without closing it.
    QLocalServer::removeServer(name);
    return m_server->listen(name) ? ListenResult::Listening : ListenResult::Failed;
}

QString WindowChannel::ErrorText() const
{
    return m_server->errorString();
}

void WindowChannel::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto pending = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, pending] {
            for (const WindowMessage &m : ReadWindowMessages(*pending, socket->readAll()))
                emit MessageReceived(m.wParam, m.lParam);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &::QObject::deleteLater);
    }
}

bool FindWindowChannel(const QString &title)
{
    QLocalSocket probe;
    probe.connectToServer(WindowChannelName(title));
    // A local connection is made (or refused) at once; Connecting means a busy owner.
    const bool found = probe.state() != QLocalSocket::UnconnectedState;
    probe.abort();
    return found;
}

WindowMessagePoster::WindowMessagePoster(::QObject *parent) : ::QObject(parent) {}

bool WindowMessagePoster::PostWindowMessage(const QString &title, const WindowMessage &message,
                                            std::function<void()> onFailed)
{
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(WindowChannelName(title));
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
        return false;
    }
    const QByteArray bytes = EncodeWindowMessage(message);
    auto written = std::make_shared<qint64>(0);
    auto send = [socket, bytes] {
        socket->write(bytes);
        // Closes once the message is out.
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::bytesWritten, socket,
            [written](qint64 bytesOut) { *written += bytesOut; });
    connect(socket, &QLocalSocket::errorOccurred, socket,
            [socket, written, onFailed = std::move(onFailed)] {
                if (*written < kWindowMessageSize && onFailed) {
                    *written = kWindowMessageSize; // reported once
                    onFailed();
                }
                socket->deleteLater();
            });
    connect(socket, &QLocalSocket::disconnected, socket, &::QObject::deleteLater);
    if (socket->state() == QLocalSocket::ConnectedState)
        send();
    else
        connect(socket, &QLocalSocket::connected, socket, send);
    return true;
}

} // namespace hall
