// Where a test finds the files of the checkout and of the build. The two folders are
// compiled into one generated source (testpaths.cpp.in), so that no define of another
// compile line holds a folder of the checkout and the compiler cache serves every checkout
// alike; everything else names its files relative to these roots.
#pragma once

#include <QString>

namespace hall::test {

// `relative` below the checkout's root, for example "tests/engine/qman/golden".
QString SourcePath(const char *relative);

// `relative` below the build folder, for example "tools/vnigen".
QString BuildPath(const char *relative);

} // namespace hall::test
