// What the VNI tests share: the source table of the letters; the program folder holding
// the generated data files and the log capture come from the test support.
#pragma once

#include "gen/vnigen/vniletters.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::test {

// data/vni/letters.tsv, read once; fails the test when it does not read.
const QList<vnigen::VniLetter> &SourceLetters();

} // namespace hall::test
