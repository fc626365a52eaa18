// The program's message box: its buttons and pictures, and the answer of each way it can be
// closed.
#include "engine/shared/ui/frmmsgbox.h"

#include "tests/support/dialoganswerer.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using hall::frmMsgBox;
using hall::test::DialogAnswerer;
using namespace Qt::StringLiterals;

namespace {

// Button looks a push button up by its object name among the box's children; findChild returns
// null when no child has that name.
QPushButton *Button(frmMsgBox &box, const QString &name)
{
    return box.findChild<QPushButton *>(name);
}

} // namespace

// Two boxes check each flag in both states: OK-only with the exclamation picture hides Cancel and
// the critical picture, while OK/Cancel with the critical picture shows Cancel and that picture
// and hides the exclamation one.
TEST(frmMsgBox, ShowsItsTextButtonsAndPicture)
{
    frmMsgBox plain(u"Xin ch\u00e0o"_s, hall::kMsgBoxOkOnly, hall::kMsgBoxExclamation);
    // No title is passed to the constructor and none is expected.
    EXPECT_TRUE(plain.windowTitle().isEmpty());
    EXPECT_EQ(plain.findChild<QLabel *>(u"Label"_s)->text(), u"Xin ch\u00e0o"_s);
    EXPECT_TRUE(Button(plain, u"cmdCancel"_s)->isHidden());
    EXPECT_FALSE(plain.findChild<QLabel *>(u"PicExclamation"_s)->isHidden());
    EXPECT_TRUE(plain.findChild<QLabel *>(u"picCritical"_s)->isHidden());

    frmMsgBox asking(u"Go on?"_s, hall::kMsgBoxOkCancel, hall::kMsgBoxCritical);
    EXPECT_FALSE(Button(asking, u"cmdCancel"_s)->isHidden());
    EXPECT_TRUE(asking.findChild<QLabel *>(u"PicExclamation"_s)->isHidden());
    EXPECT_FALSE(asking.findChild<QLabel *>(u"picCritical"_s)->isHidden());
}

TEST(frmMsgBox, OnlyOkAnswersTrue)
{
    // Each case pairs a name for the trace, the action run on the shown box, and the answer
    // ShowMessageBox must return.
    struct Case
    {
        const char *name;
        std::function<void(frmMsgBox &)> close;
        bool expected;
    };
    const Case cases[] = {
        {"OK", [](frmMsgBox &box) { Button(box, u"cmdOK"_s)->click(); }, true},
        {"Cancel", [](frmMsgBox &box) { Button(box, u"cmdCancel"_s)->click(); }, false},
        {"Esc", [](frmMsgBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"its frame", [](frmMsgBox &box) { box.close(); }, false},
    };
    // The first box, answered with OK, lives in its own scope so its answerer is gone before the
    // second box; a false from the second then cannot be the first box's true carried over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A box closed other than by OK says so even right after one answered with OK.
        {
            DialogAnswerer<frmMsgBox> ok([](frmMsgBox &box) { Button(box, u"cmdOK"_s)->click(); });
            ASSERT_TRUE(hall::ShowMessageBox(nullptr, u"first"_s, hall::kMsgBoxOkCancel, 0));
        }
        DialogAnswerer<frmMsgBox> answer(c.close);
        EXPECT_EQ(hall::ShowMessageBox(nullptr, u"second"_s, hall::kMsgBoxOkCancel, 0), c.expected);
        // A count of one shows the case's answerer met only the second box.
        EXPECT_EQ(answer.Shown(), 1);
    }
}
