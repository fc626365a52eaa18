// The window "Test".
#include "engine/ui/frmtest.h"

#include "ui_frmtest.h"

#include "engine/bus/bus.h"
#include "engine/bus/commsettings.h"
#include "engine/qman/engine.h"
#include "engine/qman/ticketpoll.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace hall {

namespace {

// COM1 to COM8 are always listed; FillPortLists appends a configured device that is not among
// them.
constexpr int kListedComPorts = 8;
// The main program lists sub-units 0 to 48 (49 entries); the configuration program lists 0 to 31.
constexpr int kLastSubNumber = 48;
constexpr int kConfigLastSubNumber = 31; // the configuration program's hubs serve 32
// The speeds the connection frame may preselect (57600 and 115200 never are).
const char *const kPreselectedSpeeds[] = {"300",  "600",  "1200",  "2400",
                                          "4800", "9600", "19200", "38400"};
// Every speed is offered in the box, but only kPreselectedSpeeds are matched against the stored
// setting.
const char *const kSpeeds[] = {"300",  "600",   "1200",  "2400",  "4800",
                               "9600", "19200", "38400", "57600", "115200"};
// Placeholder texts of the four status bar labels, each added with stretch 1 so they share the
// width.
const char *const kStatusPanels[] = {"CommStatus", "Baudrate", "Connected", "TimeConnect"};

QMessageBox::Icon BoxIcon(TestIcon icon)
{
    switch (icon) {
    case TestIcon::Information:
        return QMessageBox::Information;
    case TestIcon::Warning:
        return QMessageBox::Warning;
    case TestIcon::Critical:
        return QMessageBox::Critical;
    case TestIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// m_poll has the window as its parent, so Qt deletes it with the window; m_test runs its commands
// on the same engine.
frmTest::frmTest(QueueEngine &engine, const CommSettings &comm, const UniVniTable &uniVni,
                 QWidget *parent, TestWindowProfile profile)
    : QWidget(parent, Qt::Window), m_ui(new Ui::frmTest), m_engine(engine), m_uniVni(uniVni),
      m_comm(comm), m_profile(profile), m_test(engine), m_poll(new TicketPoll(engine, this))
{
    m_ui->setupUi(this);
    ApplyProfile();
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    for (const char *panel : kStatusPanels)
        m_statusBar->addWidget(new QLabel(QLatin1String(panel), m_statusBar), 1);
    m_ui->mainLayout->addWidget(m_statusBar);

    // Mouse events of a QPlainTextEdit arrive at its viewport, so the filter sits there; a
    // double-click clears the log.
    m_ui->txtLog1->viewport()->installEventFilter(this);
    // Mouse tracking delivers MouseMove without a button held, so Label2 follows the pointer over
    // Picture1.
    m_ui->Picture1->setMouseTracking(true);
    m_ui->Picture1->installEventFilter(this);
    ConnectButtons();
    // The later build's display test and the display unit's buttons (which do nothing).
    const bool laterControls = m_engine.profile.displayTestControls;
    for (QWidget *control : std::initializer_list<QWidget *>{m_ui->cmdTestDSP, m_ui->Label16,
                                                             m_ui->cmdRestart, m_ui->cmdShutdownPI,
                                                             m_ui->cmdRaspInfo, m_ui->txtRaspInfo})
        control->setVisible(laterControls);
    // List2 is the context object, so this connection ends if the list is destroyed before the
    // poll.
    connect(m_poll, &TicketPoll::TicketSeen, m_ui->List2,
            [this](const QString &line) { m_ui->List2->addItem(line); });

    // The hubs' indexes change with a rebuild.
    connect(&m_engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this, [this] {
        // The hub list stores QObjects indexes and is refilled after a rebuild only while loaded;
        // otherwise Load fills it.
        if (m_loaded)
            FillHubs();
    });
}

frmTest::~frmTest()
{
    // Unloads first so neither the engine's flag nor the bus's views, whose lambdas capture
    // `this`, outlive the window.
    if (m_loaded)
        Unload();
    delete m_ui;
}

void frmTest::SetTicketPollInterval(std::chrono::milliseconds interval)
{
    m_poll->SetInterval(interval);
}

void frmTest::ConnectButtons()
{
    // `command` is a lambda returning a TestMessage. It runs at click time, so it reads the boxes
    // as they are then, and Show displays its message.
    auto on = [this](QPushButton *button, auto command) {
        connect(button, &QPushButton::clicked, this, [this, command] { Show(command()); });
    };
    on(m_ui->cmdBroad, [this] { return m_test.RBroad(); });
    on(m_ui->cmdPrint, [this] { return m_test.PrintTest(m_ui->txtTD->text(), ChosenRoute()); });
    on(m_ui->Command1, [this] { return m_test.TestPrinter(m_ui->txtTD->text(), ChosenRoute()); });
    on(m_ui->cmdPRNReset,
       [this] { return m_test.PrinterReset(m_ui->txtTD->text(), ChosenRoute()); });
    on(m_ui->cmdStatus,
       [this] { return m_test.PrinterStatus(m_ui->txtTD->text(), ChosenRoute()); });
    on(m_ui->cmdTest, [this] { return m_test.TestConnect(m_ui->txtOU->text()); });
    on(m_ui->cmdTestDSP, [this] { return m_test.TestDisplay(m_ui->txtOU->text()); });
    on(m_ui->cmdGetKey, [this] { return m_test.GetKey(m_ui->txtOU->text()); });
    on(m_ui->cmdDisplay, [this] {
        const QString text =
            m_profile.configProgram ? QString::fromLatin1(kConfigDisplayData) : m_ui->Text1->text();
        return m_test.Display(m_ui->txtOU->text(), text);
    });
    on(m_ui->Command2, [this] { return m_test.SetInf(m_ui->txtINF->text(), m_ui->Text2->text()); });
    on(m_ui->cmdPWOn, [this] { return m_test.PowerOn(m_ui->txtPU->text()); });
    on(m_ui->cmdPWOff, [this] { return m_test.PowerOff(m_ui->txtPU->text()); });
    on(m_ui->cmdTestHub, [this] { return m_test.TestConnectHub(ChosenHub()); });
    on(m_ui->cmdDump, [this] { return m_test.DumpHub(ChosenHub()); });
    on(m_ui->cmdTestSub,
       [this] { return m_test.TestConnectSub(ChosenHub(), m_ui->cboSub->currentText()); });
    connect(m_ui->cmdQTicket, &QPushButton::clicked, this, &frmTest::OnQueryTicket);
    connect(m_ui->cmdPoolTD, &QPushButton::clicked, this, &frmTest::OnStartPoll);
    connect(m_ui->cmdStopPool, &QPushButton::clicked, this, &frmTest::OnStopPoll);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QWidget::hide);
    // In the main program, the buttons below get no connection.
    if (!m_profile.configProgram)
        return;
    on(m_ui->cmdU, [this] { return m_test.UBroad(); });
    on(m_ui->cmdW, [this] { return m_test.WriteTestHubConfig(); });
    on(m_ui->cmdQSub, [this] { return m_test.QuerySub(m_ui->cboSub->currentText()); });
    on(m_ui->cmdH, [this] {
        return m_test.HubCommand(m_ui->txtHUBaddr->text(), m_ui->cboSub->currentText(),
                                 m_ui->txtValue->text());
    });
    on(m_ui->cmdQ, [this] {
        const int16_t hub = ChosenHub();
        // Data is built only when the profile gives a function and a hub is chosen. With an empty
        // hub list, HubQuery still gets -1 and empty data.
        const QByteArray data =
            m_profile.hubQueryData && hub >= 0 ? m_profile.hubQueryData(hub) : QByteArray();
        return m_test.HubQuery(hub, data);
    });
    connect(m_ui->cmdMakeTovu, &QPushButton::clicked, this, &frmTest::AskTestCode);
}

void frmTest::ApplyProfile()
{
    const bool config = m_profile.configProgram;
    m_ui->cmdU->setVisible(config);
    m_ui->fraHubCommands->setVisible(config);
    m_ui->chkUsedHub->setVisible(!config);
    m_ui->Label13->setVisible(!config);
    m_ui->Text1->setVisible(!config);
    if (!config)
        return;
    m_ui->Label3->setText(QStringLiteral("TD adr"));
    m_ui->Label4->setText(QStringLiteral("OU adr"));
    m_ui->Label5->setText(QStringLiteral("INF adr"));
    m_ui->Label6->setText(QStringLiteral("Addr"));
    m_ui->Label10->setText(QStringLiteral("Sub"));
    // Only the object name changes; the cmdStopPool pointer and its connections stay the same.
    m_ui->cmdStopPool->setObjectName(QStringLiteral("cmdCancelP"));
    m_ui->cmdStopPool->setText(QStringLiteral("Cancel Pool"));
    m_ui->cmdTestHub->setText(QStringLiteral("Test Hub"));
    m_ui->cmdTestSub->setText(QStringLiteral("TestSub"));
}

void frmTest::AskTestCode()
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(QCoreApplication::applicationName());
    dialog.setLabelText(QStringLiteral("Password:"));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The button only asks: a right code opens nothing yet.
    [[maybe_unused]] const bool right =
        CheckTestCode(dialog.textValue().toLatin1(), m_engine.options.TestCode);
}

void frmTest::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show after "&Close" (a hide) does not reload; only a show after the close box does.
    if (!m_loaded)
        Load();
}

