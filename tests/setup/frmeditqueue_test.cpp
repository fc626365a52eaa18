// The queue tiles window on the seeded hall with the emulated bus: the tiles of a hall of
// seven services, a move between two tiles and its refusals, the new-ticket switch of a
// double click down to the next dispenser poll, and the tiles after a rebuild.
#include "setup/ui/frmeditqueue.h"

#include "engine/db/dbwork.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/qmaninit.h"
#include "setup/queuetiles.h"
#include "setup/ui/queuetile.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::QueueTile;
using hall::test::Answer;
using hall::test::BoxAnswerer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

// Each test runs the tiles window over the hall engine with an emulated dispenser at bus address
// 32, which replies to the engine's polls.
class TilesWindow : public hall::test::HallWindowFixture
{
protected:
    void SetUp() override
    {
        HallWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dispenser = &AddUnit(32, UnitKind::TicketDispenser);
        KeepOnly({seeded::Dispenser});
        // (The number is set here because the dispenser poll offers numbers derived from it.)
        run.GlobalTicketNo = 7; // offered numbers that need no escaping
    }
    void TearDown() override
    {
        // The window holds the engine, so it is destroyed before the engine fixture tears down.
        window.reset();
        EngineFixture::TearDown();
    }

    void Open()
    {
        // Tiles take their counts at opening, so tests fill the rings before calling Open.
        window = std::make_unique<hall::frmEditQueue>(engine, uniVni);
        window->show();
    }
    QueueTile *Tile(int i)
    {
        const std::vector<QueueTile *> tiles = window->Tiles();
        // An index out of range is reported first; at() then throws rather than reading past the
        // end.
        EXPECT_LT(i, static_cast<int>(tiles.size()));
        return tiles.at(static_cast<size_t>(i));
    }
    // Puts `count` tickets numbered from `first` into service `s`'s normal ring, as the
    // engine holds them (no rows).
    void Wait(int16_t s, int count, int16_t first = 1)
    {
        // Ticket numbers run consecutively from `first`, e.g. Wait(B, 3, 1000) gives 1000, 1001
        // and 1002.
        for (int i = 0; i < count; ++i) {
            hall::TicketItem t;
            t.TicketNo = static_cast<int16_t>(first + i);
            t.SvcIdx = s;
            ASSERT_TRUE(hall::RingEnqueue(t, Service(s).NormalQ));
        }
    }
    // The dispenser at address 32 reports ticket `number` printed for service `s`.
    void Print(int16_t s, int number)
    {
        // The reply is "1003", then the service index in hex, then the number as four hex digits.
        // Print(0, 9) queues "100300009". The poll of the seeded dispenser then consumes this
        // answer.
        dispenser->QueueAnswer(
            Answer::Reply("1003" + QByteArray::number(s, 16) +
                          QByteArray::number(number, 16).rightJustified(4, '0')));
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    }
    // Tile `from` dropped on tile `onto`, as a drag ends.
    void Drop(int from, int onto)
    {
        QMimeData mime;
        // The mime data carries the source tile's index as decimal text, which is how the target
        // finds the service to move.
        mime.setData(QueueTile::MimeType(), QByteArray::number(from));
        QueueTile *target = Tile(onto);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // The drop is sent only if the enter was accepted, since a refused enter would make the
        // drop meaningless.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    int Disabled(int32_t qId)
    {
        return Scalar(R"(SELECT "q_disablenewticket" FROM "Queue" WHERE "q_Id" = ?)", {qId})
            .toInt();
    }
    // The number the dispenser's last poll offered for service `s` (-1: none).
    int Offered(int16_t s)
    {
        const QByteArray data = Received(32, 'Q').last().data;
        // Each service has two bytes in the last 'Q' frame, low byte first. The value is read as
        // int16_t, so bytes FF FF give -1, meaning no number offered.
        return static_cast<int16_t>(uint8_t(data.at(2 * s)) | uint8_t(data.at(2 * s + 1)) << 8);
    }
    // What tile `i` draws in its disc below the count, and in its bottom-right corner.
    QColor DiscColour(int i) { return Tile(i)->grab().toImage().pixelColor(28, 50); }
    bool MarkDrawn(int i)
    {
        // The bottom-right pixel counts as a drawn mark only when it is strongly red.
        const QColor corner = Tile(i)->grab().toImage().pixelColor(52, 52);
        return corner.red() > 200 && corner.green() < 80 && corner.blue() < 80;
    }

    hall::test::EmulatedUnit *dispenser = nullptr;
    std::unique_ptr<hall::frmEditQueue> window;
};

// The disc is green while the service has waiting tickets and grey when it has none.
const QColor kGreen(0, 255, 0);
const QColor kGrey(192, 192, 192);

} // namespace

