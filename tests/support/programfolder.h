// The build's program folder (build/bin): the programs and the data files the build
// generates beside them. A test that reads those files depends on the target that makes
// them (add_dependencies(<test> vni_data)).
#pragma once

#include <QString>

namespace hall::test {

QString ProgramFolder();

// Copies the build's VNI tables (the files a main program reads from its program folder
// at start) into `folder`, which must exist. False when one cannot be copied.
bool CopyVniTables(const QString &folder);

} // namespace hall::test
