// The logo editor, offscreen: the pen on a new logo and the file it saves, the dot label,
// files it refuses, the question before a changed picture is left, and [Logo] Filename.
#include "ticket/ui/frmeditlogo.h"

#include "engine/shared/inifile.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"
#include "ticket/design/zoomedpicture.h"
#include "ticket/ui/zoomedview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::frmEditLogo;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using hall::test::TestDir;

namespace {

// Painted dots read back as this mid grey, and unpainted or erased dots as white; the saved file
// holds the same values.
constexpr QRgb kGrey = qRgb(127, 127, 127);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// Each test gets a fresh folder, a Corsys.ini in it and an editor bound to both; SetUp shows and
// activates the window so the simulated mouse events reach it, and a window that never becomes
// active fails the test before its body runs.
class EditLogo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The middle of dot (x, y) on the editing area, in its pixels.
    static QPoint Dot(int x, int y)
    {
        // Adding 1 and 2 pixels moves the point off the dot's top-left corner, so it falls inside
        // that dot rather than on a boundary between dots.
        return {x * hall::kPixelsPerDot + 1, y * hall::kPixelsPerDot + 2};
    }
    void Click(Qt::MouseButton button, QPoint at)
    {
        // Press and release go to the editing area itself, so the positions are in its
        // coordinates, not the window's.
        QTest::mousePress(window.EditingArea(), button, {}, at);
        QTest::mouseRelease(window.EditingArea(), button, {}, at);
    }
    QRgb DotColour(int x, int y) const
    {
        // Reads the editor's current picture through GetZoomedPixel; the dot coordinates used here
        // stay far inside the int16_t range they are cast to.
        return hall::GetZoomedPixel(window.Picture(), static_cast<int16_t>(x),
                                    static_cast<int16_t>(y));
    }
    QString Label(const char *name) const
    {
        // The found label is dereferenced without a check, so the name must exist on the form.
        return window.findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    QAction *Action(const char *name) const
    {
        return window.findChild<QAction *>(QString::fromLatin1(name));
    }
    // The file dialog answered with `path`, or cancelled for an empty one.
    static DialogAnswerer<QFileDialog> *Choose(const QString &path)
    {
        // Returned raw; each caller wraps it in a unique_ptr so the answerer stays alive across
        // the call that opens the dialog and can report how often it was shown.
        return new DialogAnswerer<QFileDialog>([path](QFileDialog &d) {
            if (path.isEmpty()) {
                d.reject();
                return;
            }
            d.selectFile(path);
            static_cast<QDialog &>(d).accept();
        });
    }
    QByteArray LogoKey() const
    {
        QByteArray value;
        // ReadIni fills value, which starts empty; the refused close later expects an empty result
        // here.
        corsys.ReadIni("Logo", "Filename", value);
        return value;
    }

    TestDir dir;
    hall::IniFile corsys{dir.File(QStringLiteral("Corsys.ini"))};
    // Members are built in declaration order, so dir and corsys exist before the editor that takes
    // them; putting the editor first would hand it an unbuilt file.
    frmEditLogo window{corsys, dir.Path()};
};

} // namespace

