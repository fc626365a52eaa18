// A tmpfs of a given size in a temporary folder, filled and freed on demand.
#include "tests/support/smallfilesystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace hall::test {

namespace {

// The filler's path inside `folder`, so that Fill (which creates and grows it) and Free (which
// unlinks it) act on the same file.
QByteArray Filler(const QString &folder)
{
    return QFile::encodeName(folder + QStringLiteral("/filler"));
}

} // namespace

SmallFileSystem::SmallFileSystem(int64_t bytes)
{
    // The tmpfs is capped at `bytes`, and mode=0700 leaves its root folder to the owner alone.
    const QByteArray options = "size=" + QByteArray::number(qint64(bytes)) + ",mode=0700";
    if (!m_dir.isValid()) {
        m_why = "no temporary folder";
        return;
    }
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                        options.constData()) == 0;
    // errno is read in the same statement as the failed mount, before another call can change it.
    if (!m_mounted)
        m_why = "a tmpfs cannot be mounted here (" + QByteArray(std::strerror(errno)) +
                "); it needs root";
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts lazily, so a file still open on the tmpfs does not make the unmount
    // fail.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::Fill()
{
    const int fd =
        ::open(Filler(Path()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray block(4096, 'f');
    bool full = false;
    // Appends 4096-byte blocks until a write fails; a write cut by a signal (EINTR) is tried
    // again.
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only ENOSPC counts as full; another error or a write of zero bytes makes Fill return
            // false.
            full = n < 0 && errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

void SmallFileSystem::Free()
{
    ::unlink(Filler(Path()).constData());
}

} // namespace hall::test