void frmTest::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A poll nobody sees is not left running.
    OnStopPoll();
}

void frmTest::closeEvent(QCloseEvent *event)
{
    Unload();
    QWidget::closeEvent(event);
}

void frmTest::Load()
{
    m_loaded = true;
    m_engine.run.TestWindowOpen = true;
    // Each load restarts the poll's counter at 1.
    m_poll->SetCounter(1);
    FillPortLists();
    FillHubs();
    m_ui->cboSub->clear();
    const int lastSub = m_profile.configProgram ? kConfigLastSubNumber : kLastSubNumber;
    for (int n = 0; n <= lastSub; ++n)
        m_ui->cboSub->addItem(QString::number(n));
    m_ui->cboSub->setEditText(QStringLiteral("Combo1"));
    // Takes the bus's current view. In the configuration program an existing view is chained, so
    // it still gets each byte before the window does; otherwise the window replaces it until
    // Unload.
    m_otherTrafficView = m_engine.bus.RawTrafficView();
    if (m_profile.configProgram && m_otherTrafficView) {
        m_engine.bus.SetRawTrafficView([this](const QByteArray &bytes) {
            m_otherTrafficView(bytes);
            OnRawTraffic(bytes);
        });
    } else {
        m_engine.bus.SetRawTrafficView([this](const QByteArray &bytes) { OnRawTraffic(bytes); });
    }
    m_engine.bus.SetSentFrameView([this](const QByteArray &frame) { OnFrameSent(frame); });
}

