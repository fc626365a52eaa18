// A log written into a folder of its own for the life of the object, so a test can read
// what the code under test logged.
#pragma once

#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QByteArray>

namespace hall::test {

// Installs its writer as the process-wide log on construction and removes it again.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    // Every line written so far.
    QByteArray Text() const;
    // How many lines contain `text`.
    qsizetype Count(const QByteArray &text) const;

private:
    TestDir m_dir;
    FakeClock m_clock;
    LogWriter m_writer;
};

} // namespace hall::test
