// The login window driven offscreen, alone and as the prompt of a failed open.
#include "engine/ui/frmsqllogin.h"

#include "engine/shared/inifile.h"
#include "engine/ui/sqlloginprompt.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using hall::frmSQLLogin;
using hall::IniFile;
using hall::SqlLogin;
using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::TestDir;

namespace {

// A missing child is reported as a failed expectation naming it, and null is still returned.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Click(QWidget *window, const char *button)
{
    QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}

// Runs `act` on the modal window of type T as soon as one is shown, from the event loop
// of its exec().
template <typename T> void WhenModalShown(std::function<void(T *)> act)
{
    // A zero timer fires once the modal exec() runs its own loop; while the active modal widget is
    // not yet a T, the lambda schedules itself again, so it keeps trying until such a window
    // appears.
    QTimer::singleShot(0, [act] {
        if (T *window = qobject_cast<T *>(QApplication::activeModalWidget()))
            act(window);
        else
            WhenModalShown<T>(act);
    });
}

void Type(QWidget *window, const char *box, const QString &text)
{
    auto *edit = Child<QLineEdit>(window, box);
    // Clearing first leaves only the typed text, whatever Load put in the field.
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(frmSQLLogin, ShowsTheSettingsAndEnablesTheLoginOnlyForTheSecondMode)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    // The window reads and writes the given ini file; Load fills its fields from a login
    // structure.
    frmSQLLogin window(ini);
    window.Load(SqlLogin{});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SQL Database "));
    EXPECT_EQ(Child<QLineEdit>(&window, "txtServer")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Child<QLineEdit>(&window, "txtDb")->text(), QStringLiteral("Orv6.8"));
    auto *mode = Child<QComboBox>(&window, "Combo1");
    EXPECT_EQ(mode->currentText(), QStringLiteral("SQL SERVER Authentication"));
    EXPECT_TRUE(Child<QLineEdit>(&window, "txtUser")->isEnabled());
    // Index 0 is Windows authentication, which disables the user and password fields.
    mode->setCurrentIndex(0);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Window Authentication"));
    EXPECT_FALSE(Child<QLineEdit>(&window, "txtUser")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(&window, "txtPsw")->isEnabled());
}

TEST(frmSQLLogin, SetStoresTheTypedSettingsScrambled)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    frmSQLLogin window(ini);
    window.Load(SqlLogin{});
    window.show();
    window.activateWindow();
    // Key clicks reach the fields only once the window is active, so the test waits for that
    // before typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Type(&window, "txtServer", QStringLiteral("db.hall,5433"));
    Type(&window, "txtUser", QStringLiteral("queue"));
    Type(&window, "txtPsw", QStringLiteral("Pass-word9"));
    Type(&window, "txtDb", QStringLiteral("Hall"));
    // Driver index 1 is stored as "postgresql".
    Child<QComboBox>(&window, "cboDriver")->setCurrentIndex(1);
    Click(&window, "cmdSet");

    EXPECT_TRUE(window.LoginSet());
    EXPECT_FALSE(window.isVisible());
    // The file does not hold the password as typed, yet LoadSQLLogin reads it back equal, so
    // storing and loading transform it in turn.
    EXPECT_FALSE(dir.Read(QStringLiteral("Corsys.ini")).contains("Pass-word9"));
    SqlLogin stored;
    hall::LoadSQLLogin(ini, stored);
    EXPECT_EQ(stored.SqlServer, "db.hall,5433");
    EXPECT_EQ(stored.SqlMode, 1);
    EXPECT_EQ(stored.SqlUser, "queue");
    EXPECT_EQ(stored.SqlPassword, "Pass-word9");
    EXPECT_EQ(stored.SqlDatabase, "Hall");
    EXPECT_EQ(stored.SqlDriver, "postgresql");
}

TEST(frmSQLLogin, ThePasswordShowsAsStars)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    frmSQLLogin window(ini);
    SqlLogin login;
    login.SqlPassword = "abc";
    window.Load(login);
    window.show();
    // A three-character password shows as three stars.
    EXPECT_EQ(Child<QLineEdit>(&window, "txtPsw")->displayText(), QStringLiteral("***"));
}

