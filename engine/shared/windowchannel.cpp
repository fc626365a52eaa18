// Window channels over local sockets: the name, the message record, both sides.
#include "engine/shared/windowchannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace hall {
namespace {

// The folder of the channels: the user's runtime folder, or else a folder of this user's
// own in the temporary folder. Only its owner may enter either, which is what keeps other
// users away from the sockets; an existing folder that others could enter is not used.
QString ChannelFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    const QString own =
        QDir(QDir::tempPath()).filePath(QStringLiteral("hall-") + QString::number(getuid()));
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(own).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid() || (info.st_mode & 077) != 0)
        return {};
    return own;
}

} // namespace

QString WindowChannelName(const QString &title)
{
    const QString folder = ChannelFolder();
    // No private folder: a name Qt cannot reach, so nothing is opened where others could.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(title);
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
    // No socket options: with them Qt renames its socket over an existing one, which would
    // take a running program's title away instead of reporting it.
    m_server = new QLocalServer(this);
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
    ++m_inFlight;
    connect(socket, &::QObject::destroyed, this, [this] {
        if (--m_inFlight == 0)
            emit AllThrough();
    });
    const QByteArray bytes = EncodeWindowMessage(message);
    auto written = std::make_shared<qint64>(0);
    auto send = [socket, bytes] {
        // Out to the system at once, so the message goes even when the sender ends next.
        socket->write(bytes);
        socket->flush();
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
