// The options window driven offscreen: the boxes as opened, the series warning, OK's
// save into memory and Corsys.ini and its refusals, the autostart entry in a temporary
// XDG_CONFIG_HOME, the later build's "Shutdown LCD when exit Orvin", and a running engine that
// counts failures with the new MaxTxFail.
#include "setup/ui/frmoptions.h"

#include "engine/qman/devicepolls.h"
#include "engine/queue/reachability.h"
#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "setup/autostart.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/setup/corsysfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BoxAnswerer;
namespace seeded = hall::test::seeded;

namespace {

// The exact text every click on chkTicketSeries must raise; boxes are compared verbatim, so any
// change to the window's wording has to be made here too.
const QString kWarning = QStringLiteral(
    "Warning, change this option may cause system to re-print printed ticket if queue is running!");

// Looks a child up by object name. A missing child records a non-fatal failure naming it and
// returns null, and the callers dereference the result unchecked, so that failure message is what
// points at the widget.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A click on the box's indicator: a wide box takes no click beside its text.
void ClickBox(QCheckBox *box)
{
    // x = 4 keeps the click on the indicator at the box's left edge, whatever width the layout
    // gave the box; the height is halved to hit its vertical middle.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// Clears the box first so the typed text replaces the old value instead of joining it. keyClicks
// sends real key events, so limits such as maxLength act as they would on a user's typing.
void Type(QWidget *window, const char *box, const QString &text)
{
    auto *edit = Child<QLineEdit>(window, box);
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

// The options window on its own: options in memory, Corsys.ini and the autostart folder
// in the test's folder (XDG_CONFIG_HOME points there while the test runs).
class OptionsWindow : public hall::test::CorsysFixture
{
protected:
    // The old XDG_CONFIG_HOME is kept for TearDown. The autostart store is built only after the
    // variable points into the test folder, because DefaultAutostartFolder is read at that moment.
    void SetUp() override
    {
        CorsysFixture::SetUp();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.File(QStringLiteral("config"))));
        m_autostart = std::make_unique<hall::AutostartStore>(hall::DefaultAutostartFolder());
    }
    void TearDown() override
    {
        // The window goes first, before the environment and the fixture it was built on are
        // undone.
        m_window.reset();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        CorsysFixture::TearDown();
    }

    // Opens a fresh window, as the menu does each time; the boxes it showed on opening.
    QList<BoxAnswerer::Box> Open(hall::OptionKeySet keys = hall::OptionKeySet::MainProgram,
                                 const QString &program = QStringLiteral("/opt/hall queue/Orvin"))
    {
        // The answerer exists before the window is made, so boxes raised while constructing or
        // showing it are caught; an empty list means the window opened silently.
        BoxAnswerer boxes;
        m_window =
            std::make_unique<hall::frmOptions>(m_options, m_corsys, *m_autostart, program, keys);
        m_window->show();
        m_window->activateWindow();
        // An active window is needed for the focus check after a refused OK and for the mouse
        // clicks on the boxes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return boxes.Boxes();
    }

    // Clicks OK; the boxes shown.
    QList<BoxAnswerer::Box> Ok(const std::function<void(const BoxAnswerer::Box &)> &onShown = {})
    {
        // onShown runs as each box appears, so a test can look at the options and the file at that
        // moment, before OK has finished.
        BoxAnswerer boxes;
        boxes.onShown = onShown;
        Child<QPushButton>(m_window.get(), "cmdOK")->click();
        return boxes.Boxes();
    }

    QWidget *W() { return m_window.get(); }
    QByteArray Corsys() const { return m_dir.Read(QStringLiteral("Corsys.ini")); }
    QString EntryPath() const
    {
        return m_dir.File(QStringLiteral("config/autostart/Orvin.desktop"));
    }

    QByteArray m_oldConfig;
    hall::SystemOptions m_options;
    std::unique_ptr<hall::AutostartStore> m_autostart; // made once XDG_CONFIG_HOME is set
    std::unique_ptr<hall::frmOptions> m_window;
};

} // namespace

