// The data maintenance window driven offscreen on both engines: the manual deletes with
// their checks and questions, the auto-delete settings, the database shown and changed.
#include "setup/ui/frmutils.h"

#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "engine/ui/frmsqllogin.h"
#include "engine/ui/sqlloginprompt.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

using hall::test::BoxAnswerer;
using hall::test::DbFixture;
using hall::test::Engine;
using Button = QMessageBox::StandardButton;

namespace {

// Drives the data maintenance window on SQLite and PostgreSQL. It covers deleting archived rows by
// year or by date range, the auto-delete settings, and the database label and Change button. The
// fixture builds the window with a working login, auto-delete on and FromYear "3", then shows it
// and waits until it is active so typed keys and focus checks reach it. Type clears a box and
// types keys into it, Delete clicks cmdDel under a BoxAnswerer, and the tests compare the boxes
// shown and ArchiveIds against the nine rows FillArchiveSample writes. WhenShown answers the login
// window from inside its own loop.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs `act` on each window of type T as it is shown, from that window's own loop.
template <typename T> class WhenShown final : public QObject
{
public:
    // Installed on the whole application so it sees the Show event of every object, and removed in
    // the destructor so it never outlives the test.
    explicit WhenShown(std::function<void(T *)> act) : m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The action is queued rather than run at once: the Show event comes before a modal window
        // runs its loop, and the queued call runs inside that loop. A button click there can
        // therefore end the window. The lambda captures its own copy of the action.
        if (auto *window = qobject_cast<T *>(watched); window && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                window, [window, act = m_act] { act(window); }, Qt::QueuedConnection);
        // Returns false so the Show event is delivered as usual.
        return false;
    }

private:
    std::function<void(T *)> m_act;
};

const QString kDayMessage = QStringLiteral("Please enter date as 'dd/mm/yyyy' format.");
const QString kFailed = QStringLiteral("Error in Date/Time format.");
const QString kDone = QStringLiteral("Done.");

} // namespace

class MaintenanceWindow : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The login is kept as a member because the window reads it: the expected database label
        // is built from the same fields.
        m_login = GoodLogin();
        // The in-memory settings the window opens with. The first test checks that the window
        // shows them without writing Corsys.ini.
        m_options.AutoDeleteEnable = true;
        m_options.FromYear = "3";
        m_window = std::make_unique<hall::frmUtils>(m_db, m_login, m_prompt, m_options, m_corsys);
        m_window->show();
        m_window->activateWindow();
        // Typed keys and the focus check after a refused year depend on the window being the
        // active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    void TearDown() override
    {
        m_window.reset();
        DbFixture::TearDown();
    }

    void Type(const char *box, const QString &text)
    {
        auto *edit = Child<QLineEdit>(m_window.get(), box);
        // The text is cleared and then sent as key clicks, not set directly, so the edits reach
        // the window the way typing does. The auto-delete setting is written as it is typed.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Clicks "Delete", answering with `answers`; the boxes shown.
    QList<BoxAnswerer::Box> Delete(std::initializer_list<Button> answers)
    {
        BoxAnswerer boxes(answers);
        Child<QPushButton>(m_window.get(), "cmdDel")->click();
        return boxes.Boxes();
    }

    static QStringList Texts(const QList<BoxAnswerer::Box> &boxes)
    {
        QStringList texts;
        for (const BoxAnswerer::Box &box : boxes)
            texts << box.text;
        return texts;
    }

    hall::SqlLogin m_login;
    hall::SystemOptions m_options;
    hall::IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    hall::SqlLoginPrompt m_prompt{m_corsys};
    std::unique_ptr<hall::frmUtils> m_window;
};

