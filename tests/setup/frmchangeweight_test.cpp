// The service weights window on both engines: the "Set" boxes with their refusals, typing
// in the grid where only the delay and the weight take it, and "Apply".
#include "setup/ui/frmchangeweight.h"

#include "engine/db/univnidb.h"
#include "engine/vni/univni.h"
#include "setup/serviceweights.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/seededhall.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BoxAnswerer;
using hall::test::CellText;
using hall::test::Engine;

namespace {

// Each test seeds the hall in one database engine, loads the UniVni table from the program folder,
// and opens the weights window on that database.
class WeightsWindow : public hall::test::DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // When the base fixture skipped this engine or failed, nothing is seeded and no window is
        // opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        hall::test::SeedHall(
            [this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
        window = std::make_unique<hall::frmChangeWeight>(m_db, uniVni);
        window->show();
    }
    void TearDown() override
    {
        // The window, built on m_db, is destroyed before the database fixture tears down the
        // connection it reads through.
        window.reset();
        DbFixture::TearDown();
    }

    QTableView *Grid() { return window->findChild<QTableView *>(QStringLiteral("TDBGridQueue")); }
    // This types into a line edit and clicks a button, both found by object name as the form names
    // them.
    void Set(const char *box, const char *button, const QString &text)
    {
        window->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(text);
        window->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // Every service's value of `column` in q_Number order, as "1,1,1,1" (a null empty).
    QString Column(const char *column)
    {
        // This reads straight from the table rather than the grid, so it shows what was actually
        // written. Four nulls come back as ",,,".
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(QStringLiteral(R"(SELECT "%1" FROM "Queue" ORDER BY "q_Number")")
                                   .arg(QLatin1String(column))));
        QStringList values;
        while (query.next())
            values << (query.value(0).isNull() ? QString() : query.value(0).toString());
        return values.join(QLatin1Char(','));
    }

    hall::UniVniTable uniVni;
    std::unique_ptr<hall::frmChangeWeight> window;
};

} // namespace

// Delays are rounded half to even: 2.5 gives 2 and 3.5 gives 4. Text that is not a number is
// stored as 0 with no box. Values -1 and 40000 raise one warning and leave the column as it was.
// For the weight, 0, empty text and "abc" are all refused, and only the accepted 1 is written to
// every service.
TEST_P(WeightsWindow, TheSetButtonsRoundHalvesToEvenAndRefuseWhatIsOutOfBounds)
{
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmChangeWeight"));
    const struct
    {
        const char *text;
        const char *stored; // nothing when refused: the values before stay
    } delays[] = {{"2.5", "2,2,2,2"},
                  {"3.5", "4,4,4,4"},
                  {"-1", nullptr},
                  {"abc", "0,0,0,0"},
                  {"40000", nullptr}};
    for (const auto &c : delays) {
        SCOPED_TRACE(c.text);
        const QString before = Column("q_Delay");
        // The answerer records each message box shown while it lives. A new one per case keeps
        // only that case's boxes.
        BoxAnswerer boxes;
        Set("txtDelay", "cmdSetDelay", QString::fromLatin1(c.text));
        if (c.stored != nullptr) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
            EXPECT_EQ(Column("q_Delay"), QString::fromLatin1(c.stored));
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1);
            EXPECT_EQ(boxes.Boxes()[0].text, hall::weighttext::kInvalidDelay);
            EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
            EXPECT_EQ(Column("q_Delay"), before);
        }
        // The grid is read again in both cases.
        EXPECT_EQ(CellText(Grid(), 0, "DelayTime(s)"),
                  Column("q_Delay").section(QLatin1Char(','), 0, 0));
    }

    for (const char *refused : {"0", "", "abc"}) {
        SCOPED_TRACE(refused);
        BoxAnswerer boxes;
        Set("txtWeight", "setWeight", QString::fromLatin1(refused));
        EXPECT_EQ(boxes.Texts(), QStringList{hall::weighttext::kInvalidWeight});
        EXPECT_EQ(Column("q_Weight"), QStringLiteral(",,,")); // still null everywhere
    }
    BoxAnswerer none;
    Set("txtWeight", "setWeight", QStringLiteral("1"));
    EXPECT_TRUE(none.Boxes().isEmpty());
    EXPECT_EQ(Column("q_Weight"), QStringLiteral("1,1,1,1"));
}

TEST_P(WeightsWindow, OnlyDelayAndWeightTakeTypingAndARowIsWrittenWhenLeft)
{
    QTableView *grid = Grid();
    const QStringList shown = {QStringLiteral("Service Name"), QStringLiteral("Number"),
                               QStringLiteral("Description"),  QStringLiteral("Button"),
                               QStringLiteral("Active"),       QStringLiteral("DelayTime(s)"),
                               QStringLiteral("Weight"),       QStringLiteral("Notes")};
    for (const QString &caption : shown) {
        SCOPED_TRACE(caption.toStdString());
        const int column = hall::test::CaptionColumn(grid, caption);
        ASSERT_FALSE(grid->isColumnHidden(column));
        const Qt::ItemFlags flags = grid->model()->flags(grid->model()->index(0, column));
        // Only these two columns may accept input, whether by editing or by check box; "Active"
        // must be neither editable nor checkable.
        const bool typed =
            caption == QStringLiteral("DelayTime(s)") || caption == QStringLiteral("Weight");
        EXPECT_EQ(bool(flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)), typed);
    }
    // A click on "Active" changes nothing.
    const QModelIndex active =
        grid->model()->index(0, hall::test::CaptionColumn(grid, QStringLiteral("Active")));
    // Because "Active" takes no input, a check-state change on it is refused.
    EXPECT_FALSE(grid->model()->setData(active, Qt::Unchecked, Qt::CheckStateRole));
    // The weight column is drawn on a pink background that marks it as typed into.
    EXPECT_EQ(grid->model()
                  ->index(0, hall::test::CaptionColumn(grid, QStringLiteral("Weight")))
                  .data(Qt::BackgroundRole)
                  .value<QColor>(),
              QColor(255, 192, 192));

    hall::test::TypeIntoCell(grid, 1, "Weight", QStringLiteral("7"));
    hall::test::TypeIntoCell(grid, 1, "DelayTime(s)", QStringLiteral("30"));
    // Typed values are held until the current row changes, so row 1 is not written yet.
    EXPECT_EQ(Column("q_Weight"), QStringLiteral(",,,")); // not yet: the row is still current
    // Moving to row 2 in the same column makes row 1, the service with q_Number 2, write its
    // weight and delay.
    grid->setCurrentIndex(grid->model()->index(2, grid->currentIndex().column()));
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "q_Weight" FROM "Queue" WHERE "q_Number" = 2)")).toInt(),
        7);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "q_Delay" FROM "Queue" WHERE "q_Number" = 2)")).toInt(),
        30);

    // A typed weight still pending is written when the window closes.
    hall::test::TypeIntoCell(grid, 3, "Weight", QStringLiteral("9"));
    window->close();
    EXPECT_EQ(Column("q_Weight"), QStringLiteral(",7,,9"));
}

// "Apply" only shows an information box saying "Done."; the delays and weights in the table stay
// as they were.
TEST_P(WeightsWindow, ApplySaysDoneAndWritesNothing)
{
    const QString before = Column("q_Delay") + Column("q_Weight");
    BoxAnswerer boxes;
    window->findChild<QPushButton *>(QStringLiteral("cmdApply"))->click();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Done."));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);
    EXPECT_EQ(Column("q_Delay") + Column("q_Weight"), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, WeightsWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
