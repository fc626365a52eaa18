// The object map without its widgets: where pictures and lines stand for halls of several
// sizes, the texts a unit picture shows, and the lines of the information frame.
#include "mainapp/objectmap.h"

#include "engine/queue/halltables.h"
#include "mainapp/mainwindowrules.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using hall::DeviceType;
using hall::MapLineShown;
using hall::MapPictureRect;
using namespace Qt::StringLiterals;

namespace {

// Row lines are 0 to 5, connecting lines 6 to 10.
std::set<int> ShownLines(int count, const hall::MapRules &rules = hall::kMainMapRules)
{
    // Checks every line index below kMapLines and keeps those that MapLineShown reports for count
    // objects under the given rules, so a test can compare the whole visible set at once.
    std::set<int> shown;
    for (int line = 0; line < hall::kMapLines; ++line) {
        if (MapLineShown(line, count, rules))
            shown.insert(line);
    }
    return shown;
}

// Turns each byte into the code point of the same value, so the plain ASCII service names in these
// tests come out unchanged in the frame lines.
QString Unicode(const QByteArray &vni)
{
    return QString::fromLatin1(vni);
}

} // namespace

TEST(ObjectMap, LinesFollowTheRowsInUse)
{
    struct Case
    {
        int count;
        std::set<int> shown;
    };
    const Case cases[] = {
        {5, {0, 5, 6, 10}},
        {8, {0, 5, 6, 10}},
        {9, {0, 1, 5, 6, 10}},
        {16, {0, 1, 5, 6, 10}},
        {17, {0, 1, 2, 5, 6, 7, 10}},
        {24, {0, 1, 2, 5, 6, 7, 10}},
        {25, {0, 1, 2, 3, 5, 6, 7, 8, 10}},
        {32, {0, 1, 2, 3, 5, 6, 7, 8, 10}},
        {33, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {47, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // SCOPED_TRACE puts the count into any failure message, so a wrong case can be told apart from
    // the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ShownLines(c.count), c.shown);
    }
}

TEST(ObjectMap, PicturesSnakeDownTheRows)
{
    struct Case
    {
        int index;
        QPoint topLeft;
    };
    // From the layout table: rows 1-3 left to right, 4-6 right to left.
    const Case cases[] = {
        {0, {1665, 375}},    {4, {6360, 375}},    {7, {9885, 375}},    {8, {1665, 2490}},
        {16, {1665, 4635}},  {23, {10035, 4635}}, {24, {10050, 6750}}, {29, {4065, 6750}},
        {31, {1680, 6750}},  {32, {10125, 8955}}, {39, {1680, 8955}},  {40, {10125, 11145}},
        {46, {2880, 11145}},
    };
    // The rows start at y 375, 2490, 4635, 6750, 8955 and 11145. Pictures 0, 8 and 16 start their
    // rows at the left, while 24, 32 and 40 start theirs at the right.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // Every picture has the same size, so only its top-left corner is given in the table.
        EXPECT_EQ(MapPictureRect(c.index), QRect(c.topLeft, hall::kPictureSize));
    }
    // With 20 objects picture 16 is the leftmost of row 3; with 30, picture 24 the
    // rightmost of row 4.
    for (int i = 17; i < 20; ++i)
        EXPECT_GT(MapPictureRect(i).left(), MapPictureRect(16).left());
    // Row 4 runs right to left: each of pictures 25 to 29 stands left of 24, and 29 sits at x
    // 4065.
    for (int i = 25; i < 30; ++i)
        EXPECT_LT(MapPictureRect(i).left(), MapPictureRect(24).left());
    // Row 6 holds pictures 40 to 46 only, so index 47 is the first with no rectangle; a negative
    // index has none either.
    EXPECT_TRUE(MapPictureRect(47).isNull()) << "objects from 47 on have no picture";
    EXPECT_TRUE(MapPictureRect(-1).isNull());
}

TEST(ObjectMap, UnitPicturesAndIndicatorsByType)
{
    // For a bus counter the second argument decides the picture: 0 gives Counter and 6 gives
    // CounterHub.
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::BusCounter, 0), hall::UnitPicture::Counter);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::BusCounter, 6), hall::UnitPicture::CounterHub);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::NetCounter, 0), hall::UnitPicture::Counter);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::NetPrinter, 0), hall::UnitPicture::Printer);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::NetMainDisplay, 0), hall::UnitPicture::Display);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::NetHub, 0), hall::UnitPicture::Hub);
    EXPECT_EQ(hall::UnitPictureOf(DeviceType::NoHandling, 0), hall::UnitPicture::Fixed);

    // QRect built from two corner points includes both of them, so this box is 61 by 31; the
    // online box around it spans 91 by 46.
    EXPECT_EQ(hall::OfflineBox(DeviceType::BusCounter), QRect(QPoint(555, 885), QPoint(615, 915)));
    EXPECT_EQ(hall::OnlineBox(DeviceType::BusCounter), QRect(QPoint(540, 885), QPoint(630, 930)));
    EXPECT_EQ(hall::OfflineBox(DeviceType::BusDispenserAsking),
              QRect(QPoint(630, 1245), QPoint(660, 1275)));
    EXPECT_EQ(hall::OnlineBox(DeviceType::NetPrinterSilent),
              QRect(QPoint(615, 1245), QPoint(660, 1305)));
    // Hubs and main displays blink in the box they show offline.
    EXPECT_EQ(hall::OnlineBox(DeviceType::BusHub), hall::OfflineBox(DeviceType::BusHub));
    // This box is the same rectangle that the configuration rules give a hub further down.
    EXPECT_EQ(hall::OnlineBox(DeviceType::BusMainDisplay),
              QRect(QPoint(165, 645), QPoint(210, 705)));
    // A unit of the NoHandling type has no online box at all, so it has nothing to mark.
    EXPECT_TRUE(hall::OnlineBox(DeviceType::NoHandling).isNull());
}