TEST_F(OptionsWindow, OpensWithTheOptionsInMemoryAndWritesNothing)
{
    // "073000" in memory opens as "07:30:00" in txtRenewAt.
    m_options.ResetAt = "073000";
    m_options.MultiTicketSeries = true; // filling the box warns of nothing
    // The display combos hold only two entries, so 4 matches none and cboMainDispType opens with
    // index -1.
    m_options.MainDisplayType = 4;      // set by hand: no entry
    m_options.SVRPriority = true;
    EXPECT_TRUE(Open().isEmpty());
    hall::test::SaveScreenshot(W(), QStringLiteral("frmOptions"));

    EXPECT_EQ(W()->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(Child<QLineEdit>(W(), "txtRenewAt")->text(), QStringLiteral("07:30:00"));
    EXPECT_TRUE(Child<QCheckBox>(W(), "chkTicketSeries")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(W(), "chkOpt2")->isChecked());  // PassNoNext
    EXPECT_FALSE(Child<QCheckBox>(W(), "chkOpt4")->isChecked()); // FinishNoNext
    auto *priority = Child<QCheckBox>(W(), "chkOpt5");
    EXPECT_TRUE(priority->isChecked());
    // The priority box reflects SVRPriority but cannot be changed here.
    EXPECT_FALSE(priority->isEnabled());
    EXPECT_EQ(priority->text(), QStringLiteral("InterService Priority"));
    EXPECT_FALSE(Child<QCheckBox>(W(), "chkShowIcon")->isChecked());

    const struct
    {
        const char *box;
        const char *text;
        int maxLength;
    } numbers[] = {{"txtValue0", "15", 2},
                   {"txtValue1", "3", 2},
                   {"txtValue2", "3", 2},
                   {"txtValue3", "120", 3},
                   {"txtValue4", "3", 2}};
    // SCOPED_TRACE names the box when one of its two checks fails.
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.box);
        EXPECT_EQ(Child<QLineEdit>(W(), n.box)->text(), QLatin1String(n.text));
        EXPECT_EQ(Child<QLineEdit>(W(), n.box)->maxLength(), n.maxLength);
    }
    auto *display = Child<QComboBox>(W(), "CboDispType");
    auto *mainDisplay = Child<QComboBox>(W(), "cboMainDispType");
    for (QComboBox *combo : {display, mainDisplay}) {
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Led 7 Segment"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("Led Matrix"));
    }
    EXPECT_EQ(display->currentIndex(), 0);
    EXPECT_EQ(mainDisplay->currentIndex(), -1);

    // Opening must not create Corsys.ini or the autostart's config folder.
    EXPECT_FALSE(QFileInfo::exists(m_corsys.Path()));
    EXPECT_FALSE(QFileInfo::exists(m_dir.File(QStringLiteral("config"))));
}

TEST_F(OptionsWindow, EveryClickOnTheSeriesBoxWarnsAndTheTickStays)
{
    Open();
    auto *series = Child<QCheckBox>(W(), "chkTicketSeries");
    // Made after Open, so only the boxes raised by the two clicks are counted.
    BoxAnswerer boxes;
    ClickBox(series);
    // The warning does not undo the click: the tick follows each click.
    EXPECT_TRUE(series->isChecked());
    ClickBox(series);
    EXPECT_FALSE(series->isChecked());
    ASSERT_EQ(boxes.Boxes().size(), 2);
    for (const BoxAnswerer::Box &box : boxes.Boxes()) {
        EXPECT_EQ(box.text, kWarning);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Orvin"));
    }
}

TEST_F(OptionsWindow, OkChangesTheOptionsAtOnceAndTheLinesOnlyInTheFile)
{
    // Starts from a file holding MaxTxFail=3, so the save must update that line rather than add a
    // second one.
    m_dir.Write(QStringLiteral("Corsys.ini"), "[options]\r\nMaxTxFail=3\r\n");
    Open();
    // "6:5" is saved as "060500" in memory, written to the file as typed, and shown as "06:05:00"
    // on reopening.
    Type(W(), "txtRenewAt", QStringLiteral("6:5"));
    Type(W(), "txtValue2", QStringLiteral("7"));
    Type(W(), "txtValue3", QStringLiteral("45"));
    Type(W(), "txtValue4", QStringLiteral("5"));
    ClickBox(Child<QCheckBox>(W(), "chkOpt0"));
    Child<QComboBox>(W(), "cboMainDispType")->setCurrentIndex(1);
    EXPECT_TRUE(Ok().isEmpty());
    EXPECT_FALSE(W()->isVisible());

    EXPECT_EQ(m_options.ResetAt, "060500");
    EXPECT_EQ(m_options.MaxTxFail, 7);
    EXPECT_EQ(m_options.MaxSilentTime, 45);
    EXPECT_TRUE(m_options.ActiveClients);
    EXPECT_EQ(m_options.MainDisplayType, 1);
    // InfoNumLine in memory keeps 3 although the file now holds 5; that line takes effect only
    // from the file.
    EXPECT_EQ(m_options.InfoNumLine, 3);
    const QByteArray file = Corsys();
    EXPECT_TRUE(file.startsWith("[options]\r\nMaxTxFail=7\r\n")) << file.constData();
    // Counting "axTxFail" also catches a second key that differs from MaxTxFail only in the case
    // of its first letter.
    EXPECT_EQ(file.count("axTxFail"), 1);
    EXPECT_TRUE(file.contains("\r\nMaxSilentTime=45\r\n"));
    EXPECT_TRUE(file.contains("\r\nResetAt=6:5\r\n"));
    EXPECT_TRUE(file.contains("[System]\r\nInfoNumLine=5\r\n"));

    // Reopened in the same run: the lines as the program started with them.
    Open();
    // The reopened window reads memory, not the file: 3 here against 5 written.
    EXPECT_EQ(Child<QLineEdit>(W(), "txtValue4")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QLineEdit>(W(), "txtRenewAt")->text(), QStringLiteral("06:05:00"));
    EXPECT_EQ(Child<QLineEdit>(W(), "txtValue2")->text(), QStringLiteral("7"));
}