TEST(frmSQLLogin, CloseStoresNothing)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    frmSQLLogin window(ini);
    window.Load(SqlLogin{});
    // LoginSet is forced true first so Command2 is seen to reset it; the ini file stays empty.
    window.SetLoginSet(true);
    window.show();
    Click(&window, "Command2");
    EXPECT_FALSE(window.LoginSet());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dir.Read(QStringLiteral("Corsys.ini")).isEmpty());
}

TEST(frmSQLLogin, APasswordThatCannotBeStoredIsRefused)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    frmSQLLogin window(ini);
    SqlLogin login;
    login.SqlPassword = "\xf0\x9f\x98\x80"; // U+1F600 in UTF-8: 0xF0 + 20 passes 255
    window.Load(login);
    window.show();
    bool boxShown = false;
    // The box is answered from the event loop of its own exec(), since the click does not return
    // while the box is open.
    WhenModalShown<QMessageBox>([&](QMessageBox *box) {
        boxShown = true;
        box->close();
    });
    // A password that cannot be stored makes Set show a box, keep the window open, leave LoginSet
    // false and write nothing.
    Click(&window, "cmdSet");
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(window.LoginSet());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(dir.Read(QStringLiteral("Corsys.ini")).isEmpty());
}

class LoginPromptOpen : public DbFixture
{
protected:
    // Takes the fixture's good login and changes only the database name: a relative path outside
    // for SQLite, a database that does not exist otherwise.
    SqlLogin BadLogin() const
    {
        SqlLogin login = GoodLogin();
        login.SqlDatabase = GetParam() == Engine::Sqlite ? "../outside" : "no_such_database";
        return login;
    }
};

TEST_P(LoginPromptOpen, SetWithGoodValuesOpensTheDatabase)
{
    m_db.CloseDatabase();
    IniFile ini(m_dir.File(QStringLiteral("Corsys.ini")));
    hall::SqlLoginPrompt prompt(ini);
    const SqlLogin good = GoodLogin();
    // The prompt's window is answered once shown: it must display the failed settings, and then
    // gets the good login and Set.
    WhenModalShown<frmSQLLogin>([&](frmSQLLogin *window) {
        EXPECT_EQ(Child<QLineEdit>(window, "txtDb")->text(), QStringLiteral("../outside"))
            << "the window shows the settings that failed";
        window->Load(good);
        Click(window, "cmdSet");
    });
    SqlLogin login = BadLogin();
    // PostgreSQL gets "../outside" too, so the check on txtDb holds for both engines.
    if (GetParam() == Engine::Postgresql)
        login.SqlDatabase = "../outside"; // not a database there either
    EXPECT_TRUE(m_db.OpenDatabase(login, &prompt)) << LogText().toStdString();
    EXPECT_TRUE(m_db.IsOpen());
    // OpenDatabase writes the login that finally worked back into the caller's structure, and the
    // prompt stores it in the ini file.
    EXPECT_EQ(login.SqlDatabase, good.SqlDatabase);
    SqlLogin stored;
    hall::LoadSQLLogin(ini, stored);
    EXPECT_EQ(stored.SqlDatabase, good.SqlDatabase);
}

TEST_P(LoginPromptOpen, CloseGivesUpAndLogs)
{
    m_db.CloseDatabase();
    IniFile ini(m_dir.File(QStringLiteral("Corsys.ini")));
    hall::SqlLoginPrompt prompt(ini);
    // Command2 closes the prompt, after which the open fails, logs its message and stores nothing.
    WhenModalShown<frmSQLLogin>([](frmSQLLogin *window) { Click(window, "Command2"); });
    SqlLogin login = BadLogin();
    EXPECT_FALSE(m_db.OpenDatabase(login, &prompt));
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_TRUE(LogText().contains("Can't open Queue database!"));
    EXPECT_TRUE(m_dir.Read(QStringLiteral("Corsys.ini")).isEmpty());
}

// Both engines run the prompt tests.
INSTANTIATE_TEST_SUITE_P(Engines, LoginPromptOpen,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
