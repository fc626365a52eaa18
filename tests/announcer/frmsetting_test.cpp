// The settings window, offscreen: its load and the rules of its lists, the "..." buttons,
// "&OK" into voice.ini, the refused numbers, and "&Cancel".
#include "announcer/ui/frmsetting.h"

#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/livedatafolder.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using hall::frmSetting;
using hall::VoiceSettings;
using hall::VoiceTransport;
using hall::test::BoxAnswerer;

namespace {

// Each test gets a fresh TestDir and a VoiceSettings with a few fields set. The window is built
// over that same object: the checks after OK and Cancel show it is changed there only when the
// window is accepted.
class SettingsWindowTest : public testing::Test
{
protected:
    SettingsWindowTest()
    {
        m_settings.OrvType = VoiceTransport::WindowMessage;
        m_settings.Name = "hall2";
        m_settings.First = "Vietnamese";
        m_settings.VoiceType = 1;
        // The Sounds folder sits inside the test folder. TheBrowseButtonsChooseFromTheSoundsFolder
        // expects both kinds of browse to start there.
        m_settings.Dir = m_dir.File(QStringLiteral("Sounds"));
    }

    frmSetting &Open()
    {
        // Open replaces any earlier window, so a second call rebuilds the window from whatever
        // m_settings holds by then. The first test relies on this to load a second set of values.
        m_window = std::make_unique<frmSetting>(m_settings, IniPath(), m_dir.Path());
        m_window->show();
        return *m_window;
    }
    // The fixture never creates voice.ini. The refusal test checks that the file is still absent
    // afterwards, and only the Cancel test writes one first.
    QString IniPath() const { return m_dir.File(QStringLiteral("voice.ini")); }

    // The lookup is by objectName, and findChild returns null for a name it cannot find. A
    // misspelt widget name therefore crashes the test rather than failing one check.
    template <typename T> T *Child(const char *name)
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *Edit(const char *name) { return Child<QLineEdit>(name); }
    QComboBox *Combo(const char *name) { return Child<QComboBox>(name); }
    void Type(const char *name, const QString &text) { Edit(name)->setText(text); }