TEST_F(OptionsWindow, OkRefusesWhatItCannotSaveAndCancelSavesNothing)
{
    const struct
    {
        const char *box;
        const char *text;
        const char *message;
    } refused[] = {
        {"txtRenewAt", "7h30",
         "The time after \"At:\" is not a time of day. Please enter it as "
         "hh:mm:ss."},
        {"txtValue3", "1e9", "Restart idle COM Time must be a number from -32768 to 32767."},
    };
    // Each round opens a fresh window. txtValue2 is set to 9 in each, so an unchanged MaxTxFail of
    // 3 shows that nothing was saved.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.box);
        Open();
        Type(W(), "txtValue2", QStringLiteral("9"));
        // "1e9" falls outside the 16-bit range the message names.
        Type(W(), r.box, QLatin1String(r.text));
        const QList<BoxAnswerer::Box> boxes = Ok();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QLatin1String(r.message));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(W()->isVisible());
        // Focus can only be checked while the window is active, hence the alternative.
        EXPECT_TRUE(Child<QLineEdit>(W(), r.box)->hasFocus() || !W()->isActiveWindow());
        EXPECT_EQ(m_options.MaxTxFail, 3);
        EXPECT_FALSE(QFileInfo::exists(m_corsys.Path()));
    }

    // The last refused window is still open; Cancel drops even this valid edit.
    Type(W(), "txtValue3", QStringLiteral("60"));
    Child<QPushButton>(W(), "cmdCancel")->click();
    EXPECT_FALSE(W()->isVisible());
    EXPECT_EQ(m_options.MaxTxFail, 3);
    EXPECT_FALSE(QFileInfo::exists(m_corsys.Path()));
}

TEST_F(OptionsWindow, AutoStartupWritesReplacesAndRemovesTheEntry)
{
    // Unticked with no entry: nothing is touched.
    Open();
    // Unticked with no entry present, OK must not even create the config folder.
    Ok();
    EXPECT_FALSE(QFileInfo::exists(m_dir.File(QStringLiteral("config"))));

    Open();
    ClickBox(Child<QCheckBox>(W(), "chkShowIcon"));
    Ok();
    const QByteArray entry = m_dir.Read(QStringLiteral("config/autostart/Orvin.desktop"));
    // The program path holds a space, so the Exec line quotes it before the two arguments.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/hall queue/Orvin\" /minimize /delay=60\n"))
        << entry.constData();

    Open();
    EXPECT_TRUE(Child<QCheckBox>(W(), "chkShowIcon")->isChecked());
    ClickBox(Child<QCheckBox>(W(), "chkShowIcon"));
    Ok();
    // Unticking the box deletes the entry file.
    EXPECT_FALSE(QFileInfo::exists(EntryPath()));

    // An entry written by hand with another command opens ticked; OK puts the program's own.
    m_dir.Write(QStringLiteral("config/autostart/Orvin.desktop"),
                "[Desktop Entry]\nType=Application\nExec=/usr/local/bin/other --now\n");
    Open();
    EXPECT_TRUE(Child<QCheckBox>(W(), "chkShowIcon")->isChecked());
    Ok();
    // Read gives back the Exec command, now the program's own in place of the hand-written one.
    EXPECT_EQ(m_autostart->Read(), QStringLiteral("\"/opt/hall queue/Orvin\" /minimize /delay=60"));
}

