// The restore window driven offscreen: the list of backups, and a restore with a second
// connection to Corbase.mdb and the main connection around it.
#include "setup/ui/frmrestore.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/database.h"
#include "engine/db/sqllogin.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "tests/setup/corbasefiles.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BoxAnswerer;
using hall::test::ReadMessageFile;
using hall::test::WriteMessageFile;

namespace {

// Drives the restore window offscreen against a temporary folder holding a working Corbase.mdb,
// five bak*.mdb files and a Corsys.ini whose [bakup] section dates items 1 and 3 only. SetUp opens
// the main database and a second connection to Corbase.mdb, and joins that connection to the
// registry before it builds the window; TearDown undoes these steps in reverse. Restore selects a
// row, clicks Restore while a BoxAnswerer supplies the answers, and records the texts and icons
// shown. The tests then compare file bytes, check the messages the second connection reads, and
// check that both connections were open whenever a box appeared.
const QString kCorbase = QStringLiteral("Corbase.mdb");

// Records a non-fatal failure naming the widget when it is absent. EXPECT is used because gtest's
// ASSERT only works in functions returning void. The null pointer is still handed back to the
// caller.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

class RestoreWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before anything else runs, so the log file under the test folder receives what
        // the window writes; TearDown clears it only after everything else has closed.
        hall::SetLogWriter(&m_log);
        // The main connection is opened before the window exists, so the tests can check that a
        // restore leaves it open.
        ASSERT_TRUE(m_db.OpenDatabase(m_login, nullptr));
        ASSERT_TRUE(WriteMessageFile(m_dir.File(kCorbase), {QStringLiteral("working")}));
        // Five backup files with distinct contents. bak12 and bakX test how the listing treats
        // names beyond the two items that have dates in the ini.
        for (const char *n : {"1", "3", "5", "12", "X"})
            ASSERT_TRUE(
                WriteMessageFile(m_dir.File(QStringLiteral("bak%1.mdb").arg(QLatin1String(n))),
                                 {QStringLiteral("backup ") + QLatin1String(n)}));
        m_dir.Write(QStringLiteral("Corsys.ini"),
                    "[bakup]\r\nitem1=02/05/2012\r\nitem3=04/05/2012\r\n");
        // The second connection reads the working file. It reaches the window only through the
        // registry passed in RestoreTarget, yet the tests expect it to read the restored contents
        // afterwards.
        ASSERT_TRUE(m_statistic.Open(m_dir.File(kCorbase)));
        m_registry.Join(m_statistic);
        // A snapshot of the working bytes, so a failed or declined restore can be shown to leave
        // the file untouched.
        m_working = m_dir.Read(kCorbase);
        // Built last, once every file it reads exists; the first test inspects the list straight
        // after construction.
        m_window = std::make_unique<hall::frmRestore>(
            hall::RestoreTarget{m_dir.Path(), m_db, m_login, nullptr, m_registry}, m_corsys);
    }

    void TearDown() override
    {
        // The window goes first, then the connection leaves the registry, then the database
        // closes: the reverse of SetUp.
        m_window.reset();
        m_registry.Leave(m_statistic);
        m_db.CloseDatabase();
        hall::SetLogWriter(nullptr);
    }

    // Selects entry `row` and clicks "Restore", answering the boxes with `answers`; the
    // texts of the boxes shown.
    QStringList Restore(int row, std::initializer_list<QMessageBox::StandardButton> answers)
    {
        auto *list = Child<QListWidget>(m_window.get(), "lstBakFiles");
        // A row of -1 leaves the list without a current row, which exercises the no-selection
        // message.
        if (row >= 0)
            list->setCurrentRow(row);
        BoxAnswerer boxes(answers);
        // Samples both connections each time a box appears. The flag is ANDed, so a single moment
        // with a closed connection stays recorded for the test.
        boxes.onShown = [this](const BoxAnswerer::Box &) {
            m_openAtEveryBox = m_openAtEveryBox && m_db.IsOpen() && m_statistic.IsCorbaseOpen();
        };
        Child<QPushButton>(m_window.get(), "cmdRestore")->click();
        // Cleared on every call, so m_icons describes only the boxes of this restore.
        m_icons.clear();
        for (const BoxAnswerer::Box &box : boxes.Boxes())
            m_icons << box.icon;
        return boxes.Texts();
    }

    hall::test::TestDir m_dir;
    hall::test::FakeClock m_clock;
    hall::LogWriter m_log{m_dir.Path(), m_clock};
    hall::Database m_db{m_dir.Path(), m_clock};
    hall::SqlLogin m_login;
    hall::CorbaseRegistry m_registry;
    hall::test::TestCorbaseMember m_statistic;
    hall::IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    QByteArray m_working;
    bool m_openAtEveryBox = true;
    QList<QMessageBox::Icon> m_icons;
    std::unique_ptr<hall::frmRestore> m_window;
};