void frmTest::Unload()
{
    OnStopPoll();
    m_engine.run.TestWindowOpen = false;
    // Gives back the saved view. It is reset afterwards because a moved-from std::function is
    // valid but unspecified.
    m_engine.bus.SetRawTrafficView(std::move(m_otherTrafficView));
    m_otherTrafficView = {};
    // Cleared because the window's frame view captures `this`.
    m_engine.bus.SetSentFrameView({});
    m_loaded = false;
}

void frmTest::FillPortLists()
{
    m_ui->cboBaud->clear();
    for (const char *speed : kSpeeds)
        m_ui->cboBaud->addItem(QLatin1String(speed));
    m_ui->cboModems->clear();
    for (int n = 1; n <= kListedComPorts; ++n)
        m_ui->cboModems->addItem(QStringLiteral("COM%1").arg(n));

    const QString device = QString::fromLatin1(m_comm.Device);
    if (!device.isEmpty()) {
        if (m_ui->cboModems->findText(device) < 0)
            m_ui->cboModems->addItem(device);
        m_ui->cboModems->setCurrentText(device);
    }
    // Example: a stored " 9600 " trims to "9600" and is selected; "57600" matches no preselected
    // speed, so the box stays on "300", its first entry.
    const QByteArray speed = m_comm.Baud.trimmed();
    for (const char *preselected : kPreselectedSpeeds) {
        if (!speed.isEmpty() && speed == preselected)
            m_ui->cboBaud->setCurrentText(QLatin1String(preselected));
    }
}

