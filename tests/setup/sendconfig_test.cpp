// "Select Printer" and the menu's send of the dispensers' tables, over the emulated bus on
// the seeded hall (three dispensers, one behind the hub).
#include "setup/ui/sendconfig.h"

#include "engine/qman/qmaninit.h"
#include "setup/dispenserchoice.h"
#include "setup/ui/frmselecttd.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

using hall::frmSelectTD;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

// Builds on the hall window fixture, which supplies the engine, tables, emulated units and the log
// of commands each unit received.
class SendConfig : public hall::test::HallWindowFixture
{
protected:
    void SetUp() override
    {
        HallWindowFixture::SetUp();
        // Anything added after the base set-up has to come after this check, so that a skipped or
        // failed base is left as it is.
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    // The menu's send; the boxes it showed.
    QList<BoxAnswerer::Box> Send()
    {
        // The answerer records every box shown while it exists. Its hook reads the override cursor
        // at the moment each box appears.
        BoxAnswerer boxes;
        boxes.onShown = [this](const BoxAnswerer::Box &) {
            // With no override cursor set, the arrow is recorded.
            cursorDuringBox = QApplication::overrideCursor() != nullptr
                                  ? QApplication::overrideCursor()->shape()
                                  : Qt::ArrowCursor;
        };
        hall::SendConfigFromMenu(nullptr, engine, uniVni, m_dir.Path(),
                                 hall::UnitPauses::NoPauses());
        // Although a box appears under the wait cursor, the send has to restore the cursor before
        // it returns.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The boxes are copied out before the answerer goes out of scope.
        return boxes.Boxes();
    }
    // Picks the entry whose text is `text` and presses `button`.
    static void Choose(frmSelectTD &dialog, const QString &text, const char *button)
    {
        auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cboPrinters"));
        // findText gives -1 for text that isn't listed, which leaves the combo with no current
        // entry.
        list->setCurrentIndex(list->findText(text));
        dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // A unit counts as sent to once it has received at least one 'K' command.
    bool Sent(int address) { return !Received(address, 'K').isEmpty(); }
    // A dispenser that answers everything but the closing "N", which decides the send.
    static void MissTheClosingN(hall::test::EmulatedUnit &unit)
    {
        // Every command except 'N' gets the same reply, so the only failure comes at the end of
        // the send.
        unit.SetResponder([](const hall::test::ReceivedCommand &c) {
            return c.letter == 'N' ? hall::test::Answer::Silent()
                                   : hall::test::Answer::Reply("1000/0000");
        });
    }

    // Stays the arrow when a send shows no box.
    Qt::CursorShape cursorDuringBox = Qt::ArrowCursor;
};

} // namespace

// The list begins with "All" and then has each dispenser with its address in parentheses. Closing
// without pressing a button chooses nothing.
TEST_P(SendConfig, TheChooserListsEveryDispenserAndItsFrameGivesNothing)
{
    frmSelectTD dialog(*tables, uniVni);
    dialog.show();
    hall::test::SaveScreenshot(&dialog, QStringLiteral("frmSelectTD"));
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cboPrinters"));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("All"), QStringLiteral("Dispenser (32)"),
                                  QStringLiteral("Asking dispenser (33)"),
                                  QStringLiteral("Hub dispenser (34)")}));
    EXPECT_EQ(list->currentIndex(), 0);
    dialog.close();
    EXPECT_EQ(dialog.SelectedPrinter(), hall::kNoPrinter);

    Choose(dialog, QStringLiteral("All"), "OKButton");
    EXPECT_EQ(dialog.SelectedPrinter(), hall::kAllPrinters);
    // Each showing resets the choice made in the previous one.
    dialog.show(); // a new showing starts from nothing chosen
    dialog.close();
    EXPECT_EQ(dialog.SelectedPrinter(), hall::kNoPrinter);
}

// With two dispensers the chooser is shown once. Only the chosen unit gets 'K' commands, and the
// single success box appears under the wait cursor.
TEST_P(SendConfig, WithSeveralDispensersTheMenuAsksAndSendsToTheOneChosen)
{
    AddUnit(32, UnitKind::TicketDispenser);
    AddUnit(33, UnitKind::AskingDispenser);
    DialogAnswerer<frmSelectTD> chooser(
        [](frmSelectTD &d) { Choose(d, QStringLiteral("Dispenser (32)"), "OKButton"); });
    const QList<BoxAnswerer::Box> boxes = Send();
    EXPECT_EQ(chooser.Shown(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Set config to Dispenser OK."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(cursorDuringBox, Qt::WaitCursor);
    EXPECT_TRUE(Sent(32));
    EXPECT_FALSE(Sent(33));
}

// Cancel leaves both the bus and the screen untouched: no box, no command.
TEST_P(SendConfig, CancelSendsNothingAndSaysNothing)
{
    AddUnit(32, UnitKind::TicketDispenser);
    DialogAnswerer<frmSelectTD> chooser(
        [](frmSelectTD &d) { Choose(d, QStringLiteral("All"), "CancelButton"); });
    EXPECT_TRUE(Send().isEmpty());
    EXPECT_EQ(chooser.Shown(), 1);
    EXPECT_FALSE(Sent(32));
}

// A unit that stays silent on 'N' makes the send fail. The warning names the dispenser and ends
// with "fail.".
TEST_P(SendConfig, AFailedSendIsReportedWithTheDispensersName)
{
    MissTheClosingN(AddUnit(33, UnitKind::AskingDispenser));
    DialogAnswerer<frmSelectTD> chooser(
        [](frmSelectTD &d) { Choose(d, QStringLiteral("Asking dispenser (33)"), "OKButton"); });
    QList<BoxAnswerer::Box> boxes = Send();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Set config to Asking dispenser fail."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
}

// After the type changes, the loader is run again and must leave exactly one dispenser.
TEST_P(SendConfig, OneDispenserAmongKiosksIsSentToWithoutAsking)
{
    // Network kiosks are not listed by the chooser, so they do not make the menu ask: the
    // loader counts the dispensers.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_Type" = 9 WHERE "d_Id" = 4)"));
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_Type" = 7 WHERE "d_Id" = 8)"));
    ASSERT_TRUE(hall::InitQman(engine));
    ASSERT_EQ(Object(seeded::AskingDispenser).d_Type, hall::DeviceType::NetPrinter);
    ASSERT_EQ(tables->DispenserCount, 1);
    AddUnit(32, UnitKind::TicketDispenser);
    // If the chooser did show, rejecting it would cancel the send, so the success below also shows
    // that it was never asked.
    DialogAnswerer<frmSelectTD> chooser([](frmSelectTD &d) { d.reject(); });
    const QList<BoxAnswerer::Box> boxes = Send();
    EXPECT_EQ(chooser.Shown(), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, hall::printertext::kAllOk);
    EXPECT_TRUE(Sent(32));

    // The same single unit now stays silent on 'N', and the send reports the all-failed text as a
    // warning.
    MissTheClosingN(*emulator.Unit(32));
    const QList<BoxAnswerer::Box> failed = Send();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].text, hall::printertext::kAllFailed);
    EXPECT_EQ(failed[0].icon, QMessageBox::Warning);
}

// These cases run only on SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, SendConfig, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
