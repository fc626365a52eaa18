// The bus diagnostics window.
#include "tools/orvdiag/frmdiag.h"

#include "ui_frmdiag.h"

#include "engine/bus/commsettings.h"
#include "engine/shared/clock.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "tools/orvdiag/diagstart.h"
#include "tools/orvdiag/heldinput.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

namespace hall {

namespace {

constexpr int kFirstAddress = 1; // the address list: 1..72
constexpr int kLastAddress = 72;
constexpr int kFirstHub = 64; // the hub list: 64..70
constexpr int kLastHub = 70;
constexpr int kLastSub = 31; // the sub list: 0..31
// cboModems offers COM1..COM8, so ShowPortSettings shows a COMn outside that range as blank.
constexpr int kListedPorts = 8;
constexpr int kDefaultLines = 3; // "Set Main Display" with no line count chosen
constexpr int kPictureSize = 14;
// The choices of cboINFLine; ChosenLines converts the chosen text into the line count.
const char *const kLineCounts[] = {"3", "6", "9"};

void FillNumbers(QComboBox *box, int first, int last)
{
    for (int n = first; n <= last; ++n)
        box->addItem(QString::number(n));
}

// Draws a filled circle with a darker outline, inset by 1.5 so the pen stays inside the 14-pixel
// pixmap. The transparent fill keeps the corners clear.
QPixmap LinkPicture(const QColor &colour)
{
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, kPictureSize - 3, kPictureSize - 3));
    return picture;
}

QMessageBox::Icon BoxIcon(DiagIcon icon)
{
    // Exclamation maps to QMessageBox::Warning. Plain, and any value not listed, falls through to
    // NoIcon.
    switch (icon) {
    case DiagIcon::Information:
        return QMessageBox::Information;
    case DiagIcon::Exclamation:
        return QMessageBox::Warning;
    case DiagIcon::Critical:
        return QMessageBox::Critical;
    case DiagIcon::Question:
        return QMessageBox::Question;
    case DiagIcon::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// The label is parented to the bar, which owns it. Its object name lets findChild locate the panel
// by key.
QLabel *StatusPanel(QStatusBar *bar, const char *key, int minimumWidth)
{
    auto *panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(key));
    panel->setMinimumWidth(minimumWidth);
    bar->addWidget(panel);
    return panel;
}

} // namespace

// Only LogData and AddressAble are set; every other field keeps the QCommSettings defaults.
QCommSettings DiagCommSettings()
{
    QCommSettings settings;
    settings.LogData = true;
    settings.AddressAble = true;
    return settings;
}

// m_comm must exist before m_commands, which keeps a reference to it. Members are initialised in
// declaration order, and the header declares m_comm first.
frmDiag::frmDiag(const QString &programFolder, const Clock &clock,
                 const QCommSettings &commSettings, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmDiag), m_programFolder(programFolder), m_clock(clock),
      m_comm(clock, commSettings), m_commands(m_comm, clock)
{
    m_ui->setupUi(this);
    m_ui->QComm1->SetComm(&m_comm);

    // The lists and texts the window starts with; the start fills the rest.
    FillNumbers(m_ui->cboSub, 0, kLastSub);
    for (const char *lines : kLineCounts)
        m_ui->cboINFLine->addItem(QLatin1String(lines));
    // With no line count selected, ChosenLines returns kDefaultLines until the user picks one.
    m_ui->cboINFLine->setCurrentIndex(-1);
    // These placeholder texts fail ParseBoxNumber, so a hub or sub button pressed before a choice
    // shows that box's refusal.
    m_ui->cboHub->setEditText(QStringLiteral("cboHub"));
    m_ui->cboSub->setEditText(QStringLiteral("Combo1"));

    m_imgsComm[0] = LinkPicture(QColor(0x2e, 0x9d, 0x3a));
    m_imgsComm[1] = LinkPicture(QColor(0xb0, 0x30, 0x30));
    QStatusBar *bar = m_ui->StatusBar;
    m_commStatus = StatusPanel(bar, "CommStatus", 120);
    m_baudrate = StatusPanel(bar, "Baudrate", 70);
    m_connected = StatusPanel(bar, "Connected", kPictureSize + 8);
    m_timeConnect = StatusPanel(bar, "TimeConnect", 80);
    // The not-connected picture stays until ChangeStatus reports a connection.
    m_connected->setPixmap(m_imgsComm[1]);

    // Owned by this window, it installs itself as an application-wide event filter. Run tells it
    // when each exchange ends.
    m_heldInput = new HeldInputFilter(this);
    // The default sink opens a modal box titled with the application name; SetMessageSink replaces
    // it.
    m_messages = [this](DiagIcon icon, const QString &text) {
        QMessageBox box(BoxIcon(icon), QCoreApplication::applicationName(), text, QMessageBox::Ok,
                        this);
        box.exec();
    };
    connect(&m_comm, &QComm::ChangeStatus, this,
            [this](const QByteArray &name, const QByteArray &baud, bool connected, bool) {
                SetCommStatus(name, baud, connected);
            });
    // Empty name and speed leave those panels' text as it was; only the picture and the connection
    // time change.
    connect(&m_comm, &QComm::PortLost, this, [this] { SetCommStatus({}, {}, false); });
    connect(&m_comm, &QComm::BusyChanged, this, &frmDiag::OnBusyChanged);
    ConnectButtons();
}

