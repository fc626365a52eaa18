// The test's own PostgreSQL server: initdb, then the server as a child of the test.
#include "tests/engine/db/ownserver.h"

#include <QCollator>
#include <QDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

namespace hall::test {

namespace {

// The newest server installed, unless HALL_PG_BINDIR names the folder of its programs.
QString ServerPrograms()
{
    // Any non-empty value is returned as it stands; Start then checks that initdb is executable in
    // that folder and fails there if it is not.
    const QString given = qEnvironmentVariable("HALL_PG_BINDIR");
    if (!given.isEmpty())
        return given;
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation sorts version folders by number. With "9" and "16", plain string order
    // would put "16" first and pick 9; here 16 sorts last and is chosen.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    // With no version folder this is empty, which Start reports as no server programs.
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

} // namespace

OwnServer::OwnServer()
{
    // With both channels merged, everything the server writes reaches readyRead and is added to
    // m_serverOutput. Launched searches that text for the ready line and reports it when the start
    // fails.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_server, &QProcess::readyRead,
                     [this] { m_serverOutput += m_server.readAll(); });
}

OwnServer::~OwnServer()
{
    Stop();
}

void OwnServer::Stop()
{
    // Stop does nothing if the server was never started, failed to start or was already stopped,
    // so the destructor can call it in any of these states.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Fast shutdown: open sessions are ended, not waited for.
    ::kill(pid_t(m_server.processId()), SIGINT);
    // If the server is still running after 30 s, it is killed outright; the short wait that
    // follows lets the killed process be collected.
    if (!m_server.waitForFinished(30000))
        m_server.kill();
    m_server.waitForFinished(5000);
}

bool OwnServer::Restart()
{
    Stop();
    // The output from the previous run still holds its ready line; without clearing it, Launched
    // would report the new server ready at once.
    m_serverOutput.clear();
    return Launched();
}

QString OwnServer::Host() const
{
    // This socket folder is passed to the server with -k. A client connects through the socket in
    // it, which Port's number names.
    return m_dir.filePath(QStringLiteral("sock"));
}

void OwnServer::Launch(QProcess &process, const QString &program, const QStringList &arguments)
{
    const bool root = ::geteuid() == 0;
    // As root, the child takes the postgres user's ids. Otherwise it keeps this process's ids and
    // changes nothing.
    const passwd *owner = root ? ::getpwnam("postgres") : nullptr;
    const uid_t uid = owner != nullptr ? owner->pw_uid : ::geteuid();
    const gid_t gid = owner != nullptr ? owner->pw_gid : ::getegid();
    // The modifier runs in the child before exec. Groups are cleared and the group id set before
    // setuid, because after setuid the child no longer has the right to change them. Exit code 126
    // makes initdb's check fail, or leaves the server not running.
    process.setChildProcessModifier([root, uid, gid] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        // After the change of user, which clears it: the server ends with the test.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
    process.start(m_bin + QLatin1Char('/') + program, arguments);
}

bool OwnServer::Start()
{
    m_bin = ServerPrograms();
    if (m_bin.isEmpty() || !QFileInfo(m_bin + QStringLiteral("/initdb")).isExecutable()) {
        m_error = QStringLiteral("no PostgreSQL server programs found");
        return false;
    }
    // The socket folder must exist before the server starts, since it is created nowhere else.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("sock"))) {
        m_error = QStringLiteral("no folder for the server");
        return false;
    }
    const bool root = ::geteuid() == 0;
    const passwd *owner = root ? ::getpwnam("postgres") : ::getpwuid(::geteuid());
    if (owner == nullptr) {
        m_error = QStringLiteral("no user to run the server as");
        return false;
    }
    m_user = QString::fromLocal8Bit(owner->pw_name);
    if (root) {
        // As root, the temporary folder and its socket folder belong to root, so they are handed
        // to postgres. Otherwise initdb could not create the data folder and the server could not
        // create its socket.
        for (const QString &path : {m_dir.path(), Host()})
            if (::chown(QFile::encodeName(path).constData(), owner->pw_uid, owner->pw_gid) != 0) {
                m_error = QStringLiteral("the server's folder cannot be given to its user");
                return false;
            }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // Trust on local sockets lets the tests log in as m_user with no password; --no-sync skips
    // flushing the new files to disk.
    Launch(initdb, QStringLiteral("initdb"),
           {QStringLiteral("-D"), data, QStringLiteral("-U"), m_user,
            QStringLiteral("--auth-local=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
            QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
    // A timeout, a crash or a non-zero exit all count as failure. The merged output is kept as the
    // reason.
    if (!initdb.waitForFinished(60000) || initdb.exitStatus() != QProcess::NormalExit ||
        initdb.exitCode() != 0) {
        m_error = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll());
        return false;
    }
    // Stored so that Restart starts the server on the same data folder. An empty listen_addresses
    // leaves the local socket as its only way in.
    m_serverArguments = {QStringLiteral("-D"), data,
                         QStringLiteral("-p"), QString::number(kPort),
                         QStringLiteral("-k"), Host(),
                         QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                         QStringLiteral("-c"), QStringLiteral("fsync=off")};
    return Launched();
}

bool OwnServer::Launched()
{
    Launch(m_server, QStringLiteral("postgres"), m_serverArguments);
    const QByteArray ready = "database system is ready to accept connections";
    // qWaitFor processes events while it waits, which lets the readyRead handler collect output.
    // It stops early if the server exits; the second check then tells that case from a successful
    // start.
    if (!QTest::qWaitFor(
            [&] {
                return m_serverOutput.contains(ready) || m_server.state() == QProcess::NotRunning;
            },
            60000) ||
        !m_serverOutput.contains(ready)) {
        m_error =
            QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(m_serverOutput);
        return false;
    }
    return true;
}

} // namespace hall::test