TEST_P(MaintenanceWindow, OpensWithTheSettingsInMemoryTheDatabaseAndTheYearMode)
{
    QWidget *w = m_window.get();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Data Maintenance"));
    EXPECT_TRUE(Child<QCheckBox>(w, "chkAutoDelete")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(w, "txtDelYear")->text(), QStringLiteral("3"));
    EXPECT_FALSE(QFile::exists(m_corsys.Path())) << "opening the window writes nothing";
    // SQLite shows the database file's path; PostgreSQL shows server\database built from the
    // login.
    const QString expected =
        GetParam() == Engine::Sqlite
            ? m_db.SqliteFilePath(m_login.SqlDatabase)
            : QString::fromUtf8(m_login.SqlServer + "\\" + m_login.SqlDatabase);
    EXPECT_EQ(Child<QLabel>(w, "lblDatabase")->text(), expected);
    EXPECT_EQ(Child<QGroupBox>(w, "Frame1")->title(), QStringLiteral("Delete Ticket data"));

    auto *year = Child<QLineEdit>(w, "txtYear");
    auto *from = Child<QLineEdit>(w, "txtFromDate");
    auto *to = Child<QLineEdit>(w, "txtToDate");
    auto modes = [&] {
        return QList<bool>({year->isReadOnly(), from->isReadOnly(), to->isReadOnly()});
    };
    EXPECT_TRUE(Child<QRadioButton>(w, "optFromYear")->isChecked());
    EXPECT_EQ(modes(), QList<bool>({false, true, true}));
    // The read-only boxes get a different base colour. The editable ones keep the application
    // palette's base, as the next checks show after the switch.
    EXPECT_NE(year->palette().color(QPalette::Base), from->palette().color(QPalette::Base));
    QTest::mouseClick(Child<QRadioButton>(w, "optFromDate"), Qt::LeftButton);
    EXPECT_EQ(modes(), QList<bool>({true, false, false}));
    EXPECT_EQ(to->palette().color(QPalette::Base), QApplication::palette(to).color(QPalette::Base));
    QTest::mouseClick(Child<QRadioButton>(w, "optFromYear"), Qt::LeftButton);
    EXPECT_EQ(modes(), QList<bool>({false, true, true}));
}

TEST_P(MaintenanceWindow, AYearDeletesThatYearAndEveryOneBefore)
{
    FillArchiveSample();
    Type("txtYear", QStringLiteral("2010"));
    const QString question =
        QStringLiteral("Are you sure you want to delete all data from year 2010 backwards?");
    // Answering No keeps all nine rows.
    EXPECT_EQ(Texts(Delete({Button::No})), QStringList({question}));
    EXPECT_EQ(ArchiveIds(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));

    const QList<BoxAnswerer::Box> boxes = Delete({Button::Yes});
    EXPECT_EQ(Texts(boxes), QStringList({question, kDone}));
    EXPECT_EQ(boxes.first().icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.last().icon, QMessageBox::Information);
    // The closing box carries this title, and the question before it is a warning.
    EXPECT_EQ(boxes.last().title, QStringLiteral("Orvin"));
    // Year 2010 and every year before it remove rows 1 and 2 of the sample.
    EXPECT_EQ(ArchiveIds(), QList<int>({3, 4, 5, 6, 7, 8, 9}));
}