TEST_F(EditLogo, TheLeftButtonPaintsGreyAndTheSavedNewLogoHoldsWhatWasPainted)
{
    EXPECT_FALSE(Action("mnSave")->isEnabled()); // nothing to save yet
    // New gives a blank 576 by 128 picture, titled New Logo, that can be saved.
    window.New();
    EXPECT_EQ(Label("Label1"), QStringLiteral("New Logo"));
    EXPECT_EQ(window.Picture().size(), QSize(576, 128));
    EXPECT_EQ(window.EditingArea()->size(), QSize(577 * 4, 129 * 4)); // 34,620 x 7,740 twips
    EXPECT_TRUE(Action("mnSave")->isEnabled());

    Click(Qt::LeftButton, Dot(3, 2));
    Click(Qt::LeftButton, Dot(4, 2));
    // The right button turns the dot just painted back to white, while dot (3, 2) keeps its grey.
    Click(Qt::RightButton, Dot(4, 2));
    EXPECT_EQ(DotColour(3, 2), kGrey);
    EXPECT_EQ(DotColour(4, 2), kWhite);
    EXPECT_TRUE(window.LogoModified());
    // Left of the picture: a negative dot, nothing painted.
    const QImage before = window.Picture();
    Click(Qt::LeftButton, QPoint(-1, 9));
    EXPECT_EQ(window.Picture(), before);

    // The dot label follows the pointer while no button is held.
    QTest::mouseMove(window.EditingArea(), QPoint(5, 8));
    // With the 4 pixels per dot that the editing area's 577 * 4 width implies, pixel (5, 8) falls
    // in dot (1, 2).
    EXPECT_EQ(Label("lblPixprop"), QStringLiteral("X=1,Y=2"));
    // A direct ShowPixelVal call is expected to leave the label as the last mouse move set it.
    window.ShowPixelVal(75, 130);
    EXPECT_EQ(Label("lblPixprop"), QStringLiteral("X=1,Y=2"));
    hall::test::SaveScreenshot(&window, QStringLiteral("frmEditLogo"));

    const QString path = dir.File(QStringLiteral("Data/x.bmp"));
    // The answerer must exist before Save opens the dialog; it picks Data/x.bmp under the test
    // folder.
    std::unique_ptr<DialogAnswerer<QFileDialog>> save(Choose(path));
    window.Save();
    EXPECT_EQ(save->Shown(), 1);
    // 54 header bytes plus 128 rows of 576 * 3 = 1728 bytes, already a multiple of four, gives
    // 221238.
    EXPECT_EQ(QFileInfo(path).size(), 221238);
    hall::Bitmap24 saved;
    ASSERT_EQ(hall::ReadBitmap24(path, saved), hall::BitmapStatus::Read);
    EXPECT_EQ(saved.Dot(3, 2), kGrey);
    EXPECT_EQ(saved.Dot(4, 2), kWhite);
    EXPECT_EQ(saved.Dot(0, 0), kWhite);
    // After the save the logo is neither modified nor untitled, which is why the next Save skips
    // the dialog.
    EXPECT_FALSE(window.LogoModified());
    EXPECT_FALSE(window.LogoUntitled());
    EXPECT_EQ(Label("Label1"), QStringLiteral("New Logo")); // a save leaves it

    // Saved again without a dialog, to the same file.
    Click(Qt::LeftButton, Dot(0, 0));
    window.Save();
    EXPECT_EQ(save->Shown(), 1);
    ASSERT_EQ(hall::ReadBitmap24(path, saved), hall::BitmapStatus::Read);
    // Dot (0, 0), white in the first file, is grey now, so the second write replaced the file's
    // contents.
    EXPECT_EQ(saved.Dot(0, 0), kGrey);

    EXPECT_TRUE(window.CloseLogo());
    EXPECT_FALSE(window.isVisible());
    // Closing writes the Label1 text, not the file path, under [Logo] Filename.
    EXPECT_EQ(LogoKey(), "New Logo");
}

TEST_F(EditLogo, FilesItCannotTakeKeepThePictureAndSaySo)
{
    // A 20 by 10 logo opened through the dialog becomes the baseline every refused file is
    // compared against.
    const QString good =
        hall::test::WriteLogo(dir, QStringLiteral("good.bmp"), hall::test::LogoPicture(20, 10));
    {
        // Scoped so the file dialog answerer is gone before the message-box answerers below are
        // created.
        std::unique_ptr<DialogAnswerer<QFileDialog>> open(Choose(good));
        window.Open();
    }
    ASSERT_EQ(window.LogoPath(), good);
    ASSERT_EQ(Label("Label1"), good);
    ASSERT_EQ(DotColour(0, 0), kGrey); // LogoPicture's black dot
    const QImage picture = window.Picture();

    QByteArray colourTable = hall::Bitmap24FileBytes(hall::test::LogoPicture(4, 4));
    // Byte 10 is the low byte of the little-endian pixel data offset; 0x36 + 16 = 70 moves the
    // data past byte 54, which the reader refuses as a colour table.
    colourTable[10] = char(0x36 + 16); // pixel data after a colour table
    const QString tooLarge = QStringLiteral("Logo must size smaller than 576 pixels width and 128 "
                                            "pixels height.");
    const struct
    {
        const char *name;
        QString path;
        QString message;
    } cases[] = {
        {"wide",
         hall::test::WriteLogo(dir, QStringLiteral("wide.bmp"), hall::test::LogoPicture(577, 10)),
         tooLarge},
        {"high",
         hall::test::WriteLogo(dir, QStringLiteral("high.bmp"), hall::test::LogoPicture(10, 129)),
         tooLarge},
        {"missing", dir.File(QStringLiteral("Data/none.bmp")), QStringLiteral("File not found")},
        {"not a bitmap", dir.Write(QStringLiteral("Data/text.bmp"), "hello, not a picture"),
         QStringLiteral("Not a bitmap file")},
        {"colour table", dir.Write(QStringLiteral("Data/palette.bmp"), colourTable),
         QStringLiteral("Invalid Bitmap Format (not a 24-bit RGB)")},
    };
    // Each refused file raises exactly one warning box with the reader's text and leaves both the
    // picture and the remembered path from good.bmp as they were.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BoxAnswerer boxes;
        EXPECT_FALSE(window.LoadLogoFile(c.path));
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(window.Picture(), picture);
        EXPECT_EQ(window.LogoPath(), good);
    }

    // A picture of exactly 576 by 128 is accepted without a box, so the sizes named in the message
    // are themselves allowed.
    const QString largest = hall::test::WriteLogo(dir, QStringLiteral("largest.bmp"),
                                                  hall::test::LogoPicture(576, 128));
    BoxAnswerer none;
    EXPECT_TRUE(window.LoadLogoFile(largest));
    EXPECT_TRUE(none.Boxes().isEmpty());
    EXPECT_EQ(window.Picture().size(), QSize(576, 128));
}

