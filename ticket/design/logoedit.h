// What the logo editor decides, without its window: pointer positions in twips to dots,
// the dot label, the pen's colour, the new picture and the size a logo may have, and the
// editor's fixed texts.
#pragma once

#include "ticket/forms/bitmapfile.h"
#include "ticket/forms/logoimage.h"

#include "engine/shared/programprofile.h"

#include <QRgb>
#include <QString>

#include <cstdint>

namespace hall {

namespace logotext {
inline const QString kCaption = QStringLiteral("LoGo editor");
inline const QString kNewLogo = QStringLiteral("New Logo");
inline const QString kSaveQuestion =
    QStringLiteral("The file was changed, would you want to save?");
inline const QString kFilter = QStringLiteral("Windows Bitmap files (*.bmp)");
} // namespace logotext

// The printer logo's largest size in the program: the editor's pictures, the designer's
// compile.
LogoLimits ProgramLogoLimits(const ProgramProfile &profile);

// A pointer coordinate in twips as a dot coordinate: the whole 60-twip cells before it,
// rounded down, so a pointer left of or above the picture gives a negative dot.
int ChangePosition(int twips);

// "X=" x ",Y=" y.
QString PixelPropText(int x, int y);

// The pen's colour for the buttons held: grey 127 for the left button alone, white for
// any other.
QRgb PenColour(Qt::MouseButtons buttons);

// New's picture: the largest logo, every byte 255 (all white).
Bitmap24 NewLogoBitmap(const LogoLimits &limits = {});

// The picture is within the limits (the limits themselves are taken).
bool LogoFits(const Bitmap24 &bitmap, const LogoLimits &limits = {});

} // namespace hall
