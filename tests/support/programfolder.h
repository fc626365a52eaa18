// The build's program folder (build/bin): the programs and the data files the build
// generates beside them. A test that reads those files depends on the target that makes
// them (add_dependencies(<test> vni_data)).
#pragma once

#include <QString>

namespace hall::test {

QString ProgramFolder();

} // namespace hall::test