TEST_F(EditLogo, AChangedPictureIsLeftOnlyAfterTheQuestion)
{
    window.New();
    Click(Qt::LeftButton, Dot(1, 1));
    {
        // Cancel: nothing happens.
        BoxAnswerer boxes{QMessageBox::Cancel};
        window.New();
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("The file was changed, would you want to save?"));
        // The question carries no icon, unlike the warnings for refused files.
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(DotColour(1, 1), kGrey);
    }
    {
        // No: a new white picture, and the mark stays, so Close asks again.
        BoxAnswerer boxes{QMessageBox::No};
        window.New();
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(DotColour(1, 1), kWhite);
        EXPECT_TRUE(window.LogoModified());
    }
    Click(Qt::LeftButton, Dot(2, 2));
    {
        // Yes, then Cancel in the save dialog: the window and its picture stay.
        BoxAnswerer boxes{QMessageBox::Yes};
        // An empty path makes the answerer reject the save dialog.
        std::unique_ptr<DialogAnswerer<QFileDialog>> cancel(Choose(QString()));
        EXPECT_FALSE(window.CloseLogo());
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(cancel->Shown(), 1);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(DotColour(2, 2), kGrey);
        // A refused close leaves [Logo] Filename unwritten.
        EXPECT_TRUE(LogoKey().isEmpty());
    }
    {
        // The close box asks as Close does; No closes.
        BoxAnswerer boxes{QMessageBox::No};
        EXPECT_TRUE(window.close());
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_FALSE(window.isVisible());
        // The key is written on this path too, with the Label1 text.
        EXPECT_EQ(LogoKey(), "New Logo");
    }
}

TEST_F(EditLogo, AFileThatCannotBeWrittenIsReportedAndChangesNothing)
{
    const QString path =
        hall::test::WriteLogo(dir, QStringLiteral("logo.bmp"), hall::test::LogoPicture(8, 8));
    // Loading a file gives the logo a path, so the later Save writes there without a dialog.
    ASSERT_TRUE(window.LoadLogoFile(path));
    window.resizeView();
    Click(Qt::LeftButton, Dot(5, 5));
    // A folder now stands where the file was.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    BoxAnswerer boxes;
    // No file dialog answerer is set up, since Save is expected to go straight to the remembered
    // path.
    window.Save();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("The logo could not be saved to %1.").arg(path));
    // A failed write keeps the modified mark and the path, so the change can still be saved later.
    EXPECT_TRUE(window.LogoModified());
    EXPECT_EQ(window.LogoPath(), path);
}

TEST(EditLogoLater, TheLaterBuildsEditorTakes640By128AndRefusesMore)
{
    TestDir dir;
    hall::IniFile corsys{dir.File(QStringLiteral("Corsys.ini"))};
    // The third argument sets the largest picture the editor takes; New uses it as the blank
    // picture's size and the refusal message quotes it.
    frmEditLogo window{corsys, dir.Path(), {640, 128}};
    window.New();
    EXPECT_EQ(window.Picture().size(), QSize(640, 128));

    const QString widest =
        hall::test::WriteLogo(dir, QStringLiteral("widest.bmp"), hall::test::LogoPicture(640, 128));
    {
        BoxAnswerer none;
        EXPECT_TRUE(window.LoadLogoFile(widest));
        EXPECT_TRUE(none.Boxes().isEmpty());
        EXPECT_EQ(window.Picture().size(), QSize(640, 128));
        hall::test::SaveScreenshot(&window, QStringLiteral("frmEditLogo640"));
    }
    // One dot over the limit in either direction is refused, with 640 in the message, and the
    // loaded 640 by 128 picture stays.
    for (const QSize size : {QSize(641, 100), QSize(100, 129)}) {
        SCOPED_TRACE(size.width());
        const QString path =
            hall::test::WriteLogo(dir, QStringLiteral("big%1.bmp").arg(size.width()),
                                  hall::test::LogoPicture(size.width(), size.height()));
        BoxAnswerer boxes;
        EXPECT_FALSE(window.LoadLogoFile(path));
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("Logo must size smaller than 640 pixels width and 128 pixels "
                                 "height."));
        EXPECT_EQ(window.Picture().size(), QSize(640, 128));
    }
}
