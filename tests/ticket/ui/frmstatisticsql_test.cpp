// The statistics window offscreen on both engines, with a configuration database file of
// the test's own: what the load shows, which report each request hands to the report
// window, the messages of empty, refused and failed requests.
#include "ticket/ui/frmstatisticsql.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/dbwork.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/reports/reportdata.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/reports/dataenvironment.h"
#include "ticket/reports/reportquery.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reportpageview.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

using hall::frmStatisticSQL;
using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::FixtureDay;

namespace {

// The text and icon of one message box, taken when the box is shown and before it is answered, so
// tests can compare both after the request has ended.
struct Box
{
    QString text;
    QMessageBox::Icon icon;
};

// Answers every message box shown while it lives with OK, and keeps what each said.
class BoxAnswerer : public QObject
{
public:
    // The filter sits on the application object, so every widget's events pass through it,
    // including boxes opened inside nested modal loops. The destructor removes it, so only boxes
    // shown while this object lives are recorded and answered.
    BoxAnswerer() { qApp->installEventFilter(this); }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }

    // Filled in the order the boxes were shown. A box shown twice gets two entries, because each
    // Show event adds one.
    std::vector<Box> boxes;

protected:
    // Only Show events of QMessageBox are acted on. Every other watched object and event passes
    // through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is used rather than creation because by then the box's text and icon are set.
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                boxes.push_back({box->text(), box->icon()});
                // Queued, so done() runs from the box's own event loop after the show has
                // finished, and exec() returns Ok. Closing the box inside its own Show event would
                // cut across exec() before its loop starts.
                QMetaObject::invokeMethod(
                    box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        }
        // Returning false lets the Show event still reach the box, so it is laid out and shown as
        // normal.
        return false;
    }
};

// Looks a child up by object name anywhere below the window. When none is found it records a
// non-fatal failure that names it and returns null, and the test goes on.
template <typename T> T *Child(QWidget *window, const char *name)
{
    T *child = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

// Runs once per engine from GetParam(). Each test starts from the fixture's database holding the
// hall and the day's tickets, with the clock on the fixture day.
class StatisticWindow : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // The base SetUp may skip the test, for example when the engine is not available, or may
        // fail. Returning here keeps the inserts from touching a database that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window takes "today" from this clock, which is why every date picker starts on
        // FixtureDay() at load.
        m_clock.SetNow(QDateTime(FixtureDay(), QTime(15, 0)));
        QString error;
        ASSERT_TRUE(hall::test::InsertHall(m_db.Connection(), error)) << error.toStdString();
        ASSERT_TRUE(hall::test::InsertTickets(m_db.Connection(), hall::test::DayTickets(), error))
            << error.toStdString();
    }

    // Writes the configuration database file into the test folder with a year of tickets. Tests
    // that leave this out check that the window works without that file.
    void MakeCorbase()
    {
        QString error;
        ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), hall::test::YearTickets(), error))
            << error.toStdString();
    }

    // The window gets the main database, the data environment, the connection registry, the clock
    // and the data folder. show() triggers the load, and a later close() unloads it again.
    std::unique_ptr<frmStatisticSQL> Open()
    {
        auto window = std::make_unique<frmStatisticSQL>(
            m_db, m_env, m_corbase, hall::test::ProgramUniVni(), m_clock, m_dir.Path());
        window->show();
        return window;
    }

    // Clicks `button`, waits until the request's query has ended and what it brought is
    // shown, and gives back the boxes it showed.
    std::vector<Box> Click(frmStatisticSQL *window, const char *button)
    {
        // Made before the click, so boxes shown during both the click and the wait are caught. It
        // is destroyed on return, which removes the filter.
        BoxAnswerer answerer;
        QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
        // At most 30 s. If the window is still busy after that, a failure is recorded and whatever
        // boxes were shown so far are still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsBusy(); }, 30000));
        return answerer.boxes;
    }

    static void SetDays(QWidget *window, const char *first, const char *last, const QDate &from,
                        const QDate &to)
    {
        Child<QDateEdit>(window, first)->setDate(from);
        Child<QDateEdit>(window, last)->setDate(to);
    }

    static QString ShownTemplate(const frmStatisticSQL &window)
    {
        if (window.ReportWindow() == nullptr || !window.ReportWindow()->PageView()->Report())
            return QStringLiteral("<none>");
        return window.ReportWindow()->PageView()->Report()->TemplateName();
    }

    // The tests read its recordsets and its Statistic connection directly after a request, to see
    // what the window loaded.
    hall::DataEnvironment1 m_env;
    // Counts the open connections to the configuration file through MemberCount(), and closes or
    // reopens all of them the way a restore does.
    hall::CorbaseRegistry m_corbase;
};

