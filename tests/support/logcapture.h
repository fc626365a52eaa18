// The process-wide log of a test: installed for the capture's lifetime, written to a
// temporary folder, read back line by line without the time stamps.
#pragma once

#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace hall::test {

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The messages logged so far, in order.
    QList<QByteArray> Lines() const;

private:
    TestDir m_dir;
    FakeClock m_clock;
    LogWriter m_writer{m_dir.Path(), m_clock};
};

} // namespace hall::test