TEST_P(MaintenanceWindow, AYearNotTypedAsFourDigitsIsRefused)
{
    FillArchiveSample();
    // Three digits, five digits, a letter, exponent notation and an empty box are all refused with
    // the same message.
    for (const char *bad : {"201", "20100", "20a0", "1e10", ""}) {
        SCOPED_TRACE(bad);
        Type("txtYear", QString::fromLatin1(bad));
        // Focus is moved to the Delete button first, so the check below proves the window handed
        // focus back to txtYear.
        Child<QPushButton>(m_window.get(), "cmdDel")->setFocus();
        EXPECT_EQ(Texts(Delete({Button::Yes})),
                  QStringList({QStringLiteral("Please enter year as 'yyyy' format.")}));
        // The focus the window gives back once the box has gone.
        EXPECT_EQ(m_window->focusWidget(), Child<QLineEdit>(m_window.get(), "txtYear"));
    }
    EXPECT_EQ(ArchiveIds(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_P(MaintenanceWindow, DaysDeleteFromTheFirstMidnightToTheMidnightAfterTheLastDay)
{
    // The date boxes are editable only after switching to date mode.
    QTest::mouseClick(Child<QRadioButton>(m_window.get(), "optFromDate"), Qt::LeftButton);
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Each case types From and To, gives one answer, and lists the expected texts and the rows
    // left. From 01/03/2012 alone deletes 4 to 7, To 15/03/2012 alone deletes 1 to 5, and both
    // together delete only 4 and 5, the overlap.
    const struct
    {
        const char *from;
        const char *to;
        Button answer;
        QStringList texts;
        QList<int> kept;
    } cases[] = {
        {"",
         "15/03/2012",
         Button::Yes,
         {QStringLiteral("Are you sure you want to delete all data from 15/03/2012 backwards?"),
          kDone},
         {6, 7, 8, 9}},
        {"01/03/2012",
         "",
         Button::Yes,
         {QStringLiteral("Are you sure you want to delete all data from 01/03/2012 to now?"),
          kDone},
         {1, 2, 3, 8, 9}},
        {"01/03/2012",
         "15/03/2012",
         Button::Yes,
         {QStringLiteral("Are you sure you want to delete all data from 01/03/2012 to "
                         "15/03/2012 ?"),
          kDone},
         {1, 2, 3, 6, 7, 8, 9}},
        {"",
         "15/03/2012",
         Button::No,
         {QStringLiteral("Are you sure you want to delete all data from 15/03/2012 backwards?")},
         all},
        {"", "", Button::Yes, {kDayMessage}, all},
        {"abc", "", Button::Yes, {kDayMessage}, all},
        {"", "31/02/2012", Button::Yes, {kDayMessage}, all},
        // With both filled the question comes before the texts are read, whatever the
        // answer.
        {"abc",
         "15/03/2012",
         Button::Yes,
         {QStringLiteral("Are you sure you want to delete all data from abc to 15/03/2012 ?"),
          kFailed},
         all},
        {"abc",
         "15/03/2012",
         Button::No,
         {QStringLiteral("Are you sure you want to delete all data from abc to 15/03/2012 ?"),
          kFailed},
         all},
        {"01/03/2012",
         "31/02/2012",
         Button::Yes,
         {QStringLiteral("Are you sure you want to delete all data from 01/03/2012 to "
                         "31/02/2012 ?"),
          kFailed},
         all},
    };
    // The sample is refilled for each case, so every case starts from all nine rows.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " | " + c.to);
        FillArchiveSample();
        Type("txtFromDate", QString::fromLatin1(c.from));
        Type("txtToDate", QString::fromLatin1(c.to));
        const QList<BoxAnswerer::Box> boxes = Delete({c.answer});
        EXPECT_EQ(Texts(boxes), c.texts);
        if (!boxes.isEmpty()) {
            // Only the final "Done." box is Information; the question, the format message and the
            // failure are warnings.
            EXPECT_EQ(boxes.last().icon,
                      boxes.last().text == kDone ? QMessageBox::Information : QMessageBox::Warning);
        }
        EXPECT_EQ(ArchiveIds(), c.kept);
    }
}

TEST_P(MaintenanceWindow, AFailedDeleteSaysSoAndIsLogged)
{
    // Renamed rather than dropped: the statistics' views depend on it.
    Exec(QStringLiteral(R"(ALTER TABLE "qData" RENAME TO "qDataAway")"));
    // With the rows' table renamed away, the delete fails after Yes.
    Type("txtYear", QStringLiteral("2010"));
    EXPECT_EQ(Texts(Delete({Button::Yes})).last(), kFailed);
    // The failure is logged under the function's name.
    EXPECT_TRUE(LogText().contains("DeleteArchiveRange: "));
}

TEST_P(MaintenanceWindow, TheAutoDeleteSettingsAreWrittenAsTheyChange)
{
    // The typed text is written to Corsys.ini unchecked, while the in-memory FromYear stays "3".
    Type("txtDelYear", QStringLiteral("3a"));
    QByteArray stored;
    EXPECT_TRUE(m_corsys.ReadIni("AutoDelete", "FromYear", stored));
    EXPECT_EQ(stored, "3a");
    EXPECT_EQ(m_options.FromYear, "3");

    auto *box = Child<QCheckBox>(m_window.get(), "chkAutoDelete");
    // Each click flips the in-memory flag and writes yes or no to the ini.
    box->click();
    EXPECT_FALSE(m_options.AutoDeleteEnable);
    EXPECT_TRUE(m_corsys.ReadIni("AutoDelete", "Enable", stored));
    EXPECT_EQ(stored, "no");
    box->click();
    EXPECT_TRUE(m_options.AutoDeleteEnable);
    EXPECT_TRUE(m_corsys.ReadIni("AutoDelete", "Enable", stored));
    EXPECT_EQ(stored, "yes");
}

TEST_P(MaintenanceWindow, ChangeLocationOpensTheOneLoginWindowWithWhatWasLastTyped)
{
    QStringList shownDatabases;
    bool set = true;
    // Records the database each login window opens with, types Elsewhere, then presses cmdSet or
    // Command2 depending on `set`.
    WhenShown<hall::frmSQLLogin> login([&](hall::frmSQLLogin *window) {
        auto *db = Child<QLineEdit>(window, "txtDb");
        shownDatabases << db->text();
        db->setText(QStringLiteral("Elsewhere"));
        Child<QPushButton>(window, set ? "cmdSet" : "Command2")->click();
    });
    const QString before = Child<QLabel>(m_window.get(), "lblDatabase")->text();
    {
        BoxAnswerer boxes;
        Child<QPushButton>(m_window.get(), "cmdChange")->click();
        // After cmdSet, one Information box asks for a restart. The label keeps the old database,
        // while the ini already holds Elsewhere.
        EXPECT_EQ(
            boxes.Texts(),
            QStringList({QStringLiteral("Please restart program to new settings take effect.")}));
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().first().icon, QMessageBox::Information);
    }
    QByteArray stored;
    EXPECT_TRUE(m_corsys.ReadIni("SQLLogin", "Database", stored));
    EXPECT_EQ(stored, "Elsewhere");
    EXPECT_EQ(Child<QLabel>(m_window.get(), "lblDatabase")->text(), before);

    set = false;
    {
        BoxAnswerer boxes;
        Child<QPushButton>(m_window.get(), "cmdChange")->click();
        // Leaving through Command2 shows no box.
        EXPECT_TRUE(boxes.Texts().isEmpty());
    }
    // The second opening shows Elsewhere, the value last typed, not the login in use.
    EXPECT_EQ(shownDatabases,
              QStringList({QString::fromUtf8(m_login.SqlDatabase), QStringLiteral("Elsewhere")}));
    EXPECT_TRUE(m_db.IsOpen()) << "the database in use stays open";
}

INSTANTIATE_TEST_SUITE_P(Engines, MaintenanceWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

TEST_P(MaintenanceWindow, TheConfigurationWindowHasNoDatabaseLineAndKeepsTodaysRows)
{
    // The constructor without a login or prompt gives the configuration window; the assignment
    // destroys the fixture's window first.
    m_window = std::make_unique<hall::frmUtils>(m_db, m_options, m_corsys);
    m_window->show();
    // This window is only waited on until exposed, not until active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    EXPECT_FALSE(Child<QLabel>(m_window.get(), "lblDatabase")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(m_window.get(), "cmdChange")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(m_window.get(), "txtDelYear")->text(), QStringLiteral("3"));
    hall::test::SaveScreenshot(m_window.get(), QStringLiteral("frmUtils-cfg"));

    // "From" alone ends at the start of today: the rows of today stay.
    QTest::mouseClick(Child<QRadioButton>(m_window.get(), "optFromDate"), Qt::LeftButton);
    FillArchiveSample();
    Type("txtFromDate", QStringLiteral("01/03/2012"));
    Type("txtToDate", QString());
    EXPECT_EQ(Texts(Delete({Button::Yes})),
              QStringList({QStringLiteral(
                               "Are you sure you want to delete all data from 01/03/2012 to now?"),
                           kDone}));
    // The main window keeps rows 1, 2, 3, 8 and 9 for the same input; here row 7 stays as well.
    EXPECT_EQ(ArchiveIds(), QList<int>({1, 2, 3, 7, 8, 9}));
}
