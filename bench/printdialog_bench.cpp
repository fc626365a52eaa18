// The hall while the report window's print dialog opens: the main loop runs 30 keypads on
// the emulated bus, their replies paced at 9600 baud, while the print dialog is opened and
// closed five times. The dialog is made and shown on the hall's thread; its own loop runs
// the hall again once it is up. Prints, for each opening, how long the hall's thread was
// held before the dialog ran its loop, and the longest gap between two frames on the bus
// while the dialog opened and stood for half a second (target: the first no longer than the
// later ones). With --prepared the program's preparation of printing (PreparePrinting) runs
// first, as the main program's start does before the hall runs, and its time is printed.
// Makes its own SQLite database in a temporary folder. Run by hand under a display
// (xvfb-run -a bench_print_dialog [--prepared]); offscreen without one.
#include "bench/benchsupport.h"
#include "bench/pacedhall.h"
#include "engine/shared/ui/filedialogs.h"
#include "engine/vni/univni.h"
#include "mainapp/mainloop.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/printdialog.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reporttemplates.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr int kOpenings = 5;
constexpr auto kDialogStands = 500ms; // its file list gathers meanwhile

std::shared_ptr<hall::ReportLayout> ServiceChart(const hall::UniVniTable &uni)
{
    auto rows = std::make_shared<hall::ReportRows>();
    rows->columns = QStringList{QStringLiteral("ServiceId"), QStringLiteral("q_Name"),
                                QStringLiteral("Quantity")};
    rows->rows = {{1, QStringLiteral("Deposit"), 17}, {2, QStringLiteral("Loans"), 5}};
    auto report = hall::OpenReportTemplate(QStringLiteral("chartbyservice.rpt"), uni);
    report->SetRows(rows);
    return report;
}

// Closes each print dialog kDialogStands after its loop first runs, and notes when that was.
class DialogCloser final : public ::QObject
{
public:
    DialogCloser() { qApp->installEventFilter(this); }
    ~DialogCloser() override { qApp->removeEventFilter(this); }
    DialogCloser(const DialogCloser &) = delete;
    DialogCloser &operator=(const DialogCloser &) = delete;

    QElapsedTimer sinceTrigger;
    qint64 loopRanAt = -1;

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QPrintDialog *>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show)
            return false;
        QPointer<QPrintDialog> target(dialog);
        QMetaObject::invokeMethod(
            dialog,
            [this, target] {
                loopRanAt = sinceTrigger.elapsed();
                QTimer::singleShot(kDialogStands, target, [target] {
                    if (target)
                        target->reject();
                });
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool prepared = argc > 1 && std::strcmp(argv[1], "--prepared") == 0;
    QApplication app(argc, argv);
    const hall::NameOnlyFileDialogs fileLists; // as every program with windows holds
    if (prepared) {
        QElapsedTimer preparing;
        preparing.start();
        hall::PreparePrinting();
        std::printf("preparing printing: %lld ms\n", static_cast<long long>(preparing.elapsed()));
    }
    hall::bench::PacedKeypadHall hall(kUnits);
    if (!hall.opened) {
        std::fprintf(stderr, "the database or the port did not open\n");
        return 1;
    }
    hall::MainLoop loop(hall.engine, {nullptr, nullptr, &hall.port, {}, {}});
    loop.Start();
    hall::frmRptReview window;
    window.rtpType(ServiceChart(hall.uni));
    window.ShowReport();

    hall::bench::BusGaps gaps(hall.emulator);
    QEventLoop events;
    QTimer::singleShot(2s, &events, &QEventLoop::quit); // the walk settles
    events.exec();
    gaps.Start();
    QTimer::singleShot(1s, &events, &QEventLoop::quit);
    events.exec();
    std::printf("longest bus gap without a dialog: %lld ms\n",
                static_cast<long long>(gaps.Longest()));

    DialogCloser closer;
    auto *print = window.findChild<QAction *>(QStringLiteral("actPrint"));
    for (int i = 0; i < kOpenings; ++i) {
        gaps.Start();
        closer.loopRanAt = -1;
        closer.sinceTrigger.start();
        print->trigger(); // returns when the dialog is closed
        std::printf("opening %d: hall's thread held %lld ms, longest bus gap %lld ms\n", i + 1,
                    static_cast<long long>(closer.loopRanAt),
                    static_cast<long long>(gaps.Longest()));
        QTimer::singleShot(300ms, &events, &QEventLoop::quit);
        events.exec();
    }
    loop.Stop();
    return 0;
}
