// The counter messages window on both engines: a text edited in Unicode reaches the table
// as VNI bytes and the next "z" of an emulated keypad; numbers are read-only, a new message
// takes the next number, and no row is removed.
#include "setup/ui/frmmessage.h"

#include "engine/db/dbwork.h"
#include "engine/db/halllookups.h"
#include "engine/qman/devicepolls.h"
#include "engine/vni/vnilookup.h"
#include "engine/vni/vnitables.h"
#include "tests/setup/gridcells.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::UnitKind;

namespace {

class MessageWindow : public hall::test::HallWindowFixture
{
protected:
    void SetUp() override
    {
        HallWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(hall::LoadVniTables(hall::test::ProgramFolder(), vni));
        engine.vni = &vni;
        keypad = &AddUnit(1, UnitKind::CounterKeypad);
        options.DisplayType = 1; // counters show messages
        Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (2, 'Closed'))"));
        ReloadLookups();
    }

    // What the main window does once the messages window has closed: keys answer from the
    // lookups read with the tables, read again after an edit.
    void ReloadLookups() { ASSERT_TRUE(hall::LoadHallLookups(m_db, engine.lookups)); }

    // What counter 1's display shows for "z" with message `n`.
    QByteArray AskForMessage(int n)
    {
        keypad->QueueAnswer(Answer::Reply("0z" + QByteArray::number(n, 16).rightJustified(4, '0')));
        EXPECT_TRUE(hall::PollCounter(engine, hall::test::seeded::Counter1));
        const auto shown = Received(1, 'I');
        return shown.isEmpty() ? QByteArray() : shown.last().data;
    }

    hall::test::EmulatedUnit *keypad = nullptr;
    hall::VniTables vni;
};

} // namespace

TEST_P(MessageWindow, AnEditedTextIsStoredAsVniAndShownOnTheNextRequest)
{
    EXPECT_EQ(AskForMessage(2), "Closed");
    hall::frmMessage window(m_db, uniVni);
    window.show();
    auto *grid = window.findChild<QTableView *>(QStringLiteral("TDBGrid1"));
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(hall::test::CellText(grid, 0, "Number"), QStringLiteral("2"));
    EXPECT_EQ(hall::test::CellText(grid, 1, "Message"), QStringLiteral("Back soon"));
    const int number = hall::test::CaptionColumn(grid, QStringLiteral("Number"));
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, number)) & Qt::ItemIsEditable);

    // "Mời đợi" (please wait): ờ and ợ are ơ and a mark, ơ and đ one byte each.
    const QString text = QStringLiteral(u"M\u1EDDi \u0111\u1EE3i");
    hall::test::TypeIntoCell(grid, 0, "Message", text);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmMessage"));
    window.close(); // the pending edit is written on closing
    ReloadLookups();

    const QByteArray stored = hall::ValueBytes(
        Scalar(QStringLiteral(R"(SELECT "MsgText" FROM "Message" WHERE "ID" = 2)")));
    EXPECT_EQ(stored, QByteArray("M\xF4\xF8i \xF1\xF4\xEFi"));
    EXPECT_EQ(AskForMessage(2), hall::VniToDeviceText(vni.codes, stored));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 2);
    EXPECT_EQ(AskForMessage(4), "Back soon");
}

TEST_P(MessageWindow, ANewMessageTakesTheNextNumberAndIsShownByItsKey)
{
    // A new database holds no message: the first one added is number 1.
    Exec(QStringLiteral(R"(DELETE FROM "Message")"));
    hall::frmMessage window(m_db, uniVni);
    window.show();
    auto *grid = window.findChild<QTableView *>(QStringLiteral("TDBGrid1"));
    auto *add = window.findChild<QPushButton *>(QStringLiteral("cmdAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("&New Message"));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    add->click();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(hall::test::CellText(grid, 0, "Number"), QStringLiteral("1"));
    // The new row's text is being edited.
    EXPECT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
    hall::test::TypeIntoCell(grid, 0, "Message", QStringLiteral("Open"));

    // A second, with the first one's edit written on the way.
    add->click();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(hall::test::CellText(grid, 1, "Number"), QStringLiteral("2"));
    hall::test::TypeIntoCell(grid, 1, "Message", QStringLiteral("Closed"));
    hall::test::SaveScreenshot(&window, QStringLiteral("frmMessage_new"));
    window.close();
    ReloadLookups();

    EXPECT_EQ(AskForMessage(1), "Open");
    EXPECT_EQ(AskForMessage(2), "Closed");
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, MessageWindow,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
