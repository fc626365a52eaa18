// The report window's file dialogs over a data folder in use: "Export PDF" starts in the
// user's Documents or home folder, never the working folder, and listing the data folder,
// from it or from the print dialog's file button, leaves the locks SQLite holds on the
// hall's database and Corbase.mdb; the print dialog refuses the hall's database as its output
// file before Qt's own test of that file opens it.
#include "ticket/ui/frmrptreview.h"

#include "engine/db/database.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatabase.h"
#include "tests/support/livedatafolder.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reporttemplates.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

using hall::test::BoxAnswerer;
using hall::test::BrowseCheck;
using hall::test::BrowseToDataFolder;
using hall::test::DialogAnswerer;
using hall::test::LiveDataFolder;

namespace {

std::shared_ptr<hall::ReportLayout> ChartReport()
{
    auto rows = std::make_shared<hall::ReportRows>();
    rows->columns = QStringList{QStringLiteral("ServiceId"), QStringLiteral("q_Name"),
                                QStringLiteral("Quantity")};
    rows->rows = {{1, QStringLiteral("Deposit"), 17}};
    auto report =
        hall::OpenReportTemplate(QStringLiteral("chartbyservice.rpt"), hall::test::ProgramUniVni());
    report->SetRows(rows);
    return report;
}

// Counts the opens of files, through any of their names, and the files made in a folder,
// as the kernel reports them (inotify): whoever opened them, the process itself too.
class OpenWatch
{
public:
    OpenWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool WatchOpens(const QString &file)
    {
        return m_fd >= 0 &&
               ::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN) >= 0;
    }
    bool WatchMade(const QString &folder)
    {
        return m_fd >= 0 &&
               ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE) >= 0;
    }
    // The events reported since the last call; -1 when they could not be read.
    int Events()
    {
        alignas(struct inotify_event) char buffer[4096];
        int events = 0;
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0)
                return errno == EAGAIN ? events : -1;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                ++events;
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
    }

private:
    int m_fd = -1;
};

} // namespace

TEST(frmRptReviewExport, TheDialogStartsAtHomeAndLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live; // the working folder is the data folder; home has no Documents
    ASSERT_TRUE(live.IsLive());
    hall::frmRptReview window;
    window.rtpType(ChartReport());
    window.ShowReport();

    BrowseCheck check;
    QString proposed;
    DialogAnswerer<QFileDialog> answer(
        [&, browse = BrowseToDataFolder(live, check)](QFileDialog &dialog) {
            proposed = dialog.selectedFiles().value(0);
            browse(dialog);
        });
    window.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
    EXPECT_EQ(check.shown, 1);
    EXPECT_EQ(check.startFolder, QDir(live.Home()).absolutePath());
    EXPECT_EQ(proposed, QDir(live.Home()).filePath(QStringLiteral("chartbyservice.pdf")));
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}