TEST_P(StatisticWindow, LoadShowsTheCaptionsListsAndToday)
{
    MakeCorbase();
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report"));
    struct Caption
    {
        const char *name;
        QString text;
    };
    // Each entry pairs an object name with its expected caption. The loop below reads the caption
    // as a group box title, a radio button text or a label text, depending on the widget's type.
    const Caption captions[] = {
        {"Frame1", QStringLiteral("Tổng hợp giao dịch theo ngày")},
        {"Frame2", QStringLiteral("Tổng hợp giao dịch theo tháng")},
        {"Frame3", QStringLiteral("Báo cáo chi tiết")},
        {"Frame4", QStringLiteral("Biểu đồ giao dịch")},
        {"optQueueCounter_0", QStringLiteral("Theo dich vụ")},
        {"optQueueCounter_1", QStringLiteral("Theo quầy")},
        {"optDate", QStringLiteral("Số lượng phiếu từng ngày từ ngày (dd/mm/yyyy) :")},
        {"optChart_0", QStringLiteral("Theo Dịch vụ")},
        {"optChart_2", QStringLiteral("Theo thời điểm")},
        {"Label1_1", QStringLiteral("Từ ngày")},
        {"Label1_0", QStringLiteral("đến ngày")},
        {"Label1_2", QStringLiteral("Của Tháng")},
        {"Label2", QStringLiteral("năm (yyyy)")},
    };
    for (const Caption &c : captions) {
        SCOPED_TRACE(c.name);
        QWidget *widget = Child<QWidget>(window.get(), c.name);
        ASSERT_NE(widget, nullptr);
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            EXPECT_EQ(frame->title(), c.text);
        else if (auto *option = qobject_cast<QRadioButton *>(widget))
            EXPECT_EQ(option->text(), c.text);
        else
            EXPECT_EQ(qobject_cast<QLabel *>(widget)->text(), c.text);
    }
    // The options that are on right after load; the test that reopens the window expects the same
    // four again.
    for (const char *on :
         {"optQueueCounter_0", "optQueueCounter_2", "optQueueCounter_5", "optChart_0"})
        EXPECT_TRUE(Child<QRadioButton>(window.get(), on)->isChecked()) << on;

    // Twelve months plus one final entry for the whole year, so 13 items in all. It starts on "1"
    // and cannot be typed into.
    auto *month = Child<QComboBox>(window.get(), "cboMonth");
    ASSERT_EQ(month->count(), 13);
    EXPECT_EQ(month->currentText(), QStringLiteral("1"));
    EXPECT_EQ(month->itemText(11), QStringLiteral("12"));
    EXPECT_EQ(month->itemText(12), QStringLiteral("Tất cả"));
    EXPECT_FALSE(month->isEditable());
    // Six years from 2019 up to the fixture day's year, 2024, which is current. It is editable, so
    // typed text reaches the monthly request; see the test that refuses a year that is not a
    // number.
    auto *year = Child<QComboBox>(window.get(), "cboYear");
    ASSERT_EQ(year->count(), 6);
    EXPECT_EQ(year->itemText(0), QStringLiteral("2019"));
    EXPECT_EQ(year->currentText(), QStringLiteral("2024"));
    EXPECT_TRUE(year->isEditable());
    // All six pickers start on the clock's day, shown as dd/MM/yyyy, each with a calendar popup.
    for (const char *picker : {"DTPicker1_0", "DTPicker1_1", "DTPicker1_2", "DTPicker1_3",
                               "DTPicker1_4", "DTPicker1_5"}) {
        SCOPED_TRACE(picker);
        auto *edit = Child<QDateEdit>(window.get(), picker);
        EXPECT_EQ(edit->date(), FixtureDay());
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        EXPECT_TRUE(edit->calendarPopup());
    }
    // The load opened the statistics connection; the close below must shut it.
    EXPECT_TRUE(m_env.Statistic.IsOpen());
    window->resize(window->sizeHint());
    // The window's preferred width must fit within 1024 pixels.
    EXPECT_LE(window->sizeHint().width(), 1024);
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmStatisticSQL"));

    // Closing unloads: the connection closes, and the next opening loads again.
    window->close();
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    window->show();
    EXPECT_TRUE(m_env.Statistic.IsOpen());
    EXPECT_EQ(month->count(), 13);
}

