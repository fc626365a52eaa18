// Drawing the letters large with antialiasing and sampling them down to 8 dots: a font
// drawn straight at 8 pixels loses its marks, and the integer box filter below gives the
// same dots on every run.
#include "engine/vni/gen/glyphrender.h"

#include "engine/vni/vnitables.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace hall::vnigen {

namespace {

constexpr int kRenderPixels = 96; // em size of the large drawing
constexpr int kCanvasWidth = 2 * kRenderPixels;
constexpr int kCanvasHeight = 3 * kRenderPixels; // two ems above the baseline, one below
constexpr int kBaseline = 2 * kRenderPixels;
constexpr int kOrigin = kRenderPixels / 2; // where each letter starts
constexpr int kInkLevel = 64;              // a pixel this dark or more counts for the ink box
constexpr int kDotsHigh = 8;
constexpr int kAdvanceColumns = 6;  // one advance of the monospaced font becomes 6 columns
constexpr int kDotCoveragePct = 30; // a dot is set when its cell is this much covered

struct Ink
{
    int top = kCanvasHeight, bottom = -1;
    bool Empty() const { return bottom < 0; }
};

QImage Draw(const QFont &font, const QString &letter)
{
    QImage image(kCanvasWidth, kCanvasHeight, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QPoint(kOrigin, kBaseline), letter);
    return image;
}

Ink FindInk(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] >= kInkLevel) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Sum of the pixel values in [x0, x1) x [y0, y1).
qint64 CellSum(const QImage &image, int x0, int x1, int y0, int y1)
{
    qint64 sum = 0;
    for (int y = y0; y < y1; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = x0; x < x1; ++x)
            sum += row[x];
    }
    return sum;
}

// One column of dots: the cells of [x0, x1) from the frame's top down, top dot in bit 7.
char SampleColumn(const QImage &image, int x0, int x1, int frameTop, int frameHeight)
{
    uchar dots = 0;
    for (int r = 0; r < kDotsHigh; ++r) {
        const int y0 = frameTop + r * frameHeight / kDotsHigh;
        const int y1 = std::max(y0 + 1, frameTop + (r + 1) * frameHeight / kDotsHigh);
        const qint64 area = qint64(x1 - x0) * (y1 - y0);
        if (CellSum(image, x0, x1, y0, y1) * 100 >= area * 255 * kDotCoveragePct)
            dots |= uchar(0x80 >> r);
    }
    return char(dots);
}

// Every letter on one grid of columns laid over the font's advance (marks that overhang
// get a column on either side), so all letters share one scale; empty columns at the
// edges are then dropped, and at most 8 kept around the middle.
QByteArray Sample(const QImage &image, int frameTop, int frameHeight, int advance)
{
    constexpr int kOverhang = 1;
    QByteArray columns;
    for (int c = -kOverhang; c < kAdvanceColumns + kOverhang; ++c) {
        const int x0 = kOrigin + c * advance / kAdvanceColumns;
        const int x1 = std::max(x0 + 1, kOrigin + (c + 1) * advance / kAdvanceColumns);
        columns.append(SampleColumn(image, x0, x1, frameTop, frameHeight));
    }
    while (!columns.isEmpty() && columns.front() == 0)
        columns.remove(0, 1);
    while (!columns.isEmpty() && columns.back() == 0)
        columns.chop(1);
    while (columns.size() > kVniGlyphColumns) {
        columns.chop(1);
        if (columns.size() > kVniGlyphColumns)
            columns.remove(0, 1);
    }
    return columns;
}

} // namespace

bool RenderVniGlyphs(const QString &fontFile, const QList<QString> &letters,
                     QList<QByteArray> &columns, QString &error)
{
    columns.clear();
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        error = QStringLiteral("cannot load the font ") + fontFile;
        return false;
    }
    QFont font(families.first());
    font.setPixelSize(kRenderPixels);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('M'));

    QList<QImage> images;
    QList<Ink> inks;
    for (const QString &letter : letters) {
        images.append(Draw(font, letter));
        inks.append(FindInk(images.last()));
        if (inks.last().Empty()) {
            error = QStringLiteral("the font draws nothing for ") + letter;
            return false;
        }
    }
    for (qsizetype half = 0; half < letters.size(); half += kVniUpperHalf) {
        const qsizetype end = std::min(half + kVniUpperHalf, letters.size());
        int top = kCanvasHeight, bottom = -1;
        for (qsizetype k = half; k < end; ++k) {
            top = std::min(top, inks.at(k).top);
            bottom = std::max(bottom, inks.at(k).bottom);
        }
        for (qsizetype k = half; k < end; ++k)
            columns.append(Sample(images.at(k), top, bottom - top + 1, advance));
    }
    QFontDatabase::removeApplicationFont(id);
    return true;
}

QByteArray GlyphPicture(const QByteArray &columns)
{
    QByteArray picture;
    for (int r = 0; r < kDotsHigh; ++r) {
        for (const char c : columns)
            picture.append((uchar(c) & (0x80 >> r)) ? '#' : '.');
        picture.append('\n');
    }
    return picture;
}

} // namespace hall::vnigen