    hall::test::TestDir m_dir;
    VoiceSettings m_settings;
    std::unique_ptr<frmSetting> m_window;
};

// The expected bytes are read from the source tree. If the file cannot be opened, this returns an
// empty array, so the comparison fails instead of the test aborting.
QByteArray Golden(const char *name)
{
    QFile file(
        QDir(hall::test::SourcePath("tests/announcer/golden")).filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(SettingsWindowTest, TheListsRulesRunAtLoadAndAtEachChoice)
{
    Open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Settings"));
    // VoiceTransport::WindowMessage loads as "Message", and with it the server and port fields
    // stay disabled.
    EXPECT_EQ(Combo("cboOrvType")->currentText(), QStringLiteral("Message"));
    EXPECT_FALSE(Edit("txtServer")->isEnabled());
    EXPECT_FALSE(Edit("txtPort")->isEnabled());
    // VoiceType 1 selects the entry "Voice 2", so the list index equals the stored VoiceType.
    EXPECT_EQ(Combo("cboVoicetype")->currentText(), QStringLiteral("Voice 2"));
    EXPECT_FALSE(Edit("txtSoundDir")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("cmdBrowse1")->isEnabled());
    EXPECT_EQ(Combo("cboLang1")->currentText(), QStringLiteral("Vietnamese"));
    // Neither the digits nor the notice sound time is set by the fixture. These are the values the
    // window shows when VoiceSettings leaves those fields alone.
    EXPECT_EQ(Combo("cboDigits")->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Edit("txtNoticeSoundTime")->text(), QStringLiteral("0"));
    EXPECT_TRUE(Edit("txtWsid")->isHidden());
    hall::test::SaveScreenshot(m_window.get(), QStringLiteral("Sonvik-settings"));

    // Changing the list after load reruns the same rules: index 1 enables server and port.
    Combo("cboOrvType")->setCurrentIndex(1);
    EXPECT_TRUE(Edit("txtServer")->isEnabled());
    EXPECT_TRUE(Edit("txtPort")->isEnabled());
    // Index 3 is the only voice tried here that opens the folder field. The OK test stores that
    // index as hall::kCustomVoice.
    Combo("cboVoicetype")->setCurrentIndex(3);
    EXPECT_TRUE(Edit("txtSoundDir")->isEnabled());
    Combo("cboVoicetype")->setCurrentIndex(1);
    EXPECT_FALSE(Edit("txtSoundDir")->isEnabled());

    // A voice outside the list loads without a selection, and the folder stays shut.
    m_settings.VoiceType = 7;
    m_settings.OrvType = VoiceTransport::Network;
    Open();
    EXPECT_EQ(Combo("cboVoicetype")->currentIndex(), -1);
    EXPECT_FALSE(Edit("txtSoundDir")->isEnabled());
    EXPECT_TRUE(Edit("txtServer")->isEnabled());
}

TEST_F(SettingsWindowTest, TheBrowseButtonsChooseFromTheSoundsFolder)
{
    Open();
    QList<std::pair<frmSetting::Choose, QString>> asked;
    QString answer = QStringLiteral("/srv/hall/English/note.wav");
    // The chooser replaces the real file dialog. It records which kind of choice was asked for and
    // the folder it starts in, then returns the current answer, where an empty string stands for a
    // cancel.
    m_window->SetChooser([&](QWidget *, frmSetting::Choose what, const QString &startIn) {
        asked.append({what, startIn});
        return answer;
    });
    // cmdBrowse_1 fills txtNoteFile_1, while cmdBrowse1 without the underscore fills txtSoundDir.
    // The two names differ by one character.
    Child<QPushButton>("cmdBrowse_1")->click();
    EXPECT_EQ(Edit("txtNoteFile_1")->text(), answer);
    answer = QStringLiteral("/srv/hall/voices");
    Child<QPushButton>("cmdBrowse1")->click();
    EXPECT_EQ(Edit("txtSoundDir")->text(), answer);
    answer.clear(); // cancelled: the field keeps its path
    Child<QPushButton>("cmdBrowse_1")->click();
    EXPECT_EQ(Edit("txtNoteFile_1")->text(), QStringLiteral("/srv/hall/English/note.wav"));

    const QString sounds = QDir(m_dir.Path()).filePath(QStringLiteral("Sounds"));
    // The cancelled third call is still recorded, which is why there are three entries. Only the
    // first two are checked: a file and a folder, both starting in m_dir/Sounds.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], std::make_pair(frmSetting::Choose::SoundFile, sounds));
    EXPECT_EQ(asked[1], std::make_pair(frmSetting::Choose::SoundFolder, sounds));
}

TEST_F(SettingsWindowTest, OkWritesANewVoiceIniInTheWindowsOrder)
{
    Open();
    Combo("cboOrvType")->setCurrentIndex(0);
    Type("txtServer", QStringLiteral("hall-pc"));
    // Spaces around the port are accepted, and the port is stored as 1003, so the text is trimmed
    // before it is parsed.
    Type("txtPort", QStringLiteral(" 1003 "));
    Combo("cboLang2")->setCurrentText(QStringLiteral("english")); // stored as typed
    Combo("cboLang3")->setCurrentIndex(0);
    Combo("cboVoicetype")->setCurrentIndex(3);
    Type("txtSoundDir", QStringLiteral("/srv/hall/Sounds"));
    Combo("cboPingpong")->setCurrentIndex(1);
    Child<QCheckBox>("chkShortVoice")->setChecked(true);
    Child<QCheckBox>("chkLeadingZero")->setChecked(true);
    Combo("cboDigits")->setCurrentIndex(2);
    Type("txtNoteFile_0", QStringLiteral("/srv/hall/Sounds/Vietnamese/note.wav"));
    Type("txtNoteFile_1", QString()); // written "none"
    Type("txtNoteFile_2", QStringLiteral("/srv/hall/cn.wav"));
    Type("txtNoticeSoundTime", QStringLiteral("60"));
    Type("txtNoticeTime_0", QStringLiteral("08:00"));
    Type("txtNoticeTime_1", QStringLiteral("11:30"));
    Type("txtNoticeTime_2", QStringLiteral("13:00"));
    Type("txtNoticeTime_3", QStringLiteral("17:00"));
    Child<QPushButton>("cmdOK")->click();

    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    EXPECT_FALSE(m_window->isVisible());
    // The file is compared byte for byte with the golden copy. Key order, spacing, line endings
    // and the "none" written for the empty note file must all match exactly.
    EXPECT_EQ(m_dir.Read(QStringLiteral("voice.ini")), Golden("voice-ok.ini"));
    EXPECT_EQ(m_settings.Port, 1003);
    // Name has no field in the window, yet OK must keep it in the settings.
    EXPECT_EQ(m_settings.Name, "hall2") << "carried unchanged";
    EXPECT_EQ(m_settings.Second, "english");
    EXPECT_EQ(m_settings.VoiceType, hall::kCustomVoice);
    EXPECT_EQ(m_settings.Dir, QStringLiteral("/srv/hall/Sounds"));
}

TEST_F(SettingsWindowTest, RefusedNumbersKeepTheWindowOpenAndChangeNothing)
{
    Open();
    // "abc" is not a number and 40000 is above 32767. Each must give exactly one warning and leave
    // the window open, with no voice.ini written.
    for (const QString &port : {QStringLiteral("abc"), QStringLiteral("40000")}) {
        SCOPED_TRACE(port.toStdString());
        Type("txtPort", port);
        // The server is also changed so the checks show that a refused port discards every other
        // edit too. The settings still hold their earlier server.
        Type("txtServer", QStringLiteral("elsewhere"));
        // The BoxAnswerer is created inside the loop. Each pass therefore sees only the box raised
        // by its own click.
        BoxAnswerer boxes;
        Child<QPushButton>("cmdOK")->click();
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Port must be a number from 1 to 32767."));
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_settings.Server, "127.0.0.1");
        EXPECT_FALSE(QFile::exists(IniPath()));
    }
    Type("txtPort", QStringLiteral("1003"));
    // With the port now valid, -1 is below the allowed range of 0 to 32767. The one box shown
    // names that field alone.
    Type("txtNoticeSoundTime", QStringLiteral("-1"));
    BoxAnswerer boxes;
    Child<QPushButton>("cmdOK")->click();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral(
                                 "Time between notice sound must be a number from 0 to 32767.")});
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(SettingsWindowTest, CancelAndTheCloseBoxLeaveEverythingAsItWas)
{
    // The existing file has CRLF line endings and a comment line of its own. Cancel must leave
    // these bytes exactly as they are, not rewrite the file.
    const QByteArray before = "[Client]\r\nPort = 1003\r\n; the hall's own note\r\n";
    m_dir.Write(QStringLiteral("voice.ini"), before);
    // This copy is taken before any edits, so each pass compares against the values from load.
    const VoiceSettings kept = m_settings;
    for (const char *way : {"cancel", "close box"}) {
        SCOPED_TRACE(way);
        Open();
        Combo("cboOrvType")->setCurrentIndex(1);
        Type("txtServer", QStringLiteral("elsewhere"));
        Combo("cboVoicetype")->setCurrentIndex(0);
        if (qstrcmp(way, "cancel") == 0)
            Child<QPushButton>("cmdCancel")->click();
        else
            m_window->close();
        EXPECT_EQ(m_window->result(), QDialog::Rejected);
        EXPECT_EQ(m_dir.Read(QStringLiteral("voice.ini")), before);
        EXPECT_EQ(m_settings.Server, kept.Server);
        EXPECT_EQ(m_settings.OrvType, kept.OrvType);
        EXPECT_EQ(m_settings.VoiceType, kept.VoiceType);
    }
}

// The "..." buttons' dialogs, browsed to a data folder in use, leave the locks of the
// databases there: they read none of the files they list.
TEST_F(SettingsWindowTest, TheBrowseDialogsLeaveTheLocksOfTheFilesTheyList)
{
    // The test stops at once if no live data folder is available, since the lock checks would mean
    // nothing without one.
    hall::test::LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    Open();
    for (const char *button : {"cmdBrowse_0", "cmdBrowse1"}) {
        SCOPED_TRACE(button);
        hall::test::BrowseCheck check;
        // The real QFileDialog is driven to the data folder for each button. The check records how
        // many dialogs were shown, whether the folder was listed, and which locks were held
        // afterwards.
        hall::test::DialogAnswerer<QFileDialog> answer(hall::test::BrowseToDataFolder(live, check));
        Child<QPushButton>(button)->click();
        EXPECT_EQ(check.shown, 1);
        EXPECT_TRUE(check.listed);
        // After listing, the held locks must equal exactly those that the live folder holds
        // itself.
        EXPECT_EQ(check.locksAfter, live.HeldLocks());
    }
}