// Tiles sit six to a row: 1372.5 twips between tiles is about 91.5 pixels at 15 twips per pixel,
// and 915 twips is 61 pixels. The seventh tile wraps under the first. Each tile shows its own
// service, count and disc colour, and only the disabled service C carries the mark.
TEST_P(TilesWindow, SevenServicesGiveARowOfSixAndOneAndTheirCounts)
{
    tables->ServiceCount = 7;
    // Services from kServices up to 6 exist only in the tables, made up for this layout.
    for (int16_t s = seeded::kServices; s < 7; ++s) {
        Service(s).q_Number = static_cast<int16_t>(s + 1);
        Service(s).q_Name = "Service " + QByteArray::number(s + 1);
        Service(s).IssueEnabled = true;
    }
    const int waiting[] = {3, 0, 0, 12, 1, 0, 0};
    for (int16_t s = 0; s < 7; ++s)
        Wait(s, waiting[s]);
    Service(seeded::C).IssueEnabled = false;
    Open();
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmEditQueue"));

    ASSERT_EQ(window->Tiles().size(), 7u);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(Tile(i)->y(), Tile(0)->y()) << i;
        EXPECT_NEAR(Tile(i)->x() - Tile(i - 1)->x(), 1372.5 / 15, 1) << i;
    }
    EXPECT_EQ(Tile(6)->x(), Tile(0)->x());
    EXPECT_NEAR(Tile(6)->y() - Tile(0)->y(), 1372.5 / 15, 1);
    EXPECT_EQ(Tile(0)->width(), 61); // 915 twips

    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Tile(i)->Service(), i);
        EXPECT_EQ(Tile(i)->Look().waiting, waiting[i]);
        EXPECT_EQ(DiscColour(i), waiting[i] > 0 ? kGreen : kGrey);
        EXPECT_EQ(MarkDrawn(i), i == seeded::C);
    }
    EXPECT_EQ(Tile(0)->Look().name, QStringLiteral("Savings"));
    EXPECT_EQ(Tile(3)->Look().number, QStringLiteral("4"));
}

TEST_P(TilesWindow, ATileDroppedOnAnotherMergesTheQueuesByNumberAfterTheQuestion)
{
    // A gets tickets 5, 7 and 9 and B gets 6 and 8, so a merge by number gives B the run 5 to 9.
    for (int n : {5, 7, 9})
        Print(seeded::A, n);
    for (int n : {6, 8})
        Print(seeded::B, n);
    Open();
    ASSERT_EQ(Tile(seeded::A)->Look().waiting, 3);

    {
        // Answering No leaves both queues as they were.
        BoxAnswerer no({QMessageBox::No});
        Drop(seeded::A, seeded::B);
        ASSERT_EQ(no.Boxes().size(), 1);
        EXPECT_EQ(no.Boxes()[0].text,
                  QStringLiteral("Are you sure you want to move all ticket from 'Savings' to "
                                 "'Loans' ?"));
        EXPECT_EQ(no.Boxes()[0].icon, QMessageBox::Question);
    }
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 3);

    // Yes answers the question and Ok answers the "Done." box that follows.
    BoxAnswerer yes({QMessageBox::Yes, QMessageBox::Ok});
    Drop(seeded::A, seeded::B);
    EXPECT_EQ(yes.Texts().last(), QStringLiteral("Done."));
    EXPECT_EQ(yes.Boxes().last().icon, QMessageBox::Information);
    EXPECT_EQ(hall::RingTicketList(Service(seeded::B).NormalQ), "00050006000700080009");
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
    // The moved tickets keep their service and their rows.
    EXPECT_EQ(hall::RingPeek(Service(seeded::B).NormalQ).SvcIdx, seeded::A);
    EXPECT_NE(hall::RingPeek(Service(seeded::B).NormalQ).TicketDBID, 0);
    EXPECT_EQ(Tile(seeded::B)->Look().waiting, 5);
    EXPECT_EQ(Tile(seeded::A)->Look().waiting, 0);
    EXPECT_EQ(DiscColour(seeded::A), kGrey);

    // On itself, or on a service that is not there: nothing, not even a question.
    BoxAnswerer none;
    // Index 40 names no tile.
    Drop(seeded::B, seeded::B);
    Drop(40, seeded::B);
    EXPECT_TRUE(none.Boxes().isEmpty());
    EXPECT_EQ(Service(seeded::B).NormalQ.Count, 5);
}

