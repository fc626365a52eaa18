// The program folder the build fills with the generated data files.
#pragma once

#include <QString>

namespace hall::test {

// build/bin, holding the generated VNI files; a test that reads them depends on the
// target vni_data.
QString ProgramFolder();

} // namespace hall::test