TEST_P(StatisticWindow, DetailShowsTheDayInTheReportWindowAndAnEmptyPeriodLeavesIt)
{
    auto window = Open();
    const QDate d = FixtureDay();
    // A one-day period, FixtureDay() to FixtureDay(). The fixture's day tickets give 4 detail
    // rows.
    SetDays(window.get(), "DTPicker1_2", "DTPicker1_3", d, d);
    EXPECT_TRUE(Click(window.get(), "cmdPrint1").empty());
    ASSERT_NE(window->ReportWindow(), nullptr);
    EXPECT_TRUE(window->ReportWindow()->isVisible());
    auto shown = window->ReportWindow()->PageView()->Report();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TemplateName(), QStringLiteral("crptdetailservice.rpt"));
    EXPECT_EQ(shown->Rows().rows.size(), 4u);
    // Parameters 1 and 2 are the first and last day in dd/MM/yyyy form, here both 05/03/2024.
    // Parameter 3 stays empty.
    EXPECT_EQ(shown->ParameterField(1), QStringLiteral("05/03/2024"));
    EXPECT_EQ(shown->ParameterField(2), QStringLiteral("05/03/2024"));
    EXPECT_EQ(shown->ParameterField(3), QString());
    window->ReportWindow()->resize(1000, 700);
    hall::test::SaveScreenshot(window->ReportWindow(), QStringLiteral("detail"));

    // Per counter: the other template, rows without the ticket number.
    Child<QRadioButton>(window.get(), "optQueueCounter_4")->click();
    EXPECT_TRUE(Click(window.get(), "cmdPrint1").empty());
    shown = window->ReportWindow()->PageView()->Report();
    EXPECT_EQ(shown->TemplateName(), QStringLiteral("crptdetailcounter.rpt"));
    // Column() returns -1 for a missing name, so the counter template's rows carry no ticket
    // number.
    EXPECT_EQ(shown->Rows().Column(QStringLiteral("TicketNo")), -1);
    EXPECT_EQ(shown->Rows().rows.size(), 4u);

    // A last day before the first: the message, and the report window keeps its report.
    SetDays(window.get(), "DTPicker1_2", "DTPicker1_3", d, d.addDays(-1));
    // A last day before the first day finds no rows. The only result is a box with no icon, and
    // the same report pointer stays in the report window.
    const std::vector<Box> boxes = Click(window.get(), "cmdPrint1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No record to view."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(window->ReportWindow()->PageView()->Report(), shown);
}

TEST_P(StatisticWindow, TheOptionsChooseTheTemplates)
{
    auto window = Open();
    const QDate d = FixtureDay();
    // Two-day periods for the totals frame and the chart frame, so every case below finds rows.
    SetDays(window.get(), "DTPicker1_0", "DTPicker1_1", d, d.addDays(1));
    SetDays(window.get(), "DTPicker1_4", "DTPicker1_5", d, d.addDays(1));
    struct Case
    {
        const char *option;
        const char *button;
        const char *shown;
    };
    const Case cases[] = {
        {"optQueueCounter_0", "cmdPrint2", "crpttotalservice.rpt"},
        {"optQueueCounter_1", "cmdPrint2", "crpttotalcounter.rpt"},
        // optDate clears both options of its frame: the totals are then per counter.
        {"optDate", "cmdPrint2", "crpttotalcounter.rpt"},
        {"optChart_0", "cmdPrint4", "chartbyservice.rpt"},
        {"optChart_1", "cmdPrint4", "chartbycounter.rpt"},
        {"optChart_2", "cmdPrint4", "chartbytime.rpt"},
    };
    // Each option is clicked first, then its frame's button, so each case shows the template that
    // the option just chosen selects.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        Child<QRadioButton>(window.get(), c.option)->click();
        EXPECT_TRUE(Click(window.get(), c.button).empty());
        EXPECT_EQ(ShownTemplate(*window), QString::fromLatin1(c.shown));
        window->ReportWindow()->resize(1000, 700);
        hall::test::SaveScreenshot(window->ReportWindow(), QString::fromLatin1(c.shown));
    }
    // After the optDate case, both options of the first frame are off.
    EXPECT_FALSE(Child<QRadioButton>(window.get(), "optQueueCounter_0")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(window.get(), "optQueueCounter_1")->isChecked());
}