TEST(ObjectMap, NumbersShowTheirLastFourDigits)
{
    // The number is zero-padded to four digits; 12345 keeps only its last four digits, giving
    // 2345.
    EXPECT_EQ(hall::ObjectViewText(7), "0007");
    EXPECT_EQ(hall::ObjectViewText(27), "0027");
    EXPECT_EQ(hall::ObjectViewText(12345), "2345");
    EXPECT_EQ(hall::ObjectViewText(0), "0000");
    // A negative number gives the text "msg" in place of digits.
    EXPECT_EQ(hall::ObjectViewText(-1), "msg");
    EXPECT_EQ(hall::ObjectViewTextPos(DeviceType::NetCounter), QPoint(300, 210));
    EXPECT_EQ(hall::ObjectViewTextPos(DeviceType::BusDispenser), QPoint(300, 135));
    // A hub gets a null point, meaning no number is drawn on its picture.
    EXPECT_TRUE(hall::ObjectViewTextPos(DeviceType::BusHub).isNull());
}

TEST(ObjectMap, MainDisplayShowsTheNewestCallOnTop)
{
    // Ticket 27 at counter 3, then 28 at 5, then 29 at 1 (oldest first, direction last).
    const auto lines = hall::MainDisplayLines("0027032"
                                              "0028052"
                                              "0029012");
    // Each item is seven characters: a four-digit ticket, a two-digit counter and one direction
    // digit. The last item, "0029012", is the newest and fills the top line.
    EXPECT_EQ(lines[0].ticket, "0029");
    EXPECT_EQ(lines[0].counter, "01");
    EXPECT_EQ(lines[1].ticket, "0028");
    EXPECT_EQ(lines[1].counter, "05");
    EXPECT_EQ(lines[2].ticket, "0027");
    EXPECT_EQ(lines[2].counter, "03");
    // Only the top and bottom heights are checked, 810 and 1305.
    EXPECT_EQ(lines[0].y, 810);
    EXPECT_EQ(lines[2].y, 1305);

    // One item fills all three lines; more than three show the newest three.
    for (const auto &line : hall::MainDisplayLines("0027032"))
        EXPECT_EQ(line.ticket + line.counter, "002703");
    // Only the last three items are kept, so "0001011" is dropped and the oldest kept call, 0027,
    // ends up on the bottom line.
    const auto four = hall::MainDisplayLines("0001011"
                                             "0027032"
                                             "0028052"
                                             "0029012");
    EXPECT_EQ(four[2].ticket, "0027");
}

