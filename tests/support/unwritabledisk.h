// A disk of the test's own that turns unwritable in place, as a disk remounted read-only
// after an error does: an ext4 image on a loop device, mounted in a temporary folder, whose
// files (and the folder), or some of them, are made immutable and writable again by
// chattr, run as a child process so that no descriptor of a live file opens or closes in
// the test's process. Files open and mapped before stay open and mapped, and every write
// through them is refused; a write into a shared mapping raises SIGBUS. Mounting needs
// root, mkfs.ext4 and chattr: where one is missing, Mounted() is false and the test skips
// with Why().
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace hall::test {

class UnwritableDisk
{
public:
    explicit UnwritableDisk(int64_t bytes = 64 * 1024 * 1024);
    // Writable again, then unmounted.
    ~UnwritableDisk();
    UnwritableDisk(const UnwritableDisk &) = delete;
    UnwritableDisk &operator=(const UnwritableDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    const QByteArray &Why() const { return m_why; }
    // The mounted folder.
    QString Path() const { return m_dir.path() + QStringLiteral("/disk"); }

    // Every file and folder on the disk immutable (Refuse) or writable again (Allow); false
    // when chattr failed.
    bool Refuse();
    bool Allow();
    // Only `paths` on the disk (and what folders among them hold) immutable.
    bool Refuse(const QStringList &paths);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QStringList m_refused; // what Refuse made immutable
    QByteArray m_why;
};

} // namespace hall::test
