// Shared data of the ticket tests.
#include "tests/ticket/forms/ticketdata.h"

#include "engine/db/univnidb.h"
#include "tests/support/programfolder.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace hall::test {

const VniTables &GeneratedVniTables()
{
    // The lambda runs once, on the first call, under C++ thread-safe static initialisation; if
    // loading fails, the failure is recorded and the tables stay as loaded.
    static const VniTables tables = [] {
        VniTables loaded;
        EXPECT_TRUE(LoadVniTables(ProgramFolder(), loaded));
        return loaded;
    }();
    return tables;
}

const UniVniTable &GeneratedUniVni()
{
    static const UniVniTable table = [] {
        UniVniTable loaded;
        EXPECT_TRUE(LoadUniVni(ProgramFolder(), loaded));
        return loaded;
    }();
    return table;
}

FormInput Chars(const QByteArray &text, const FormChar &format)
{
    FormInput input;
    // Each byte gets its own copy of `format`, with only the byte replaced.
    for (const char byte : text) {
        FormChar c = format;
        c.byte = byte;
        input.append(c);
    }
    return input;
}

QImage LogoPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    // The one black dot at the top-left corner is what the record tests look for.
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    return picture;
}

// The picture goes through its own file bytes in memory, so tests see exactly what reading the
// file would give.
Bitmap24 AsBitmap(const QImage &picture)
{
    QBuffer buffer;
    buffer.setData(Bitmap24FileBytes(picture));
    buffer.open(QIODevice::ReadOnly);
    Bitmap24 bitmap;
    EXPECT_EQ(ReadBitmap24(buffer, bitmap), BitmapStatus::Read);
    return bitmap;
}

QString WriteLogo(const TestDir &dir, const QString &name, const QImage &picture)
{
    // Logos go in the Data folder, the same folder the layout tests save their forms in.
    return dir.Write(QStringLiteral("Data/") + name, Bitmap24FileBytes(picture));
}

} // namespace hall::test