class InfoFrame : public ::testing::Test
{
protected:
    // Service 11 gets three tickets in its NormalQ, which is where the counter's wait of 3 comes
    // from. The three objects are a counter on service 11 showing ticket 9, a dispenser and a hub.
    void SetUp() override
    {
        tables->ServiceCount = 2;
        tables->QServices[0].q_Id = 11;
        tables->QServices[0].q_Name = "Loans";
        tables->QServices[1].q_Id = 12;
        tables->QServices[1].q_Name = "Cards";
        for (int16_t n = 1; n <= 3; ++n) {
            hall::TicketItem t;
            t.TicketNo = n;
            hall::RingEnqueue(t, tables->QServices[0].NormalQ);
        }
        tables->QObjectCount = 3;
        Object(0) = Make(DeviceType::BusCounter, 4);
        Object(0).ServiceId = 11;
        Object(0).CurTicket.TicketNo = 9;
        Object(1) = Make(DeviceType::BusDispenser, 32);
        Object(2) = Make(DeviceType::BusHub, 5);
    }
    // Converts the int index to the size_t that QObjects is indexed by.
    hall::QObject &Object(int i) { return tables->QObjects[static_cast<size_t>(i)]; }
    static hall::QObject Make(DeviceType type, uint8_t address)
    {
        hall::QObject o;
        o.d_Type = type;
        o.d_Address = address;
        return o;
    }

    // gtest builds a new fixture for each test, so every test starts from freshly built tables.
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
};

TEST_F(InfoFrame, CounterDispenserAndOtherUnits)
{
    // The counter's ServiceId 11 finds the "Loans" name and the three queued tickets; "Current"
    // shows CurTicket's number, 9.
    const auto counter = hall::InfoFrameFor(*tables, 0, Unicode);
    EXPECT_EQ(counter.lines, QStringList({u"Address : 4"_s, u"Service   : Loans"_s,
                                          u"Wait        : 3"_s, u"Current   : 9"_s}));
    EXPECT_TRUE(counter.opensFrame);

    // When no loaded service has the counter's ServiceId, the name reads NA and the wait and
    // current values are left blank.
    Object(0).ServiceId = 99; // a service that is not loaded
    EXPECT_EQ(hall::InfoFrameFor(*tables, 0, Unicode).lines,
              QStringList(
                  {u"Address : 4"_s, u"Service   : NA"_s, u"Wait        : "_s, u"Current   : "_s}));

    // A dispenser lists one line per loaded service with that service's queue length, so Cards
    // shows 0.
    const auto dispenser = hall::InfoFrameFor(*tables, 1, Unicode);
    EXPECT_EQ(dispenser.lines, QStringList({u"Address: 32"_s, u"Loans: 3"_s, u"Cards: 0"_s}));
    EXPECT_TRUE(dispenser.opensFrame);

    const auto hub = hall::InfoFrameFor(*tables, 2, Unicode);
    EXPECT_EQ(hub.lines, QStringList({u"Address: 5"_s}));
    // A hub gets only its address line, and opensFrame stays false.
    EXPECT_FALSE(hub.opensFrame) << "the address is seen only in a frame already open";
    // QObjectCount is 3, so index 3 is past the loaded objects and gives no lines.
    EXPECT_TRUE(hall::InfoFrameFor(*tables, 3, Unicode).lines.isEmpty()) << "not loaded";
}

TEST_F(InfoFrame, ADispenserListsTheServicesTheFrameHolds)
{
    // Thirty services are more than the frame can list, so the lines stop at kInfoLines.
    tables->ServiceCount = 30;
    const auto dispenser = hall::InfoFrameFor(*tables, 1, Unicode);
    EXPECT_EQ(dispenser.lines.size(), hall::kInfoLines);
    EXPECT_TRUE(dispenser.opensFrame) << "the countdown is set however many services";
}

