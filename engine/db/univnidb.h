// UniVni.zdb, the SQLite file in the program folder that holds the VNI <-> Unicode pairs:
// reading them into the VNI layer's table (engine/vni/univni.h parses the fields), and
// writing the file afresh (the generator of the data files).
#pragma once

#include "engine/vni/univni.h"

#include <QByteArray>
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

// Writes the file at `path` afresh: table UniVni (Uvowels TEXT, VNIvowels BLOB,
// VNIvowelMap BLOB) with one row, both pair columns holding `pairs`. False with the
// driver's text in `error`.
bool WriteUniVniFile(const QString &path, const QString &uvowels, const QByteArray &pairs,
                     QString &error);

} // namespace hall
