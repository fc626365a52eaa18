// The logo editor's rules.
#include "ticket/design/logoedit.h"

#include "ticket/design/zoomedpicture.h"

#include <cmath>

namespace hall {

namespace {

constexpr int kPenGrey = 127;
constexpr int kPenWhite = 255;

} // namespace

int ChangePosition(int twips)
{
    // std::floor rounds toward minus infinity rather than toward zero. So -1 twip gives dot -1, 59
    // twips give dot 0 and 60 twips give dot 1.
    return static_cast<int>(std::floor(static_cast<double>(twips) / kTwipsPerDot));
}

QString PixelPropText(int x, int y)
{
    return QStringLiteral("X=%1,Y=%2").arg(x).arg(y);
}

QRgb PenColour(Qt::MouseButtons buttons)
{
    // The test is an exact match, so holding left and right together is not LeftButton and paints
    // white.
    const int g = buttons == Qt::LeftButton ? kPenGrey : kPenWhite;
    return qRgb(g, g, g);
}

LogoLimits ProgramLogoLimits(const ProgramProfile &profile)
{
    // Only maxWidth comes from the profile; maxHeight keeps LogoLimits' own default.
    LogoLimits limits;
    limits.maxWidth = profile.logoMaxWidth;
    return limits;
}

Bitmap24 NewLogoBitmap(const LogoLimits &limits)
{
    Bitmap24 bitmap;
    bitmap.width = limits.maxWidth;
    bitmap.height = limits.maxHeight;
    bitmap.rowBytes = BitmapRowBytes(bitmap.width);
    // Filling every byte, padding included, with 0xFF makes each dot white in the blue, green and
    // red bytes alike.
    bitmap.pixels = QByteArray(qsizetype(bitmap.height) * bitmap.rowBytes, char(0xFF));
    return bitmap;
}

bool LogoFits(const Bitmap24 &bitmap, const LogoLimits &limits)
{
    return bitmap.width <= limits.maxWidth && bitmap.height <= limits.maxHeight;
}

} // namespace hall