// The print dialog's "Output file" box has a completer over a file model of the dialog's
// own: the data folder typed into it, or the name Qt proposes there (the working folder's,
// which is the data folder) shortened by its suffix, lists the folder, and that listing
// too leaves the locks.
TEST(frmRptReviewExport, ThePrintDialogsOutputFileBoxLeavesTheLocksOfWhatItLists)
{
    struct Case
    {
        const char *name;
        bool shorten; // else typed
    };
    for (const Case &c : {Case{"the folder typed", false}, Case{"a name shortened", true}}) {
        SCOPED_TRACE(c.name);
        LiveDataFolder live;
        ASSERT_TRUE(live.IsLive());
        hall::frmRptReview window;
        window.rtpType(ChartReport());
        window.ShowReport();

        bool found = false;
        bool listed = false;
        int locksAfter = -1;
        DialogAnswerer<QPrintDialog> print([&](QPrintDialog &dialog) {
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *model = box != nullptr ? box->findChild<QFileSystemModel *>() : nullptr;
            found = model != nullptr && box->isEnabled();
            if (found) {
                if (c.shorten) {
                    box->setText(QDir(live.Path()).filePath(QStringLiteral("chartbyservice.pdf")));
                    for (int i = 0; i < 4; ++i)
                        QTest::keyClick(box, Qt::Key_Backspace);
                } else {
                    box->clear();
                    QTest::keyClicks(box, live.Path() + QLatin1Char('/'));
                }
                // Every entry of the folder in the model: each one's icon and type were asked.
                const qsizetype entries =
                    QDir(live.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
                listed = QTest::qWaitFor(
                    [&] {
                        const QModelIndex folder = model->index(live.Path());
                        return folder.isValid() && model->rowCount(folder) >= entries;
                    },
                    10000);
                locksAfter = live.Locks();
            }
            dialog.reject();
        });
        window.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        EXPECT_EQ(print.Shown(), 1);
        ASSERT_TRUE(found);
        EXPECT_TRUE(listed);
        EXPECT_EQ(locksAfter, live.HeldLocks());
    }
}

// The print dialog's button beside its output file opens a file dialog of Qt's own making:
// browsed to the data folder, it too leaves the locks.
TEST(frmRptReviewExport, ThePrintDialogsFileButtonLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    hall::frmRptReview window;
    window.rtpType(ChartReport());
    window.ShowReport();

    BrowseCheck check;
    DialogAnswerer<QFileDialog> files(BrowseToDataFolder(live, check));
    bool clicked = false;
    DialogAnswerer<QPrintDialog> print([&clicked](QPrintDialog &dialog) {
        // Offscreen there is no printer but the file: its button is on.
        auto *browse = dialog.findChild<QToolButton *>(QStringLiteral("fileBrowser"));
        if (browse != nullptr && browse->isEnabled()) {
            clicked = true;
            browse->click();
        }
        dialog.reject();
    });
    window.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
    EXPECT_EQ(print.Shown(), 1);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(check.shown, 1);
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}

// The hall's database typed as the print dialog's output file, by any of its names, is
// refused with a box inside the dialog when OK or Enter is pressed, before Qt's own test of
// that file (which opens it for writing, and would end SQLite's locks): nothing opens or
// makes a file of the database, the locks stay, the dialog stays open and nothing prints.
TEST(frmRptReviewExport, ThePrintDialogRefusesTheHallsDatabaseAsItsOutputFile)
{
    hall::test::TestDir data;
    hall::test::TestDir home;
    hall::test::FakeClock clock;
    hall::Database db(data.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = data.File(QStringLiteral("Orv6.8.sqlite"));
    const int held = hall::test::OwnSqliteLocks(file);
    ASSERT_EQ(held, 2);
    QDir().mkpath(data.File(QStringLiteral("Data")));
    const QString linked = data.File(QStringLiteral("Data/report.pdf"));
    const QString sameFile = data.File(QStringLiteral("Data/sameFile.pdf"));
    const QString fromHome = QDir(home.Path()).filePath(QStringLiteral("home.pdf"));
    for (const QString &link : {linked, fromHome})
        ASSERT_EQ(
            ::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(sameFile).constData()),
              0);
    // As when a program starts from its data folder; Qt's test opens a relative name there,
    // the printer writes it under the home folder.
    const QString oldWorking = QDir::currentPath();
    const QByteArray oldHome = qgetenv("HOME");
    QDir::setCurrent(data.Path());
    qputenv("HOME", QFile::encodeName(home.Path()));

    struct Case
    {
        const char *name;
        QString typed;
        bool enter; // else OK clicked
    };
    const Case cases[] = {
        {"the file", file, false},
        {"the file, Enter", file, true},
        {"its log", file + QStringLiteral("-wal"), false},
        {"its shared memory", file + QStringLiteral("-shm"), false},
        {"its rollback journal, not there", file + QStringLiteral("-journal"), false},
        {"a link to it", linked, false},
        {"another name of it", sameFile, true},
        {"its name in the working folder", QStringLiteral("Orv6.8.sqlite"), false},
        {"a link in the home folder", QStringLiteral("home.pdf"), false},
    };
    OpenWatch watch;
    for (const QString &name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        ASSERT_TRUE(watch.WatchOpens(name));
    ASSERT_TRUE(watch.WatchMade(data.Path()));
    const qint64 size = QFileInfo(file).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hall::frmRptReview window;
        window.rtpType(ChartReport());
        window.ShowReport();

        bool pressed = false;
        bool stayedOpen = false;
        BoxAnswerer boxes{QMessageBox::No, QMessageBox::No}; // Qt's "overwrite?": no
        boxes.onShown = [first = &c == &cases[0]](const BoxAnswerer::Box &) {
            if (!first)
                return;
            // Once the box is laid out: before its answer, which was not asked for yet.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox *>(window) != nullptr && window->isVisible())
                    QMetaObject::invokeMethod(
                        window,
                        [window] {
                            hall::test::SaveScreenshot(window,
                                                       QStringLiteral("print_live_refused_box"));
                        },
                        Qt::QueuedConnection);
                if (qobject_cast<QPrintDialog *>(window) != nullptr && window->isVisible())
                    hall::test::SaveScreenshot(window, QStringLiteral("print_live_refused"));
            }
        };
        DialogAnswerer<QPrintDialog> print([&](QPrintDialog &dialog) {
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *buttons = dialog.findChild<QDialogButtonBox *>();
            if (printers == nullptr || box == nullptr || buttons == nullptr) {
                dialog.reject();
                return;
            }
            printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
            box->setText(c.typed);
            pressed = box->isEnabled();
            if (c.enter) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                buttons->button(QDialogButtonBox::Ok)->click();
            }
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.reject();
        });
        window.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        EXPECT_EQ(print.Shown(), 1);
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(boxes.Boxes().size(), 1) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        if (!boxes.Boxes().isEmpty()) {
            EXPECT_EQ(boxes.Boxes().constFirst().icon, QMessageBox::Critical);
            EXPECT_TRUE(
                boxes.Boxes().constFirst().text.contains(QStringLiteral("the program's database")))
                << boxes.Boxes().constFirst().text.toStdString();
        }
        EXPECT_EQ(watch.Events(), 0);
        EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
        watch.Events(); // that look's own opens, from a child process
        EXPECT_FALSE(window.IsBusy());
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
    QDir::setCurrent(oldWorking);
    qputenv("HOME", oldHome);
}
