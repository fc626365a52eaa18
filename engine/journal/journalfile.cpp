// The system calls of the journal's files.
#include "engine/journal/journalfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hall {

QByteArray SystemError(int error)
{
    return QByteArray(std::strerror(error));
}

int OpenRegular(const QString &path, int flags, QByteArray &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    // A name that does not exist yet passes this check, so O_CREAT can still make it; only an
    // existing folder, FIFO or device is refused before opening.
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return -1;
    }
    // O_NONBLOCK keeps a FIFO's open from waiting for its other end, and 0600 applies only when
    // O_CREAT creates the file.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = SystemError(errno);
        return -1;
    }
    // Something else may have taken the name between the two looks.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // This checks the opened descriptor itself, so a name swapped for something else after the
        // stat is still refused.
        error = kNotAFile;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const QByteArray &bytes, QByteArray &error, int *code)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write is resumed from `done`: with 10 bytes and a first write of 4, the next
        // call writes the last 6 from offset 4.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes fails with code 0 instead of looping forever.
        if (n <= 0) {
            if (code)
                *code = n < 0 ? errno : 0;
            error = n < 0 ? SystemError(errno) : QByteArray("nothing was written");
            return false;
        }
        done += n;
    }
    return true;
}

bool SyncFile(int fd, QByteArray &error)
{
    if (::fsync(fd) == 0)
        return true;
    error = "the file did not reach the disk: " + SystemError(errno);
    return false;
}

bool SyncFolder(const QString &path, QByteArray &error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "its folder cannot be opened: " + SystemError(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // The message is built before close, so close cannot change the errno it reports.
    if (!ok)
        error = "its folder did not reach the disk: " + SystemError(errno);
    ::close(fd);
    return ok;
}

} // namespace hall