TEST_P(StatisticWindow, RejectedQueryShowsTheDriversTextInACriticalBox)
{
    auto window = Open();
    // The archive gone from under the counts.
    Exec(QStringLiteral(R"(ALTER TABLE "qData" RENAME TO "qGone")"));
    // The chart request reads the renamed table, so it fails. The test expects one critical box
    // with the driver's text, a log line prefixed "ShowChartReport: ", and no report window.
    const std::vector<Box> boxes = Click(window.get(), "cmdPrint4");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_TRUE(LogText().contains("ShowChartReport: "));
    EXPECT_EQ(window->ReportWindow(), nullptr);
}

TEST_P(StatisticWindow, MonthlyCountsAreTheTicketsTheHallServed)
{
    // The configuration file holds a year of tickets the hall never served here: the main
    // program writes its tickets into the main database only.
    MakeCorbase();
    auto window = Open();
    // The whole-year entry for 2024, so the request covers the March tickets of the main database.
    Child<QComboBox>(window.get(), "cboMonth")->setCurrentText(QStringLiteral("Tất cả"));
    Child<QComboBox>(window.get(), "cboYear")->setCurrentText(QStringLiteral("2024"));
    EXPECT_TRUE(Click(window.get(), "cmdPrint3").empty());
    ASSERT_NE(window->ReportWindow(), nullptr);
    auto shown = window->ReportWindow()->PageView()->Report();
    ASSERT_NE(shown, nullptr);
    // A built-in template, named without a .rpt file.
    EXPECT_EQ(shown->TemplateName(), QStringLiteral("CrptService"));
    EXPECT_EQ(shown->Title(),
              QStringLiteral("Số lượng phiếu từng ngày trong năm 2024 của từng dịch vụ."));
    // The main database's served March tickets: services 1 and 2.
    EXPECT_EQ(&shown->Rows(), &m_env.rsService);
    // The report shows the environment's own rsService object, compared by address, so its rows
    // are the recordset the request filled.
    ASSERT_EQ(m_env.rsService.rows.size(), 2u);
    // Column() finds each column by name; the row values below are read through these indices.
    const int month = m_env.rsService.Column(QStringLiteral("mDate"));
    const int quantity = m_env.rsService.Column(QStringLiteral("Quantity"));
    qint64 served = 0;
    for (const QVariantList &row : m_env.rsService.rows) {
        EXPECT_EQ(row.value(month).toInt(), 3);
        served += row.value(quantity).toLongLong();
    }
    EXPECT_EQ(served, 9); // every ticket of the day table was served, the unfinished one too
    window->ReportWindow()->resize(1000, 700);
    hall::test::SaveScreenshot(window->ReportWindow(), QStringLiteral("CrptService"));

    // The per-counter monthly option gives the counter template, with a title that names only the
    // year.
    Child<QRadioButton>(window.get(), "optQueueCounter_3")->click();
    EXPECT_TRUE(Click(window.get(), "cmdPrint3").empty());
    shown = window->ReportWindow()->PageView()->Report();
    EXPECT_EQ(shown->TemplateName(), QStringLiteral("CRptCounter"));
    EXPECT_EQ(shown->Title(), QStringLiteral("( Trong năm 2024 )"));
    EXPECT_EQ(m_env.rsCounter.rows.size(), 2u);
    hall::test::SaveScreenshot(window->ReportWindow(), QStringLiteral("CRptCounter"));
}

TEST_P(StatisticWindow, EachOpeningStartsWithTheWindowsOwnChoices)
{
    auto window = Open();
    // Other choices are made in every group, then the window is closed and shown again.
    for (const char *other :
         {"optQueueCounter_1", "optQueueCounter_3", "optQueueCounter_4", "optChart_2"})
        Child<QRadioButton>(window.get(), other)->click();
    window->close();
    window->show();
    for (const char *start :
         {"optQueueCounter_0", "optQueueCounter_2", "optQueueCounter_5", "optChart_0"})
        EXPECT_TRUE(Child<QRadioButton>(window.get(), start)->isChecked()) << start;
    // optDate is not among the start choices either; a reopen turns it off and turns
    // optQueueCounter_0 back on.
    Child<QRadioButton>(window.get(), "optDate")->click();
    window->close();
    window->show();
    EXPECT_TRUE(Child<QRadioButton>(window.get(), "optQueueCounter_0")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(window.get(), "optDate")->isChecked());
}

