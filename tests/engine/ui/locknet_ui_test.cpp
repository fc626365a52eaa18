// The net under the program's SQLite locks looks as soon as a dialog closes: a dialog that
// read the files it listed has just ended the locks, and another program may open the
// database any moment.
#include "engine/db/locknet.h"

#include "engine/db/database.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatabase.h"
#include "tests/support/logcapture.h"
#include "tests/support/testdir.h"

#include <QDialog>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

TEST(DatabaseLockNet, ADialogThatClosesMakesItLookAtOnce)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    // Its own looks far apart: only the dialog makes it look here.
    hall::DatabaseLockNet net(db, std::chrono::hours(1));
    const int held = hall::test::OwnSqliteLocks(file);
    ASSERT_EQ(held, 2);

    QDialog dialog;
    dialog.show();
    {
        // What a dialog that reads what it lists does.
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    }
    ASSERT_LT(hall::test::OwnSqliteLocks(file), held);
    dialog.hide();
    EXPECT_TRUE(QTest::qWaitFor([&net] { return net.Losses() == 1; }, 10000));
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
}
