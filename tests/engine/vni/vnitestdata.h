// What the VNI tests share: the source table of the letters, with the program folder and
// the captured log of the test support.
#pragma once

#include "engine/vni/gen/vniletters.h"
#include "tests/support/capturedlog.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::test {

// data/vni/letters.tsv, read once; fails the test when it does not read.
const QList<vnigen::VniLetter> &SourceLetters();

} // namespace hall::test
