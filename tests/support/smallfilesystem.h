// A small file system of the test's own (tmpfs of a given size, mounted in a temporary
// folder), to fill to the last block: what a full disk does to a file that lives on it.
// Mounting needs root (CAP_SYS_ADMIN); where it is refused, Mounted() is false and the test
// skips with Why().
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace hall::test {

class SmallFileSystem
{
public:
    explicit SmallFileSystem(int64_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool Mounted() const { return m_mounted; }
    const QByteArray &Why() const { return m_why; }
    QString Path() const { return m_dir.path(); }

    // Takes every free block left with a file of its own ("filler"): the next write of
    // anything that needs a new block fails with ENOSPC. False when it could not.
    bool Fill();
    // Gives the filler's blocks back.
    void Free();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QByteArray m_why;
};

} // namespace hall::test