TEST_P(StatisticWindow, MonthlyRefusesATypedYearThatIsNotANumber)
{
    MakeCorbase();
    auto window = Open();
    auto *year = Child<QComboBox>(window.get(), "cboYear");
    year->lineEdit()->clear();
    // Typed character by character, so the year box holds text that is not four digits. The box
    // text shows the request is refused before any query: rsService stays empty and no report
    // window is made.
    QTest::keyClicks(year->lineEdit(), QStringLiteral("2024 OR 1=1"));
    const std::vector<Box> boxes = Click(window.get(), "cmdPrint3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Please enter year as 'yyyy' format."));
    EXPECT_EQ(window->ReportWindow(), nullptr);
    EXPECT_TRUE(m_env.rsService.empty());
}

TEST_P(StatisticWindow, MonthlyWithoutRowsHandsOverTheTitleButShowsNothing)
{
    MakeCorbase();
    auto window = Open();
    // A year with no tickets, with the month left on its start value 1.
    Child<QComboBox>(window.get(), "cboYear")->setCurrentText(QStringLiteral("2019"));
    const std::vector<Box> boxes = Click(window.get(), "cmdPrint3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No record to view."));
    ASSERT_NE(window->ReportWindow(), nullptr);
    // The report window exists and holds the source with its title, "( Tháng 1 năm 2019 )", but it
    // is never shown, and the no-record box is the only result.
    EXPECT_FALSE(window->ReportWindow()->isVisible());
    ASSERT_NE(window->ReportWindow()->ReportSource(), nullptr);
    EXPECT_EQ(window->ReportWindow()->ReportSource()->Title(),
              QStringLiteral("( Tháng 1 năm 2019 )"));
}

TEST_P(StatisticWindow, ClosingTheReportWindowReleasesTheBuiltInTemplates)
{
    MakeCorbase();
    auto window = Open();
    Child<QComboBox>(window.get(), "cboMonth")->setCurrentText(QStringLiteral("Tất cả"));
    Click(window.get(), "cmdPrint3");
    ASSERT_NE(window->ReportWindow(), nullptr);
    // A weak pointer, so the test can see whether anything still owns the report after its window
    // goes.
    const std::weak_ptr<hall::ReportLayout> first = window->ReportWindow()->PageView()->Report();
    window->ReportWindow()->close();
    // ReportWindow() turns null only once the closed window has been deleted, which happens as
    // events run, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ReportWindow() == nullptr; }, 5000));
    EXPECT_TRUE(first.expired());

    // A new monthly request after the close must build a fresh report, titled for month 3.
    Child<QComboBox>(window.get(), "cboMonth")->setCurrentText(QStringLiteral("3"));
    EXPECT_TRUE(Click(window.get(), "cmdPrint3").empty());
    ASSERT_NE(window->ReportWindow(), nullptr);
    auto shown = window->ReportWindow()->PageView()->Report();
    EXPECT_EQ(shown->Title(), QStringLiteral("( Tháng 3 năm 2024 )"));
    EXPECT_EQ(m_env.rsService.rows.size(), 2u);
}

TEST_P(StatisticWindow, ARestoreClosesTheConnectionAndOpensItAgain)
{
    MakeCorbase();
    auto window = Open();
    // Opening the window registered exactly one connection to the configuration file.
    ASSERT_EQ(m_corbase.MemberCount(), 1);
    EXPECT_TRUE(m_env.Statistic.IsOpen());

    // What a restore does around its copy: every connection closed, the file replaced,
    // every connection opened again.
    m_corbase.CloseAll();
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    QString error;
    // The replacement file holds only the day's tickets, standing in for the file a restore copies
    // in.
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), hall::test::DayTickets(), error))
        << error.toStdString();
    // ReopenAll() must reopen the window's statistics connection too, and the next request then
    // works on the new file.
    ASSERT_TRUE(m_corbase.ReopenAll());
    EXPECT_TRUE(m_env.Statistic.IsOpen());
    Child<QComboBox>(window.get(), "cboMonth")->setCurrentText(QStringLiteral("3"));
    EXPECT_TRUE(Click(window.get(), "cmdPrint3").empty());
    EXPECT_EQ(m_env.rsService.rows.size(), 2u);

    // Closing the window removes its connection from the registry and closes it.
    window->close();
    EXPECT_EQ(m_corbase.MemberCount(), 0);
    EXPECT_FALSE(m_env.Statistic.IsOpen());
}

