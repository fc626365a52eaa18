// The logo editor's rules: pointer positions to dots, the dot label, the pen's colour, the
// new picture and the largest picture it takes.
#include "ticket/design/logoedit.h"

#include <gtest/gtest.h>

using hall::Bitmap24;
using hall::ChangePosition;
using hall::LogoFits;
using hall::LogoLimits;
using hall::MakeProgramProfile;
using hall::NewLogoBitmap;
using hall::PenColour;
using hall::PixelPropText;
using hall::Program;
using hall::ProgramLogoLimits;

// One dot is 60 twips and division rounds toward minus infinity: 130/60 = 2.17 gives 2, -1 gives
// -1, -61 gives -2. 34559 gives 575, the last dot of a 576-dot row.
TEST(LogoEdit, PointerTwipsBecomeDotsRoundedDown)
{
    const struct
    {
        int twips;
        int dot;
    } cases[] = {{0, 0},
                 {59, 0},
                 {60, 1},
                 {75, 1},
                 {130, 2},
                 {34559, 575},
                 // Left of or above the picture: a negative dot, which paints nothing.
                 {-1, -1},
                 {-59, -1},
                 {-60, -1},
                 {-61, -2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(ChangePosition(c.twips), c.dot);
    }
    // 75 twips is dot 1 and 130 twips is dot 2, so the label reads X=1,Y=2.
    EXPECT_EQ(PixelPropText(ChangePosition(75), ChangePosition(130)), QStringLiteral("X=1,Y=2"));
}

// The button set must be exactly the left button for grey 127. Any other button, or the left one
// together with another, gives white 255.
TEST(LogoEdit, OnlyTheLeftButtonAlonePaintsGrey)
{
    const struct
    {
        Qt::MouseButtons buttons;
        int grey;
    } cases[] = {{Qt::LeftButton, 127},
                 {Qt::RightButton, 255},
                 {Qt::MiddleButton, 255},
                 {Qt::LeftButton | Qt::RightButton, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.buttons));
        EXPECT_EQ(PenColour(c.buttons), qRgb(c.grey, c.grey, c.grey));
    }
}

// A 576-dot row of 3-byte dots takes 576 × 3 = 1728 bytes, so the picture is 1728 × 128 bytes, all
// 0xFF.
TEST(LogoEdit, ANewLogoIsTheLargestWhitePictureAndNoLargerOneFits)
{
    const Bitmap24 logo = NewLogoBitmap();
    EXPECT_EQ(logo.width, 576);
    EXPECT_EQ(logo.height, 128);
    EXPECT_EQ(logo.rowBytes, 1728);
    EXPECT_EQ(logo.pixels, QByteArray(1728 * 128, char(0xFF)));
    EXPECT_TRUE(LogoFits(logo));

    const struct
    {
        int width;
        int height;
        bool fits;
    } cases[] = {{577, 10, false}, {10, 129, false}, {576, 128, true}, {1, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
        Bitmap24 bitmap;
        bitmap.width = c.width;
        bitmap.height = c.height;
        EXPECT_EQ(LogoFits(bitmap), c.fits);
    }
}

// The Orvinsql profile widens the limit to 640 dots and keeps 128 rows; the Orvin profile stays at
// 576. LogoFits takes the limits it is given, so 641 fails only against the wider ones.
TEST(LogoEdit, TheLaterBuildsPicturesAre640DotsWide)
{
    const LogoLimits limits = ProgramLogoLimits(MakeProgramProfile(Program::Orvinsql));
    EXPECT_EQ(NewLogoBitmap(limits).width, 640);
    EXPECT_EQ(NewLogoBitmap(limits).height, 128);
    EXPECT_EQ(NewLogoBitmap(ProgramLogoLimits(MakeProgramProfile(Program::Orvin))).width, 576);
    Bitmap24 bitmap;
    bitmap.width = 640;
    bitmap.height = 128;
    EXPECT_TRUE(LogoFits(bitmap, limits));
    bitmap.width = 641;
    EXPECT_FALSE(LogoFits(bitmap, limits));
}