frmDiag::~frmDiag()
{
    // m_ui was allocated with new in the initialiser list and is owned only by this window.
    delete m_ui;
}

void frmDiag::Start()
{
    const IniFile ini(FindFileNoCase(m_programFolder, QStringLiteral("Corsys.ini")));
    const DiagPortSettings settings = ReadDiagPortSettings(ini);
    // The error shows before the port opens. Apply is then false, so the control opens with its
    // own settings.
    if (!settings.Error.isEmpty())
        ShowMessage(DiagIcon::Plain, settings.Error);
    ApplyDiagPortSettings(settings, m_comm);
    m_comm.VCommOpen();
    // Must run before ShowPortSettings, which selects entries in cboModems and cboBaud by their
    // text.
    FillLists();
    ShowPortSettings(settings.PortText(), settings.Speed);
}

void frmDiag::FillLists()
{
    // Start calls this once. cboAddr and cboHub are appended to without clearing, unlike cboBaud
    // and cboModems.
    FillNumbers(m_ui->cboAddr, kFirstAddress, kLastAddress);
    m_ui->cboAddr->setCurrentIndex(-1);
    m_ui->cboAddr->setEditText(QString());
    FillNumbers(m_ui->cboHub, kFirstHub, kLastHub);
    m_ui->cboHub->setEditText(QStringLiteral("cboHub"));
    m_ui->cboBaud->clear();
    m_ui->cboBaud->addItems(BaudRateNames());
    m_ui->cboBaud->setCurrentIndex(-1);
    m_ui->cboModems->clear();
    for (int n = 1; n <= kListedPorts; ++n)
        m_ui->cboModems->addItem(QStringLiteral("COM%1").arg(n));
    m_ui->cboModems->setCurrentIndex(-1);
}

void frmDiag::ShowPortSettings(const QString &port, int speed)
{
    // The pane shows what was read; a port or speed the lists do not hold shows nothing,
    // except a device path, which is shown as it stands.
    int portIndex = m_ui->cboModems->findText(port);
    // Examples: "COM3" is found at index 2; "COM12" is not listed and shows blank; "/dev/ttyUSB0"
    // is added to the list and selected.
    if (portIndex < 0 && port.startsWith(QLatin1Char('/'))) {
        m_ui->cboModems->addItem(port);
        portIndex = m_ui->cboModems->count() - 1;
    }
    m_ui->cboModems->setCurrentIndex(portIndex);
    // A speed of 0 leaves cboBaud unselected, as FillLists left it. A speed not among
    // BaudRateNames gives index -1 and also shows blank.
    if (speed != 0)
        m_ui->cboBaud->setCurrentIndex(m_ui->cboBaud->findText(QString::number(speed)));
}

void frmDiag::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    if (!portName.isEmpty())
        m_commStatus->setText(QFile::decodeName(portName));
    if (!speed.isEmpty())
        m_baudrate->setText(QString::fromLatin1(speed));
    m_connected->setPixmap(m_imgsComm[connected ? 0 : 1]);
    m_connected->setToolTip(connected ? QStringLiteral("Connected")
                                      : QStringLiteral("Not connected"));
    // The connection time is noted once; nothing in this window counts it on.
    m_timeConnect->setText(connected ? m_clock.Now().time().toString(QStringLiteral("HH:mm:ss"))
                                     : QString());
}