TEST_P(StatisticWindow, WithoutTheConfigurationFileEveryRequestStillWorks)
{
    auto window = Open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Child<QComboBox>(window.get(), "cboMonth")->count(), 13);
    EXPECT_EQ(Child<QComboBox>(window.get(), "cboYear")->count(), 6);
    // No configuration file exists in this test, and none is made: the registry stays empty, yet
    // the monthly and chart requests still show reports.
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("Corbase.mdb"))));
    EXPECT_EQ(m_corbase.MemberCount(), 0);
    Child<QComboBox>(window.get(), "cboMonth")->setCurrentText(QStringLiteral("3"));
    EXPECT_TRUE(Click(window.get(), "cmdPrint3").empty());
    EXPECT_EQ(m_env.rsService.rows.size(), 2u);

    const QDate d = FixtureDay();
    SetDays(window.get(), "DTPicker1_4", "DTPicker1_5", d, d);
    EXPECT_TRUE(Click(window.get(), "cmdPrint4").empty());
    EXPECT_EQ(ShownTemplate(*window), QStringLiteral("chartbyservice.rpt"));
}

TEST_P(StatisticWindow, AClosedMainDatabaseIsSaidByTheMonthlyRequest)
{
    MakeCorbase();
    auto window = Open();
    m_db.CloseDatabase();
    // The monthly request checks the main database first. A closed one gives a warning box and no
    // report window.
    const std::vector<Box> boxes = Click(window.get(), "cmdPrint3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error on open database."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->ReportWindow(), nullptr);
}

// A request still reading when its window closes, or goes as at the program's end, is
// cancelled on the worker's connection: the worker ends at once, and its rows open nothing.
TEST_P(StatisticWindow, ClosingTheWindowCancelsItsQueryAndItsRowsOpenNothing)
{
    using namespace std::chrono_literals;
    // The services' table behind a view that takes minutes to read.
    Exec(QStringLiteral(R"(ALTER TABLE "Queue" RENAME TO "QueueSlow")"));
    // Each engine gets a slow view. On SQLite, a recursive count up to 2,000,000,000 is run for
    // the rows it filters. On PostgreSQL, pg_sleep(300) holds the query for 300 s.
    Exec(GetParam() == Engine::Sqlite
             ? QStringLiteral(R"(CREATE VIEW "Queue" AS SELECT q.* FROM "QueueSlow" q
                   WHERE (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c
                          WHERE n < 2000000000) SELECT count(*) FROM c) > 0)")
             : QStringLiteral(R"(CREATE VIEW "Queue" AS SELECT q.* FROM "QueueSlow" q,
                   (SELECT pg_sleep(300)) AS s)"));
    // On PostgreSQL this waits until a backend of the test database is seen in the PgSleep wait,
    // which proves the query is running before the window is closed.
    const auto reading = [this] {
        // SQLite stops a statement started after the cancel as well.
        return GetParam() == Engine::Sqlite ||
               Scalar(
                   QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND wait_event = 'PgSleep'"))
                       .toInt() > 0;
    };
    // false closes the window and keeps the object to inspect. true destroys the window, as at the
    // program's end.
    for (const bool windowGoes : {false, true}) {
        SCOPED_TRACE(windowGoes ? "the window goes" : "the window closes");
        // Covers the whole round, so a box from the cancelled request, even a late one, would be
        // counted.
        BoxAnswerer answerer;
        auto window = Open();
        SetDays(window.get(), "DTPicker1_0", "DTPicker1_1", FixtureDay(), FixtureDay());
        QTest::mouseClick(Child<QPushButton>(window.get(), "cmdPrint2"), Qt::LeftButton);
        // Busy at once after the click, because the query runs on the worker and not in the click
        // handler.
        ASSERT_TRUE(window->IsBusy());
        ASSERT_TRUE(QTest::qWaitFor(reading, 30000));
        if (windowGoes) {
            window.reset();
        } else {
            window->close();
            // Closing ends the busy state and enables the button again at once, without waiting
            // for the worker.
            EXPECT_FALSE(window->IsBusy());
            EXPECT_TRUE(Child<QPushButton>(window.get(), "cmdPrint2")->isEnabled());
        }
        // Generous: the query alone would run for minutes.
        ASSERT_TRUE(hall::ReportQuery::WaitForGivenUp(QDeadlineTimer(60s)));
        // Delivers anything the worker queued before it gave up, so a late result that would open
        // a report window gets its chance before the count below.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (window) {
            EXPECT_EQ(window->ReportWindow(), nullptr);
        }
        // Counts report windows among all top-level widgets. This also covers the round where the
        // window is gone and its ReportWindow() cannot be asked.
        int reports = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            reports += qobject_cast<hall::frmRptReview *>(top) != nullptr ? 1 : 0;
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(answerer.boxes.empty());
    }
}

// Every StatisticWindow test runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, StatisticWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
