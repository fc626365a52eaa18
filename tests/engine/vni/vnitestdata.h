// What the VNI tests share: the source table of the letters, the program folder the build
// filled with the generated data files, and a log captured in a temporary folder.
#pragma once

#include "engine/shared/logwriter.h"
#include "engine/vni/gen/vniletters.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::test {

// data/vni/letters.tsv, read once; fails the test when it does not read.
const QList<vnigen::VniLetter> &SourceLetters();

// The build's program folder (build/bin), holding the generated files.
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