TEST_F(OptionsWindow, TheLaterBuildShowsShutdownLCDAndWritesItAfterInfoNumLine)
{
    m_options.ShutdownLCD = true;
    // The later key set passes its own program path, which the autostart entry must use.
    Open(hall::OptionKeySet::LaterMainProgram, QStringLiteral("/opt/hall queue/Orvinsql"));
    hall::test::SaveScreenshot(W(), QStringLiteral("frmOptions-later"));
    auto *box = Child<QCheckBox>(W(), "chkOpt6");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(Child<QLabel>(W(), "Label11_2")->text(),
              QStringLiteral("Shutdown LCD when exit Orvin"));

    // Cancel writes nothing and leaves the option.
    ClickBox(box);
    Child<QPushButton>(W(), "cmdCancel")->click();
    // Cancel leaves ShutdownLCD as it was, although its box was clicked.
    EXPECT_TRUE(m_options.ShutdownLCD);
    EXPECT_FALSE(QFileInfo::exists(m_corsys.Path()));

    Open(hall::OptionKeySet::LaterMainProgram, QStringLiteral("/opt/hall queue/Orvinsql"));
    ClickBox(Child<QCheckBox>(W(), "chkOpt6"));
    ClickBox(Child<QCheckBox>(W(), "chkShowIcon"));
    EXPECT_TRUE(Ok().isEmpty());
    EXPECT_FALSE(m_options.ShutdownLCD);
    // ShutdownLCD comes right after InfoNumLine in [System], written as no or yes.
    EXPECT_TRUE(Corsys().endsWith("[System]\r\nInfoNumLine=3\r\nShutdownLCD=no\r\n"))
        << Corsys().constData();
    // The entry keeps its name and starts the running edition's own file.
    EXPECT_EQ(m_autostart->Read(),
              QStringLiteral("\"/opt/hall queue/Orvinsql\" /minimize /delay=60"));

    // The default program path is given here, yet the entry written earlier is not checked again.
    Open(hall::OptionKeySet::LaterMainProgram);
    EXPECT_FALSE(Child<QCheckBox>(W(), "chkOpt6")->isChecked());
    ClickBox(Child<QCheckBox>(W(), "chkOpt6"));
    Ok();
    EXPECT_TRUE(m_options.ShutdownLCD);
    EXPECT_TRUE(Corsys().endsWith("InfoNumLine=3\r\nShutdownLCD=yes\r\n"));

    // The main program has no such box and writes no such key.
    ASSERT_TRUE(QFile::remove(m_corsys.Path()));
    Open();
    EXPECT_FALSE(Child<QCheckBox>(W(), "chkOpt6")->isVisible());
    EXPECT_FALSE(Child<QLabel>(W(), "Label11_2")->isVisible());
    Ok();
    // The main key set leaves the option in memory untouched as well.
    EXPECT_TRUE(m_options.ShutdownLCD);
    EXPECT_FALSE(Corsys().contains("ShutdownLCD"));
}

TEST_F(OptionsWindow, AnEntryThatCannotBeWrittenIsReportedAfterTheOptionsWereSaved)
{
    // A plain file stands where the autostart folder must go, so writing the entry fails.
    m_dir.Write(QStringLiteral("config/autostart"), "a file where the folder should be");
    Open();
    Type(W(), "txtValue2", QStringLiteral("6"));
    ClickBox(Child<QCheckBox>(W(), "chkShowIcon"));
    bool savedFirst = false;
    const QList<BoxAnswerer::Box> boxes = Ok([&](const BoxAnswerer::Box &) {
        // Runs while the error box is showing. contains is case-sensitive: it expects the key
        // spelled maxTxFail in a file that did not exist before.
        savedFirst = m_options.MaxTxFail == 6 && Corsys().contains("maxTxFail=6");
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(EntryPath())) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("cannot be made")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(savedFirst);
    // The failed entry does not keep the window open.
    EXPECT_FALSE(W()->isVisible());
}

// The running engine takes the new MaxTxFail at its next failure, without a restart.
class OptionsOnARunningEngine : public hall::test::EngineFixture
{
};

TEST_P(OptionsOnARunningEngine, ASilentUnitIsDeadAfterTheNewMaxTxFail)
{
    KeepOnly({});
    hall::IniFile corsys(m_dir.File(QStringLiteral("Corsys.ini")));
    hall::AutostartStore autostart(m_dir.File(QStringLiteral("autostart")));
    // The default key set is used, with the test folder as the program path.
    hall::frmOptions window(options, corsys, autostart, m_dir.Path());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Type(&window, "txtValue2", QStringLiteral("1"));
    {
        BoxAnswerer boxes;
        Child<QPushButton>(&window, "cmdOK")->click();
        EXPECT_TRUE(boxes.Boxes().isEmpty());
    }
    ASSERT_EQ(options.MaxTxFail, 1);

    // Online, then silent: no unit answers at address 32. One failure is allowed, the
    // second marks it dead (three would have been allowed before).
    Object(seeded::Dispenser).Alive = true;
    EXPECT_FALSE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_TRUE(Object(seeded::Dispenser).Alive);
    EXPECT_FALSE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_FALSE(Object(seeded::Dispenser).Alive);
    EXPECT_EQ(LogText().count("----->mark as dead."), 1);
}

// Only SQLite runs this suite.
INSTANTIATE_TEST_SUITE_P(Engines, OptionsOnARunningEngine,
                         ::testing::Values(hall::test::Engine::Sqlite), hall::test::EngineName);
