// Configuration windows open while the server ends the hall's PostgreSQL session (a
// restart), found by a routine or by the grid itself: the connection comes back under a
// new name, and the grids read and write on it as before, the edits typed before the
// outage and not yet written still in them and written at their moment.
#include "setup/ui/frmchangeweight.h"
#include "setup/ui/frmqueue.h"

#include "engine/db/univnidb.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/seededhall.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::BoxAnswerer;
using hall::test::CellText;
using hall::test::Engine;
using hall::test::TypeIntoCell;

namespace {

class WindowAcrossReopen : public hall::test::DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
    }

    // The server ends the hall's session; the next routine finds it, and the connection is
    // opened again and handed over.
    void Outage()
    {
        const int reopens = m_db.Reopens();
        EndServerSession();
        ASSERT_TRUE(ConnectionBack()) << LogText().constData();
        ASSERT_EQ(m_db.Reopens(), reopens + 1);
    }

    int Count(const QString &sql) { return Scalar(sql).toInt(); }

    static QTableView *Grid(QWidget *window, const char *name)
    {
        return window->findChild<QTableView *>(QString::fromLatin1(name));
    }

    hall::UniVniTable uniVni;
};

TEST_P(WindowAcrossReopen, TheQueueWindowReadsAndWritesAfterItWithANewRowKept)
{
    for (const char *name : {"Savings", "Loans"})
        Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Name", "q_On")
                               VALUES ((SELECT COUNT(*) + 1 FROM "Queue"), ?, 1))"),
             {QString::fromLatin1(name)});
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Type", "d_Number", "d_Address", "d_name",
                           "d_On") VALUES (0, 1, 11, 'Counter 1', 1))"));
    hall::SystemOptions options;
    hall::frmQueue window(m_db, uniVni, options);
    window.show();
    QTableView *services = Grid(&window, "TDBGridQueue");
    QTableView *devices = Grid(&window, "TDBGridDisplay");
    const int rows = devices->model()->rowCount();
    const int shown = Count(QStringLiteral(R"(SELECT COUNT(*) FROM "Display")"));
    ASSERT_EQ(rows, shown);
    for (QAction *action : devices->actions()) {
        if (action->text() == QStringLiteral("New row"))
            action->trigger();
    }
    ASSERT_EQ(devices->model()->rowCount(), rows + 1);
    TypeIntoCell(devices, rows, "Counter Name", QStringLiteral("Late counter"));
    TypeIntoCell(devices, rows, "Number", QStringLiteral("77"));

    Outage();
    ASSERT_EQ(devices->model()->rowCount(), rows + 1);
    EXPECT_EQ(CellText(devices, rows, "Counter Name"), QStringLiteral("Late counter"));
    EXPECT_EQ(devices->currentIndex().row(), rows);
    EXPECT_EQ(Count(QStringLiteral(R"(SELECT COUNT(*) FROM "Display")")), shown);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmQueue-reopened"));

    // Refresh writes the new row and reads the services again, a name changed meanwhile.
    Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Renamed' WHERE "q_Number" = 1)"));
    {
        BoxAnswerer boxes;
        window.findChild<QPushButton *>(QStringLiteral("cmdRefresh"))->click();
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(CellText(services, 0, "Service Name"), QStringLiteral("Renamed"));
    EXPECT_EQ(Count(QStringLiteral(R"(SELECT COUNT(*) FROM "Display"
                                      WHERE "d_name" = 'Late counter' AND "d_Number" = 77)")),
              1);
    BoxAnswerer closing;
    window.close();
}

// Here the grid itself finds the session ended (a server restarted while nobody used it):
// the row is written once more on the session opened again, and nothing is said.
TEST_P(WindowAcrossReopen, TheWeightsWindowThatFindsTheSessionEndedWritesItsEditOnAFreshOne)
{
    hall::test::SeedHall(
        [this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
    hall::frmChangeWeight window(m_db, uniVni);
    window.show();
    QTableView *grid = Grid(&window, "TDBGridQueue");
    TypeIntoCell(grid, 1, "Weight", QStringLiteral("7"));
    const QString weight = QStringLiteral(R"(SELECT COUNT(*) FROM "Queue" WHERE "q_Weight" = 7)");
    EXPECT_EQ(Count(weight), 0);

    EndServerSession();
    {
        BoxAnswerer boxes;
        grid->setCurrentIndex(grid->model()->index(2, grid->currentIndex().column()));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(Count(weight), 1);
    EXPECT_EQ(m_db.Reopens(), 1);
    EXPECT_EQ(CellText(grid, 1, "Weight"), QStringLiteral("7"));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmChangeWeight-reopened"));
    {
        BoxAnswerer boxes;
        window.close();
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    }
}

// The same in the queue window: its Refresh writes the row typed before the unseen restart
// on the session opened again, without a word.
TEST_P(WindowAcrossReopen, TheQueueWindowWritesOnAFreshSessionWhatTheEndedOneRefused)
{
    hall::SystemOptions options;
    hall::frmQueue window(m_db, uniVni, options);
    window.show();
    QTableView *devices = Grid(&window, "TDBGridDisplay");
    const int rows = devices->model()->rowCount();
    for (QAction *action : devices->actions()) {
        if (action->text() == QStringLiteral("New row"))
            action->trigger();
    }
    ASSERT_EQ(devices->model()->rowCount(), rows + 1);
    TypeIntoCell(devices, rows, "Counter Name", QStringLiteral("Late counter"));
    TypeIntoCell(devices, rows, "Number", QStringLiteral("77"));

    EndServerSession();
    {
        BoxAnswerer boxes;
        window.findChild<QPushButton *>(QStringLiteral("cmdRefresh"))->click();
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(m_db.Reopens(), 1);
    EXPECT_EQ(Count(QStringLiteral(R"(SELECT COUNT(*) FROM "Display"
                                      WHERE "d_name" = 'Late counter' AND "d_Number" = 77)")),
              1);
    BoxAnswerer closing;
    window.close();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, WindowAcrossReopen, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
