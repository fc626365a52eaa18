// A PostgreSQL server of a test's own, for a case that changes what every session of a
// server sees (its configuration reloaded), which the shared test server's other cases,
// running at the same time, must never meet. It lives in a folder of its own, listens on a
// local socket only, and ends with the object; a test process that dies takes it along (the
// kernel signals it when its parent ends). As root it runs as the user postgres, since the
// server refuses root.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace hall::test {

class OwnServer
{
public:
    OwnServer();
    // Stops the server at once (its sessions are ended).
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    // Makes the server's files and starts it; false, with the reason in Error(), when it
    // could not (no server programs, initdb or the start failed within 60 s).
    bool Start();
    QString Error() const { return m_error; }
    // Stops the server as a fast shutdown does (its sessions are ended), then, for Restart,
    // starts it again on the same files; false, with the reason in Error(), when it did not
    // come back within 60 s.
    void Stop();
    bool Restart();

    // Where to reach it: the socket folder, the port that names its socket, the user.
    QString Host() const;
    int Port() const { return kPort; }
    QString User() const { return m_user; }

private:
    static constexpr int kPort = 5432;

    // Runs `program` with `arguments` as the server's user, as a child this process ends
    // with itself.
    void Launch(QProcess &process, const QString &program, const QStringList &arguments);

    // Under /tmp, whatever TMPDIR says: the server's user must reach it, and a test
    // runner's own temporary folder may be closed to that user.
    QTemporaryDir m_dir{QStringLiteral("/tmp/hall-own-pg-XXXXXX")};
    QString m_bin;
    QString m_user;
    QProcess m_server;
    QByteArray m_serverOutput;
    QString m_error;
    QStringList m_serverArguments;

    bool Launched();
};

} // namespace hall::test
