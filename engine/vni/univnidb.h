// Reading the VNI <-> Unicode pairs from UniVni.zdb, a SQLite file in the program folder.
#pragma once

#include "engine/vni/univni.h"

#include <QString>

namespace hall {

// Reads the first row of table UniVni (fields Uvowels and VNIvowels) into `table`. A
// missing file, table or row is logged and leaves the table empty (VniToUnicode then
// shows the bytes as they are); the result is then false. The file is opened read-only
// on a connection of its own, removed before returning.
bool LoadUniVni(const QString &programFolder, UniVniTable &table);

} // namespace hall
