// Where the build put the programs.
#include "tests/support/programfolder.h"

namespace hall::test {

QString ProgramFolder()
{
    return QStringLiteral(HALL_PROGRAM_FOLDER);
}

} // namespace hall::test