// The two queues are 300 and 212, which total exactly 512, so the first drop still asks. B grows
// to 213 while the question is open. The total is checked again after Yes: 513 is refused with a
// warning, and ticket 2000 stays in B.
TEST_P(TilesWindow, AMergePastFiveHundredAndTwelveIsRefusedEvenWhenItGrewDuringTheQuestion)
{
    Wait(seeded::A, 300, 1);
    Wait(seeded::B, 212, 1000);
    Open();
    const QByteArray a = hall::RingTicketList(Service(seeded::A).NormalQ);
    const QByteArray b = hall::RingTicketList(Service(seeded::B).NormalQ);

    // The hall issues one more ticket to B while the question is open.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    // The hook runs as each box appears, and adds a ticket to B only while the question is
    // showing.
    boxes.onShown = [this](const BoxAnswerer::Box &box) {
        if (box.icon == QMessageBox::Question)
            Wait(seeded::B, 1, 2000);
    };
    Drop(seeded::A, seeded::B);
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.Boxes()[1].text,
              hall::MoveTooManyText(QStringLiteral("Savings"), QStringLiteral("Loans")));
    EXPECT_EQ(hall::RingTicketList(Service(seeded::A).NormalQ), a);
    EXPECT_EQ(hall::RingTicketList(Service(seeded::B).NormalQ), b + "2000");

    // Already too many: refused at once, without the question.
    BoxAnswerer refused;
    // The queues already total 513, so the refusal comes without any question.
    Drop(seeded::A, seeded::B);
    EXPECT_EQ(refused.Texts(), QStringList{hall::MoveTooManyText(QStringLiteral("Savings"),
                                                                 QStringLiteral("Loans"))});
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 300);
}

// A double click writes q_disablenewticket, clears IssueEnabled and draws the mark. The next
// dispenser poll offers -1 for A while B is still offered. A second double click undoes all of
// this.
TEST_P(TilesWindow, ADoubleClickStopsAndStartsTheServicesNumbersFromTheNextPoll)
{
    Open();
    QueueTile *a = Tile(seeded::A);
    ASSERT_FALSE(a->Look().refusing);
    // A poll before the click shows that A was being offered a number.
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    ASSERT_GE(Offered(seeded::A), 0);

    QTest::mouseDClick(a, Qt::LeftButton, Qt::NoModifier, a->rect().center());
    EXPECT_EQ(Disabled(1), 1);
    EXPECT_FALSE(Service(seeded::A).IssueEnabled);
    EXPECT_TRUE(a->Look().refusing);
    EXPECT_TRUE(MarkDrawn(seeded::A));
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_EQ(Offered(seeded::A), -1);
    EXPECT_GE(Offered(seeded::B), 0);

    QTest::mouseDClick(a, Qt::LeftButton, Qt::NoModifier, a->rect().center());
    EXPECT_EQ(Disabled(1), 0);
    EXPECT_FALSE(MarkDrawn(seeded::A));
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_GE(Offered(seeded::A), 0);
}

TEST_P(TilesWindow, ASwitchTheDatabaseRefusesIsPutBack)
{
    Open();
    // With the Queue table gone, the switch cannot be written. The window shows a critical box and
    // keeps B enabled, both in the engine and on its tile.
    Exec(QStringLiteral(R"(DROP TABLE "Queue")"));
    BoxAnswerer boxes;
    QueueTile *b = Tile(seeded::B);
    QTest::mouseDClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, hall::tilestext::kToggleFailed);
    EXPECT_TRUE(Service(seeded::B).IssueEnabled);
    EXPECT_FALSE(b->Look().refusing);
}

// Counts are a snapshot taken until Refresh. A rebuild of the tables changes the number of tiles
// without Refresh, and RefreshInfo lays the tiles out again for a smaller count, down to none.
TEST_P(TilesWindow, TheTilesFollowARebuildOfTheServices)
{
    Open();
    ASSERT_EQ(window->Tiles().size(), 4u);
    Wait(seeded::A, 2);
    EXPECT_EQ(Tile(seeded::A)->Look().waiting, 0) << "a snapshot until Refresh";
    window->findChild<QPushButton *>(QStringLiteral("cmdRefresh"))->click();
    EXPECT_EQ(Tile(seeded::A)->Look().waiting, 2);

    // A rebuild of the tables (the renew, a reload) with a fifth service.
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On", "q_Name",
                               "q_disablenewticket") VALUES (5, 5, 1, 'Cash', 1))"));
    // InitQman rebuilds the tables from the database, so the inserted row becomes a fifth service
    // and a fifth tile.
    ASSERT_TRUE(hall::InitQman(engine));
    ASSERT_EQ(tables->ServiceCount, 5);
    ASSERT_EQ(window->Tiles().size(), 5u);
    EXPECT_EQ(Tile(4)->Look().name, QStringLiteral("Cash"));
    EXPECT_TRUE(Tile(4)->isVisible());

    // Fewer services than tiles: Refresh lays them out again.
    tables->ServiceCount = 2;
    window->RefreshInfo();
    EXPECT_EQ(window->Tiles().size(), 2u);
    tables->ServiceCount = 0;
    window->RefreshInfo();
    EXPECT_TRUE(window->Tiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, TilesWindow,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
