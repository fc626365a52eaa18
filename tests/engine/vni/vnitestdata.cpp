// Shared data of the VNI tests.
#include "tests/engine/vni/vnitestdata.h"

#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

namespace hall::test {

const QList<vnigen::VniLetter> &SourceLetters()
{
    // Built once, on the first call: a failed read fails only the test making that call, and every
    // later call gets the same list, whatever the read left in it.
    static const QList<vnigen::VniLetter> letters = [] {
        QList<vnigen::VniLetter> read;
        QString error;
        const bool ok =
            vnigen::ReadVniLetters(hall::test::SourcePath("data/vni/letters.tsv"), read, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return read;
    }();
    return letters;
}

} // namespace hall::test
