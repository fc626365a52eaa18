// Reading the VNI <-> Unicode pairs from UniVni.zdb, a SQLite file in the program folder.
#pragma once

#include "engine/vni/univni.h"

#include <QString>

namespace hall {

// The column of the pair list a program reads: the main program's, or the later build's.
enum class UniVniPairColumn { VNIvowels, VNIvowelMap };

// Reads the first row of table UniVni (fields Uvowels and the pair column; SQLite matches
// names without regard to case) into `table`. A missing file, table, column or row is
// logged and leaves the table empty (VniToUnicode then shows the bytes as they are); the
// result is then false. The file is opened read-only on a connection of its own, removed
// before returning.
[[nodiscard]] bool LoadUniVni(const QString &programFolder, UniVniTable &table,
                              UniVniPairColumn pairs = UniVniPairColumn::VNIvowels);

} // namespace hall
