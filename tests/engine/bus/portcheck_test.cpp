// The start-up port check: progress text, the port held and released, an unopenable port.
#include "engine/bus/portcheck.h"

#include "engine/bus/busport.h"
#include "engine/shared/inifile.h"
#include "tests/support/busemulator.h"
#include "tests/support/testdir.h"

#include <QSerialPort>

#include <gtest/gtest.h>

using hall::IniFile;
using hall::test::BusEmulator;
using hall::test::TestDir;
using namespace std::chrono_literals;

namespace {

// Keeps every text shown, with its error flag, in call order, so the tests can compare the
// sequence.
class RecordingView : public hall::StartupCheckView
{
public:
    void ShowCheckText(const QString &text, bool error) override
    {
        texts.append(text);
        errors.append(error);
    }
    QStringList texts;
    QList<bool> errors;
};

} // namespace

TEST(StartupPortCheck, DotsGrowToThirteenCharactersThenStartAgain)
{
    // A dot is added until the text reaches thirteen characters, then all dots go. "Starting....."
    // has 13 and goes back to "Starting", while "COM Error..." has 12 and gets one more dot.
    EXPECT_EQ(hall::NextCheckText(QStringLiteral("Starting")), QStringLiteral("Starting."));
    EXPECT_EQ(hall::NextCheckText(QStringLiteral("Starting....")), QStringLiteral("Starting....."));
    EXPECT_EQ(hall::NextCheckText(QStringLiteral("Starting.....")), QStringLiteral("Starting"));
    EXPECT_EQ(hall::NextCheckText(QStringLiteral("COM Error...")), QStringLiteral("COM Error...."));
    // The start delay's text starts again as "Checking".
    EXPECT_EQ(hall::NextDelayText(QStringLiteral("Checking....")), QStringLiteral("Checking....."));
    // The delay text goes back to "Checking" once it is full, as the check text does.
    EXPECT_EQ(hall::NextDelayText(QStringLiteral("Checking.....")), QStringLiteral("Checking"));
}

TEST(StartupPortCheck, HoldsThePortThenReleasesIt)
{
    BusEmulator emulator;
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"),
                          "[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\nBaud=9600\r\n"));
    hall::CommSettings settings;
    RecordingView view;
    bool held = false;
    hall::RunStartupPortCheck(
        ini, settings, view,
        [&] {
            // While the check runs, nobody else gets the port.
            hall::BusPort other;
            // If a second open with the same settings fails during the check, the check is holding
            // the port. Once any call has seen that, held stays true.
            held = held || !other.OpenPort(settings);
            return true;
        },
        600ms, 100ms);
    // The check fills the settings from the ini, so Device afterwards is the emulator's path.
    EXPECT_EQ(settings.Device, emulator.DevicePath());
    EXPECT_TRUE(held);
    // A dot a step; how many steps fit into the hold depends on the load of the machine.
    const QStringList steps = {QStringLiteral("Starting"),     QStringLiteral("Starting."),
                               QStringLiteral("Starting.."),   QStringLiteral("Starting..."),
                               QStringLiteral("Starting...."), QStringLiteral("Starting.....")};
    ASSERT_GE(view.texts.size(), 2);
    // Only the first steps are compared, because how many the hold allows depends on timing.
    EXPECT_EQ(view.texts, steps.mid(0, view.texts.size()));
    hall::BusPort after;
    // Once the check has returned, the port can be opened again.
    EXPECT_TRUE(after.OpenPort(settings));
}

TEST(StartupPortCheck, PortOrSpeedThatCannotServeShowsComError)
{
    BusEmulator emulator;
    TestDir dir;
    // The three inis are a name PortDevicePath refuses, a missing Baud key, and a speed that is
    // not a number. Each must first show "COM Error." with the error flag set.
    const QByteArray inis[] = {
        "[Comm]\r\nDevice=LPT1\r\nBaud=9600\r\n",
        "[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\n",
        "[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\nBaud=fast\r\n",
    };
    for (const QByteArray &text : inis) {
        SCOPED_TRACE(text.constData());
        IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), text));
        hall::CommSettings settings;
        RecordingView view;
        hall::RunStartupPortCheck(
            ini, settings, view, [] { return true; }, 150ms, 100ms);
        ASSERT_FALSE(view.texts.isEmpty());
        EXPECT_EQ(view.texts.first(), QStringLiteral("COM Error."));
        EXPECT_TRUE(view.errors.first());
    }
}

TEST(StartupPortCheck, ClosedWindowRunsNoCheck)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    hall::CommSettings settings;
    RecordingView view;
    hall::RunStartupPortCheck(
        ini, settings, view, [] { return false; }, 150ms, 100ms);
    // A callback that returns false at once leaves the view without a single text.
    EXPECT_TRUE(view.texts.isEmpty());
    QSerialPort unused;
    // An empty name returns true but leaves the port closed, just as an empty name leaves a
    // BusPort as it was.
    EXPECT_TRUE(hall::OpenPortByName(unused, {})); // an empty name opens nothing
    EXPECT_FALSE(unused.isOpen());
}