TEST(ObjectMap, TheConfigurationProgramsMapHasFiveRowsAndNineLines)
{
    const hall::MapRules &cfg = hall::kCfgMapRules;
    const struct
    {
        int count;
        std::set<int> shown;
    } cases[] = {
        {2, {0, 4, 6, 9}},
        {17, {0, 1, 2, 4, 6, 7, 9}},
        {36, {0, 1, 2, 3, 4, 6, 7, 8, 9}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownLines(c.count, cfg), c.shown) << c.count;
    // The map ends under its fifth row, with the full map's margin.
    EXPECT_EQ(hall::MapSize(cfg).height(), hall::kMapSize.height() - (11145 - 8955));
    // Called without rules, MapSize gives the main program's full map size.
    EXPECT_EQ(hall::MapSize(), hall::kMapSize);
}

TEST(ObjectMap, TheConfigurationProgramKnowsOnlyTheBusKinds)
{
    const hall::MapRules &cfg = hall::kCfgMapRules;
    const QRect displayBox{QPoint(165, 645), QPoint(210, 705)};
    // A hub takes the display's mark, offline and online, where the main program has its own.
    EXPECT_EQ(hall::OfflineBox(DeviceType::BusHub, cfg), displayBox);
    EXPECT_EQ(hall::OnlineBox(DeviceType::BusHub, cfg), displayBox);
    EXPECT_NE(hall::OfflineBox(DeviceType::BusHub), displayBox);
    // Network kinds are neither counters nor dispensers here.
    EXPECT_EQ(hall::OfflineBox(DeviceType::NetCounter, cfg), displayBox);
    EXPECT_TRUE(hall::ObjectViewTextPos(DeviceType::NetCounter, cfg).isNull());
    EXPECT_TRUE(hall::ObjectViewTextPos(DeviceType::BusDispenserAsking, cfg).isNull());
    // The bus counter and bus dispenser keep the same text positions as under the main rules.
    EXPECT_EQ(hall::ObjectViewTextPos(DeviceType::BusCounter, cfg), QPoint(300, 210));
    EXPECT_EQ(hall::ObjectViewTextPos(DeviceType::BusDispenser, cfg), QPoint(300, 135));
}

TEST_F(InfoFrame, TheConfigurationProgramsFrameHoldsSixteenServices)
{
    tables->ServiceCount = 30;
    // Seventeen lines: one address line and sixteen of the thirty services.
    EXPECT_EQ(hall::InfoFrameFor(*tables, 1, Unicode, hall::kCfgMapRules).lines.size(), 17);
    // Changed to BusDispenserAsking, the same dispenser shows only its address under these rules
    // and opens no frame.
    Object(1).d_Type = DeviceType::BusDispenserAsking;
    const auto asking = hall::InfoFrameFor(*tables, 1, Unicode, hall::kCfgMapRules);
    EXPECT_EQ(asking.lines, QStringList({u"Address: 32"_s}));
    EXPECT_FALSE(asking.opensFrame);
}

TEST(MainWindowRules, RawTrafficPaneIsEmptiedPast300Characters)
{
    // Text already longer than 300 characters is thrown away and replaced by the new text alone.
    // At exactly 300 the new text is appended, giving 301.
    const QString full(301, QLatin1Char('a'));
    EXPECT_EQ(hall::AddLog1Text(full, "Q"), QStringLiteral("Q"));
    const QString limit(300, QLatin1Char('a'));
    // Each control byte and each byte above the printable range becomes its decimal code in angle
    // brackets, for example 0x02 as <2> and 0xff as <255>. Printable bytes such as A are copied as
    // they are.
    EXPECT_EQ(hall::AddLog1Text(limit, "Q").size(), 301) << "300 is not past the limit";
    // Control bytes by their codes, readable in any font; no line breaks added.
    EXPECT_EQ(hall::AddLog1Text(QStringLiteral("x"), QByteArray("\x02"
                                                                "A\x03\x06\xff",
                                                                5)),
              QStringLiteral("x<2>A<3><6><255>"));
}

TEST(MainWindowRules, StoreStatusTextSaysHowManyRecordsWaitAndWhere)
{
    // With no records waiting the text is empty, whatever the other flags say.
    EXPECT_TRUE(hall::StoreStatusText(0, false).isEmpty());
    EXPECT_TRUE(hall::StoreStatusText(0, true).isEmpty());
    EXPECT_EQ(hall::StoreStatusText(12, false),
              QStringLiteral("Database not storing: 12 records waiting"));
    EXPECT_EQ(hall::StoreStatusText(3, true),
              QStringLiteral("Database not storing: 3 records waiting, journal not writable "
                             "(in memory only, no new tickets)"));
    // The third flag changes the wording from "journal not writable" to "journal's disk full". It
    // still needs the second flag to be true to show either one.
    EXPECT_EQ(hall::StoreStatusText(3, true, true),
              QStringLiteral("Database not storing: 3 records waiting, journal's disk full "
                             "(in memory only, no new tickets)"));
    // A reason text is added after a semicolon, following any journal part.
    EXPECT_EQ(hall::StoreStatusText(4, false, false, QStringLiteral("too many clients already")),
              QStringLiteral("Database not storing: 4 records waiting; too many clients already"));
    // A rule that refuses every new ticket is named, and where the work is kept still shows.
    const QString rule = hall::RefusingRuleReason(QStringLiteral("NoNewTickets"));
    // Even a refusing rule adds nothing while no records are waiting.
    EXPECT_TRUE(hall::StoreStatusText(0, false, false, rule).isEmpty());
    EXPECT_EQ(hall::StoreStatusText(18, false, false, rule),
              QStringLiteral("Database not storing: 18 records waiting; the database refuses "
                             "every new ticket: NoNewTickets"));
    EXPECT_EQ(hall::StoreStatusText(18, true, true, rule),
              QStringLiteral("Database not storing: 18 records waiting, journal's disk full "
                             "(in memory only, no new tickets); the database refuses every new "
                             "ticket: NoNewTickets"));
}

TEST(MainWindowRules, SetAsideTextSaysHowManyEventsWereRefusedAndWhere)
{
    const QString file = QStringLiteral("PendingWork.jnl.refused");
    // Zero or negative counts give no text.
    EXPECT_TRUE(hall::SetAsideText(0, file).isEmpty());
    EXPECT_TRUE(hall::SetAsideText(-2, file).isEmpty());
    // One event takes the singular "event"; any other count takes "events".
    EXPECT_EQ(hall::SetAsideText(1, file),
              QStringLiteral("1 ticket event refused by the database, set aside in "
                             "PendingWork.jnl.refused: see the log"));
    EXPECT_EQ(hall::SetAsideText(35, file),
              QStringLiteral("35 ticket events refused by the database, set aside in "
                             "PendingWork.jnl.refused: see the log"));
}

TEST(MainWindowRules, StoreLateTextSaysHowFarBehindTheDatabaseIs)
{
    // Zero records give no text, however old the oldest one is.
    EXPECT_TRUE(hall::StoreLateText(0, 9000).isEmpty());
    // The age is shown in whole seconds rounded down, so 6999 becomes 6 s.
    EXPECT_EQ(hall::StoreLateText(40, 6999),
              QStringLiteral("Database storing late: 40 records waiting, the oldest for 6 s"));
}

TEST(MainWindowRules, InfoFrameCountdown)
{
    // Each tick counts down by one and returns true once the count reaches 0 while the frame is
    // shown: from 2 the first tick returns false and the second returns true.
    int16_t countdown = 2;
    EXPECT_FALSE(hall::InfoCountdownTick(countdown, true));
    EXPECT_TRUE(hall::InfoCountdownTick(countdown, true)) << "hidden when it reaches 0";
    EXPECT_EQ(countdown, 0);
    EXPECT_TRUE(hall::InfoCountdownTick(countdown, true)) << "0 hides a shown frame";
    // At 0 with no frame shown there is nothing to hide, so the tick returns false.
    EXPECT_FALSE(hall::InfoCountdownTick(countdown, false));
    // A pinned frame never hides, and its value does not change across any number of ticks.
    countdown = hall::kInfoFramePinned;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(hall::InfoCountdownTick(countdown, true));
    EXPECT_EQ(countdown, hall::kInfoFramePinned);
}