TEST_F(RestoreWindow, ListsTheBackupsByTheirDates)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Restore"));
    EXPECT_EQ(Child<QLabel>(m_window.get(), "Label1")->text(),
              QStringLiteral("List of backup data file"));
    EXPECT_EQ(Child<QPushButton>(m_window.get(), "cmdRestore")->text(), QStringLiteral("&Restore"));
    EXPECT_EQ(Child<QPushButton>(m_window.get(), "cmdClose")->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(Child<QGroupBox>(m_window.get(), "Frame1")
                    ->isAncestorOf(Child<QListWidget>(m_window.get(), "lstBakFiles")));
    auto *list = Child<QListWidget>(m_window.get(), "lstBakFiles");
    QStringList captions;
    QList<int> numbers;
    for (int i = 0; i < list->count(); ++i) {
        captions << list->item(i)->text();
        numbers << list->item(i)->data(Qt::UserRole).toInt();
    }
    // bak1, bak12 (backup 1 again), bak3; bak5 and bakX have no caption.
    EXPECT_EQ(captions, QStringList({QStringLiteral("02/05/2012"), QStringLiteral("02/05/2012"),
                                     QStringLiteral("04/05/2012")}));
    // UserRole carries the backup number. bak12.mdb is listed under number 1 with item 1's date,
    // and bak5 and bakX, which have no date, are left out.
    EXPECT_EQ(numbers, QList<int>({1, 1, 3}));
}

TEST_F(RestoreWindow, RestoreReplacesTheWorkingFileAndEveryConnectionReadsIt)
{
    // Row 2 is bak3.mdb, given the list order 1, 1, 3; Yes answers the question, and the second
    // box carries no answer.
    EXPECT_EQ(Restore(2, {QMessageBox::Yes}),
              QStringList({QStringLiteral("Are you sure you want to overwrite current working "
                                          "database with this one?"),
                           QStringLiteral("Please Exit and Restart program.")}));
    EXPECT_EQ(m_icons, QList<QMessageBox::Icon>({QMessageBox::Warning, QMessageBox::Warning}));
    EXPECT_EQ(m_dir.Read(kCorbase), m_dir.Read(QStringLiteral("bak3.mdb")));
    EXPECT_EQ(m_statistic.Messages(), QStringList({QStringLiteral("backup 3")}));
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_TRUE(m_openAtEveryBox) << "a box was shown while a connection was closed";

    // bak12.mdb is listed as backup 1 and restores bak1.mdb.
    Restore(1, {QMessageBox::Yes});
    // Row 1 is the bak12.mdb entry, yet the bytes compared are those of bak1.mdb.
    EXPECT_EQ(m_dir.Read(kCorbase), m_dir.Read(QStringLiteral("bak1.mdb")));
    EXPECT_EQ(m_statistic.Messages(), QStringList({QStringLiteral("backup 1")}));
}

TEST_F(RestoreWindow, ABackupGoneBeforeRestoreIsReportedAndChangesNothing)
{
    // The file is deleted after the window has already listed it, so the copy fails at restore
    // time.
    ASSERT_TRUE(QFile::remove(m_dir.File(QStringLiteral("bak3.mdb"))));
    const QStringList texts = Restore(2, {QMessageBox::Yes});
    ASSERT_EQ(texts.size(), 2);
    // The second box is Critical and names the missing backup's full path, and no restart request
    // appears.
    EXPECT_EQ(m_icons.last(), QMessageBox::Critical);
    EXPECT_TRUE(texts.last().contains(m_dir.File(QStringLiteral("bak3.mdb"))))
        << texts.last().toStdString();
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("Restart")));
    EXPECT_EQ(m_dir.Read(kCorbase), m_working);
    EXPECT_EQ(m_statistic.Messages(), QStringList({QStringLiteral("working")}));
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_TRUE(m_openAtEveryBox);
    // The attempt is written to the log even though the copy never happened.
    EXPECT_TRUE(m_dir.Read(QStringLiteral("Log/Log7.txt")).contains("Restore Database: backup 3"));
}

TEST_F(RestoreWindow, NoSelectionOrNoLeavesEverythingAsItWas)
{
    // No answers are supplied, because only the warning appears and it asks no question.
    EXPECT_EQ(Restore(-1, {}),
              QStringList({QStringLiteral("Please select a backup item in the list!")}));
    EXPECT_EQ(m_icons, QList<QMessageBox::Icon>({QMessageBox::Warning}));
    // Answering No shows just the question. CloseCount 0 shows that the second connection was
    // never closed.
    EXPECT_EQ(Restore(2, {QMessageBox::No}).size(), 1);
    EXPECT_EQ(m_dir.Read(kCorbase), m_working);
    EXPECT_EQ(m_statistic.CloseCount(), 0);
    EXPECT_TRUE(m_db.IsOpen());
}
