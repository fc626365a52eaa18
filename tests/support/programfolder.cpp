// The program folder of the tests.
#include "tests/support/programfolder.h"

namespace hall::test {

QString ProgramFolder()
{
    return QStringLiteral(HALL_PROGRAM_FOLDER);
}

} // namespace hall::test
