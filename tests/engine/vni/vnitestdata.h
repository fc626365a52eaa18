// What the VNI tests share: the source table of the letters, the program folder of the
// test support, and the log of a test as one text.
#pragma once

#include "engine/vni/gen/vniletters.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::test {

// data/vni/letters.tsv, read once; fails the test when it does not read.
const QList<vnigen::VniLetter> &SourceLetters();

// The process log while it lives, as the text of its lines.
class CapturedLog
{
public:
    QByteArray Text() const { return m_capture.Lines().join('\n'); }

private:
    FakeClock m_clock;
    LogCapture m_capture{m_clock};
};

} // namespace hall::test
