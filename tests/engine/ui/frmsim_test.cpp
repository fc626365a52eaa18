// The two simulator windows on the seeded hall's engine: a Shift click on a service key
// issues an emergency ticket of the chosen dispenser, and the keypad's Next calls it to the
// announcer; their lists, keys and refusals.
#include "engine/ui/frmsimou.h"
#include "engine/ui/frmsimtd.h"

#include "engine/queue/runstate.h"
#include "engine/ui/servicekey.h"
#include "engine/voice/voicedispatch.h"
#include "engine/voice/voiceserver.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using hall::frmSIMOU;
using hall::frmSIMTD;
using hall::ServiceKey;
using hall::test::BoxAnswerer;
namespace seeded = hall::test::seeded;

namespace {

// Latin-1 suffices for the plain ASCII names and texts used here.
QString T(const char *text)
{
    return QString::fromLatin1(text);
}

// The fixture supplies the seeded engine and hall; each test gets a new ticket simulator and
// keypad simulator built on them.
class SimulatorWindows : public hall::test::HallWindowFixture
{
protected:
    // A missing child is reported as a failed expectation naming it, and null is still returned.
    template <typename Widget> Widget *Find(QWidget &window, const QString &name)
    {
        auto *widget = window.findChild<Widget *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Service keys are named imgCmd followed by the slot, so slot 3 is imgCmd3.
    ServiceKey *Key(int slot)
    {
        return Find<ServiceKey>(printer, QStringLiteral("imgCmd%1").arg(slot));
    }
    QStringList Items(QWidget &window, const char *list)
    {
        QStringList texts;
        auto *widget = Find<QListWidget>(window, T(list));
        for (int i = 0; i < widget->count(); ++i)
            texts << widget->item(i)->text();
        return texts;
    }
    void Choose(QWidget &window, const char *list, const char *text)
    {
        auto *widget = Find<QListWidget>(window, T(list));
        // value(0) gives null when no item has exactly that text, which clears the current item.
        widget->setCurrentItem(widget->findItems(T(text), Qt::MatchExactly).value(0));
    }
    void Press(QWidget &window, const char *button)
    {
        Find<QPushButton>(window, T(button))->click();
    }
    QString Text(QWidget &window, const char *label)
    {
        return Find<QLabel>(window, T(label))->text();
    }

    // Both windows are built from the fixture's engine, which exists by now since the base class
    // is constructed before these members.
    frmSIMTD printer{engine, uniVni};
    frmSIMOU keypad{engine, uniVni};
};

} // namespace

TEST_P(SimulatorWindows, AShiftClickIssuesAnEmergencyTicketAndNextCallsItToTheAnnouncer)
{
    // The announcer path: the dispatcher sends over the network to this voice server, and a test
    // client registered with it records what is announced.
    hall::VoiceServer server{hall::PeerAllowList{}, 0};
    ASSERT_TRUE(server.NetInit());
    hall::VoiceDispatcher dispatcher(*tables, hall::VoiceTransport::Network, server);
    engine.seams.announcer = &dispatcher;
    hall::test::VoiceClient announcer(server.ServerPort());
    ASSERT_TRUE(announcer.Register("local"));

    // GlobalTicketNo is the number the next ticket takes, so Label2 and the issued TicketNo both
    // read 21.
    run.GlobalTicketNo = 21;
    printer.show();
    keypad.show();
    EXPECT_EQ(Items(printer, "lstPrinter"),
              (QStringList{T("Dispenser"), T("Asking dispenser"), T("Hub dispenser")}));
    EXPECT_EQ(Text(printer, "txtSvr2"), T("Cards"));
    // Shift with the left button on service C's key puts the ticket in C's emergency ring, leaves
    // its normal ring empty and stores ticketFlag 1 in the ticket's row.
    QTest::mouseClick(Key(seeded::C), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Text(printer, "Label2"), T("21"));
    const hall::TicketItem issued = hall::RingPeek(Service(seeded::C).EmergencyQ);
    EXPECT_EQ(issued.TicketNo, 21);
    EXPECT_TRUE(issued.Emergency);
    EXPECT_TRUE(hall::RingIsEmpty(Service(seeded::C).NormalQ));
    EXPECT_EQ(
        Scalar(R"(SELECT "ticketFlag" FROM "rData" WHERE "ID" = ?)", {issued.TicketDBID}).toInt(),
        1);
    EXPECT_EQ(Object(seeded::Dispenser).CurTicket.TicketNo, 21);

    // Counter 2 serves B and C; its Next calls the ticket and it is announced as an
    // emergency ("P").
    Choose(keypad, "lstCounters", "Counter 2");
    Press(keypad, "cmdAct3");
    EXPECT_EQ(Text(keypad, "lblShow0"), T("21"));
    EXPECT_EQ(Text(keypad, "lblShow1"), T("0"));
    EXPECT_TRUE(announcer.Receives("b00150002P||"));
    // Calling the ticket removes it from C's emergency ring.
    EXPECT_TRUE(hall::RingIsEmpty(Service(seeded::C).EmergencyQ));
    hall::test::SaveScreenshot(&printer, T("frmSIMTD"));
    hall::test::SaveScreenshot(&keypad, T("frmSIMOU"));
}

TEST_P(SimulatorWindows, EmptySlotsDoNothingAndAClickNeedsADispenser)
{
    printer.show();
    EXPECT_EQ(Text(printer, "txtSvr0"), T("Savings"));
    // Keys are numbered from 1: slot 0 shows 1, and the first slot past the seeded services shows
    // kServices + 1 while not in use.
    EXPECT_TRUE(Key(0)->InUse());
    EXPECT_EQ(Key(0)->Number(), 1);
    EXPECT_FALSE(Key(seeded::kServices)->InUse());
    EXPECT_EQ(Key(seeded::kServices)->Number(), seeded::kServices + 1);
    EXPECT_TRUE(Text(printer, "txtSvr4").isEmpty());

    BoxAnswerer boxes;
    run.GlobalTicketNo = 5;
    // A click on an unused slot shows no box and issues nothing.
    QTest::mouseClick(Key(seeded::kServices), Qt::LeftButton); // no service in that slot
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    // With no dispenser chosen, a click shows one warning box and leaves both the ticket number
    // and Label2 untouched.
    Find<QListWidget>(printer, T("lstPrinter"))->setCurrentItem(nullptr);
    QTest::mouseClick(Key(seeded::A), Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, T("Select Printer!"));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(run.GlobalTicketNo, 5);
    EXPECT_EQ(Text(printer, "Label2"), T("0"));

    // Shift with another modifier is no emergency.
    Choose(printer, "lstPrinter", "Dispenser");
    // Shift together with Control puts ticket 5 in A's normal ring instead of its emergency ring.
    QTest::mouseClick(Key(seeded::A), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(hall::RingPeek(Service(seeded::A).NormalQ).TicketNo, 5);
}

TEST_P(SimulatorWindows, TheLaterBuildDrawsEachKeysNumberAndKeepsItThroughAClick)
{
    // Under the Orvinsql profile each key's picture is drawn from its service's q_Number, so key D
    // must equal NumberedKeyPicture(12) and differ from 13's.
    engine.profile = hall::MakeProgramProfile(hall::Program::Orvinsql);
    Service(seeded::D).q_Number = 12;
    // q_Button 0 leaves service B with no key picture and an empty caption.
    Service(seeded::B).q_Button = 0; // no dispenser key
    run.GlobalTicketNo = 7;
    printer.show();
    ServiceKey *key = Key(seeded::D);
    const QImage drawn = hall::NumberedKeyPicture(12).toImage();
    ASSERT_FALSE(key->Picture().isNull());
    EXPECT_EQ(key->Picture().toImage(), drawn);
    EXPECT_NE(drawn, hall::NumberedKeyPicture(13).toImage());
    EXPECT_TRUE(Key(seeded::B)->Picture().isNull());
    EXPECT_TRUE(Text(printer, "txtSvr1").isEmpty());
    EXPECT_TRUE(Key(seeded::kServices)->Picture().isNull()); // a slot without a service

    // The key's image is grabbed before the press, while pressed and after release: the press
    // draws no pressed look, and the click issues ticket 7 without replacing the picture.
    const QImage shown = key->grab().toImage();
    QTest::mousePress(key, Qt::LeftButton);
    EXPECT_EQ(key->grab().toImage(), shown);
    QTest::mouseRelease(key, Qt::LeftButton);
    EXPECT_EQ(Text(printer, "Label2"), T("7")); // a ticket was issued
    EXPECT_EQ(key->grab().toImage(), shown);
    EXPECT_EQ(key->Picture().toImage(), drawn);
    hall::test::SaveScreenshot(&printer, T("frmSIMTDLater"));
}

TEST_P(SimulatorWindows, TheKeypadFillsItsNumberFieldAndRefusesWhatItCannotSend)
{
    keypad.show();
    EXPECT_EQ(Items(keypad, "lstCounters"),
              (QStringList{T("Counter 1"), T("Counter 2"), T("Hub counter"), T("Soft counter")}));
    // Pressing 1, 10 and 2 gives "1#2", so cmdNum10 types '#'.
    for (const char *button : {"cmdNum1", "cmdNum10", "cmdNum2"})
        Press(keypad, button);
    auto *field = Find<QLineEdit>(keypad, T("txtNum"));
    EXPECT_EQ(field->text(), T("1#2"));
    Press(keypad, "cmdNum11"); // "E" empties it
    EXPECT_TRUE(field->text().isEmpty());

    BoxAnswerer boxes;
    // 40000 lies beyond the range named in the box, so cmdAct2 refuses it; clearing the counter
    // list then makes cmdAct3 refuse as well.
    field->setText(T("40000"));
    Press(keypad, "cmdAct2");
    Find<QListWidget>(keypad, T("lstCounters"))->setCurrentItem(nullptr);
    Press(keypad, "cmdAct3");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].text, T("Number must be from -32768 to 32767!"));
    EXPECT_EQ(boxes.Boxes()[1].text, T("Select a counter!"));
    // Neither refusal queues an announcement or shows a number.
    EXPECT_EQ(tables->AnnounceRing.Count, 0);
    EXPECT_TRUE(Text(keypad, "lblShow0").isEmpty());
}

// Only the SQLite engine runs these tests.
INSTANTIATE_TEST_SUITE_P(Engines, SimulatorWindows, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
