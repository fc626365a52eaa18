// An ext4 image on a loop device whose files are made immutable on demand.
#include "tests/support/unwritabledisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

#include <utility>

namespace hall::test {

namespace {

// Runs `program` with `arguments` to its end; empty when it succeeded, else what it said.
QByteArray Run(const QString &program, const QStringList &arguments)
{
    // Merged channels put stderr into the same stream as stdout, so the readAll below returns
    // whatever the tool printed, including its error text, for the failure message.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot start within 30 s gives a message naming it. The constructor then
    // stores that message in m_why and reports the disk as not mounted.
    if (!process.waitForStarted(30000))
        return program.toUtf8() + " cannot be started";
    // A program still running after 120 s is killed and given 10 more seconds to end. The caller
    // gets "<program> did not end" instead of a hang.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
        return program.toUtf8() + " did not end";
    }
    // Only a normal exit with code 0 counts as success. A crash or a nonzero code falls through
    // and yields "<program> failed", with ": <trimmed output>" added only when the output is not
    // empty.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QByteArray said = process.readAll().trimmed();
    return program.toUtf8() + " failed" + (said.isEmpty() ? QByteArray() : ": " + said);
}

} // namespace

UnwritableDisk::UnwritableDisk(int64_t bytes)
{
    // Root is checked before anything is created. Without it, no image, mkfs or mount is tried and
    // m_mounted stays false.
    if (::geteuid() != 0) {
        m_why = "an unwritable disk needs root (a loop mount and chattr)";
        return;
    }
    // The "disk" subfolder is the mount point that Path() names. The image file lives beside it in
    // the temporary folder, so the image is not on the disk it backs.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("disk"))) {
        m_why = "no temporary folder";
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("disk.img"));
    QFile file(image);
    // The image file is grown to `bytes` (64 MiB by default) before mkfs runs on it.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        m_why = "the disk's image cannot be made";
        return;
    }
    file.close();
    // mkfs's -F makes it build the file system on a regular file without asking. mount runs only
    // when mkfs succeeded, so m_why keeps the first failure's message.
    m_why = Run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image});
    if (m_why.isEmpty())
        m_why = Run(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("loop"), image, Path()});
    // m_mounted is true only when mkfs and mount both returned empty; any other outcome wraps the
    // cause in the message below.
    m_mounted = m_why.isEmpty();
    if (!m_mounted)
        m_why = "an ext4 image cannot be mounted here (" + m_why + ")";
}

UnwritableDisk::~UnwritableDisk()
{
    // Nothing was mounted, so there are no flags to clear and nothing to unmount.
    if (!m_mounted)
        return;
    // Immutable flags are cleared before unmounting. umount -l detaches the mount even while the
    // test still holds files on it open or mapped.
    Allow();
    Run(QStringLiteral("umount"), {QStringLiteral("-l"), Path()});
}

bool UnwritableDisk::Refuse()
{
    return Refuse({Path()});
}

bool UnwritableDisk::Refuse(const QStringList &paths)
{
    // Paths are recorded before chattr runs, so Allow also tries them when this call failed part
    // way. A path refused twice appears twice.
    m_refused += paths;
    return Run(QStringLiteral("chattr"),
               QStringList{QStringLiteral("-R"), QStringLiteral("+i")} + paths)
        .isEmpty();
}

bool UnwritableDisk::Allow()
{
    if (m_refused.isEmpty())
        return true;
    // std::exchange empties m_refused before chattr runs. A second Allow, such as the destructor's
    // after an explicit one, returns true without running anything.
    const QStringList refused = std::exchange(m_refused, {});
    return Run(QStringLiteral("chattr"),
               QStringList{QStringLiteral("-R"), QStringLiteral("-i")} + refused)
        .isEmpty();
}

} // namespace hall::test
