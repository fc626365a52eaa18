// Bitmap files for the uploader's tests, written into a test's folder.
#pragma once

#include "tests/support/testdir.h"
#include "ticket/forms/bitmapfile.h"

#include <QImage>
#include <QRgb>
#include <QString>

namespace hall::test {

// A picture of one colour.
inline QImage FilledPicture(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Writes the picture as a 24-bit bitmap file `name` in the folder; returns its path.
inline QString WritePicture(const TestDir &dir, const QString &name, const QImage &picture)
{
    return dir.Write(name, Bitmap24FileBytes(picture));
}

} // namespace hall::test
