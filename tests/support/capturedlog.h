// The program folder the build fills (generated data files), and a log captured in a
// temporary folder for tests that check log lines.
#pragma once

#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QString>

namespace hall::test {

// The build's program folder (build/bin), holding the generated data files; a test that
// reads them depends on the target vni_data.
QString ProgramFolder();

// Installs a log writer into its own folder for the life of the object.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    // Every line written so far.
    QByteArray Text() const;

private:
    TestDir m_dir;
    FakeClock m_clock;
    LogWriter m_writer;
};

} // namespace hall::test
