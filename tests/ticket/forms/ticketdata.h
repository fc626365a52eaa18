// What the ticket tests share: the generated VNI tables, layouts made of plain bytes, and
// logo pictures written into a test's data folder.
#pragma once

#include "engine/vni/univni.h"
#include "engine/vni/vnitables.h"
#include "tests/support/testdir.h"
#include "ticket/forms/bitmapfile.h"
#include "ticket/forms/formchar.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

namespace hall::test {

// The tables the build generated into the program folder, loaded once.
const VniTables &GeneratedVniTables();
const UniVniTable &GeneratedUniVni();

// Every byte of `text` in one format.
FormInput Chars(const QByteArray &text, const FormChar &format = {});

// A white picture with its top-left dot black.
QImage LogoPicture(int width, int height);

// The picture as read back from its file.
Bitmap24 AsBitmap(const QImage &picture);

// Writes the picture as Data/<name> in the test's data folder; returns its path.
QString WriteLogo(const TestDir &dir, const QString &name, const QImage &picture);

} // namespace hall::test