void frmTest::FillHubs()
{
    m_ui->cboHub->clear();
    const HallTables &tables = m_engine.tables;
    for (int16_t q = 0; q < LoadedObjectCount(tables); ++q) {
        const hall::QObject &object = tables.QObjects[q];
        if (object.d_Type == DeviceType::BusHub)
            m_ui->cboHub->addItem(VniToUnicode(m_uniVni, object.d_name), int(q));
    }
    if (m_ui->cboHub->count() > 0)
        m_ui->cboHub->setCurrentIndex(0);
}

int16_t frmTest::ChosenHub() const
{
    const int at = m_ui->cboHub->currentIndex();
    // Returns -1 when the hub list is empty, otherwise the QObjects index stored with the chosen
    // entry.
    return at < 0 ? int16_t{-1} : static_cast<int16_t>(m_ui->cboHub->itemData(at).toInt());
}

HubChoice frmTest::ChosenRoute() const
{
    // Routing through a hub only in the main program with "Used HUB" checked; the configuration
    // program always goes straight to the address.
    return {!m_profile.configProgram && m_ui->chkUsedHub->isChecked(), ChosenHub()};
}

void frmTest::Show(const TestMessage &message)
{
    // Commands whose message is marked not shown display nothing.
    if (!message.shown)
        return;
    QMessageBox box(BoxIcon(message.icon), windowTitle(), message.text, QMessageBox::Ok, this);
    box.exec();
}

void frmTest::OnRawTraffic(const QByteArray &bytes)
{
    m_log.Append(bytes);
    QPlainTextEdit *box = m_ui->txtLog1;
    // A new generation means the log's text was restarted, so the box's contents are no longer its
    // beginning and the whole text is rewritten.
    if (m_log.Generation() != m_logGeneration) {
        m_logGeneration = m_log.Generation();
        box->setPlainText(m_log.Text());
    } else {
        // The cursor is moved to the end first because insertPlainText writes at the cursor, which
        // a click may have moved. Example: with 100 characters shown and 112 in the log, only the
        // last 12 are inserted.
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(m_log.Text().mid(m_logShown));
    }
    m_logShown = m_log.Text().size();
    box->moveCursor(QTextCursor::End);
}

void frmTest::OnFrameSent(const QByteArray &frame)
{
    m_ui->Label8->setText(ReadableBytes(frame));
}

void frmTest::ClearLog()
{
    m_log.Clear();
    // Taking the generation after the clear makes the next byte append instead of rewriting the
    // box.
    m_logGeneration = m_log.Generation();
    m_logShown = 0;
    m_ui->txtLog1->clear();
}

void frmTest::OnQueryTicket()
{
    QString line;
    // QueryTicket fills `line`. A non-empty line is added to List2 before the message box shows.
    const TestMessage message = m_test.QueryTicket(m_ui->txtTD->text(), line);
    if (!line.isEmpty())
        m_ui->List2->addItem(line);
    Show(message);
}

void frmTest::OnStartPoll()
{
    int address = 0;
    // A refused address shows the printer-field message and leaves both poll buttons as they were.
    if (!ReadTestAddress(m_ui->txtTD->text(), address)) {
        Show(AddressRefusal(testfield::kPrinter));
        return;
    }
    // While a poll runs, only the stop button is enabled; OnStopPoll reverses this.
    m_ui->cmdPoolTD->setEnabled(false);
    m_ui->cmdStopPool->setEnabled(true);
    m_poll->Start(address);
}

void frmTest::OnStopPoll()
{
    m_poll->Stop();
    m_ui->cmdPoolTD->setEnabled(true);
    m_ui->cmdStopPool->setEnabled(false);
}

bool frmTest::eventFilter(::QObject *watched, QEvent *event)
{
    // The double-click is consumed, so the text box does not also act on it, such as selecting a
    // word.
    if (watched == m_ui->txtLog1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ClearLog();
        return true;
    }
    // Mouse moves are not consumed and still reach Picture1; the position is relative to Picture1.
    if (watched == m_ui->Picture1 && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_ui->Label2->setText(QStringLiteral("X=%1,Y=%2").arg(at.x()).arg(at.y()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hall