void frmDiag::ConnectButtons()
{
    // Every button goes through Run, so the busy check, the held-input reset and the message
    // display apply to all of them.
    const auto on = [this](QPushButton *button, std::function<DiagMessage()> test) {
        connect(button, &QPushButton::clicked, this, [this, test] { Run(test); });
    };
    Ui::frmDiag &ui = *m_ui;
    DiagCommands &c = m_commands;
    // The box texts are read at click time, not at connection time. ui and c are captured by
    // reference because both live as long as the window.
    const auto address = [&ui] { return ui.cboAddr->currentText(); };
    const auto hub = [&ui] { return ui.cboHub->currentText(); };
    const auto sub = [&ui] { return ui.cboSub->currentText(); };
    on(ui.cmdTest, [&c, address] { return c.TestConnect(address()); });
    on(ui.comdTestX, [&c, address] { return c.TestExtend(address()); });
    on(ui.cmdGetKey, [&c] { return c.GetKey(); });
    on(ui.cmdDisplay, [&c, &ui, address] {
        // Option1_0 checked selects Number mode; otherwise Message mode.
        return c.Display(address(), ui.Option1_0->isChecked(), ui.txtOUDisplay->text());
    });
    on(ui.cmdPrint, [&c, address] { return c.PrintTest(address()); });
    on(ui.cmdStatus, [&c, address] { return c.PrinterStatus(address()); });
    on(ui.cmdPRNReset, [&c, address] { return c.PrinterReset(address()); });
    on(ui.Command2, [this, &c, &ui, address] {
        return c.SetMainDisplay(address(), ChosenLines(), ui.Text2->text());
    });
    on(ui.cmdBroad, [&c] { return c.RBroad(); });
    on(ui.cmdU, [&c] { return c.UBroad(); });
    on(ui.cmdTestHub, [&c, hub] { return c.TestConnectHub(hub()); });
    on(ui.cmdDump, [&c, hub] { return c.DumpHub(hub()); });
    on(ui.cmdTestSub, [&c, hub, sub] { return c.TestConnectSub(hub(), sub()); });
    on(ui.cmdTestSubX, [&c, hub, sub] { return c.TestSubEx(hub(), sub()); });
    on(ui.cmdQHub, [&c, &ui, hub] { return c.HubQ(hub(), ui.txtN->text()); });
    on(ui.CmdScan, [&c, hub] { return c.DisableScan(hub()); });
    on(ui.cmdScanOn, [&c, hub] { return c.EnableScan(hub()); });
    // "&Set" of the port pane has no action: the pane only shows the port in use.
}

int frmDiag::ChosenLines() const
{
    // Index -1, as the constructor leaves it, gives kDefaultLines. Otherwise the chosen "3", "6"
    // or "9" is converted.
    if (m_ui->cboINFLine->currentIndex() < 0)
        return kDefaultLines;
    return m_ui->cboINFLine->currentText().toInt();
}

void frmDiag::Run(const std::function<DiagMessage()> &test)
{
    // The buttons are disabled while an exchange waits; this covers a click that reached
    // a button all the same.
    if (m_comm.Busy())
        return;
    const DiagMessage message = test();
    // Marks the end of the exchange, so the filter drops window input stamped before this moment.
    // It runs even when the test refused its input and sent nothing.
    m_heldInput->ExchangeEnded();
    // A close request during the exchange has closed the port and the window.
    if (message.shown && !m_closing)
        ShowMessage(message.icon, message.text);
}

void frmDiag::ShowMessage(DiagIcon icon, const QString &text)
{
    // If SetMessageSink was given an empty function, messages are dropped.
    if (m_messages)
        m_messages(icon, text);
}

void frmDiag::OnBusyChanged(bool busy)
{
    // Every QPushButton under the central widget is toggled, whether or not ConnectButtons
    // connected it.
    for (QPushButton *button : m_ui->centralwidget->findChildren<QPushButton *>())
        button->setEnabled(!busy);
}

void frmDiag::closeEvent(QCloseEvent *event)
{
    // Set before the port closes, so a Run still returning from an exchange shows no message
    // afterwards.
    m_closing = true;
    m_comm.VCommClose();
    // The close is always accepted; nothing here can refuse it.
    event->accept();
}

} // namespace hall
