// The logo uploader's window.
#include "tools/pimbrel/frmmain.h"

#include "ui_frmmain.h"

#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/ui/filedialogs.h"
#include "tools/pimbrel/frmsetport.h"
#include "tools/pimbrel/modlogo.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace hall::pimbrel {

namespace {

// Lines the receive log keeps; older ones go.
constexpr int kLogLines = 1000;

// Looked up with FindFileNoCase, so the file on disk may use any letter case.
const QString kCorsysIni = QStringLiteral("Corsys.ini");

QString ChooseLogoFile(QWidget *parent)
{
    // No folder of its own: the user's Documents or home, never the working folder.
    return AskOpenFileName(parent, QStringLiteral("Add Logo Files"), DefaultDialogFolder(),
                           QStringLiteral("Logo file *.bmp (*.bmp)"));
}

} // namespace

// m_port is declared before m_sender, so the port exists before the sender is built on it.
frmMain::frmMain(const QString &programFolder, const Clock &clock, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_programFolder(programFolder),
      m_sender(m_port, clock), m_chooseFile(ChooseLogoFile)
{
    m_ui->setupUi(this);
    m_ui->text4->setMaximumBlockCount(kLogLines);
    connect(m_ui->cmdAddFile, &QPushButton::clicked, this, &frmMain::OnAddFileClicked);
    connect(m_ui->cmdSend, &QPushButton::clicked, this, &frmMain::OnSendClicked);
    connect(m_ui->mnSetPort, &QAction::triggered, this, &frmMain::OnSetPortTriggered);
    connect(&m_sender, &LogoSender::XonChanged, this, &frmMain::ShowLamp);
    connect(&m_sender, &LogoSender::Received, m_ui->text4, &QPlainTextEdit::appendPlainText);
    // The maximum is set before the value, so the value is not clamped to the old maximum.
    connect(&m_sender, &LogoSender::Progress, this, [this](qsizetype sent, qsizetype total) {
        m_ui->HScroll1->setMaximum(int(total));
        m_ui->HScroll1->setValue(int(sent));
    });
    // Send was disabled by OnSendClicked; it comes back only when the sender reports the end.
    connect(&m_sender, &LogoSender::Finished, this, [this] { m_ui->cmdSend->setEnabled(true); });
    connect(&m_port, &PrinterPort::LineLost, this,
            [this] { setWindowTitle(PortCaption(m_portName, false)); });
}

frmMain::~frmMain()
{
    delete m_ui;
}

void frmMain::Start()
{
    // Corsys.ini is read anew on each start; a missing or unreadable Device gives whatever
    // ReadPrinterPort returns for it.
    const IniFile corsys(FindFileNoCase(m_programFolder, kCorsysIni));
    m_portName = ReadPrinterPort(corsys);
    OpenPort();
}

void frmMain::OpenPort()
{
    const bool open = m_port.Open(m_portName.Device);
    // The sender is told of the opening whether or not Open succeeded; only the caption shows the
    // result.
    m_sender.LineOpened();
    setWindowTitle(PortCaption(m_portName, open));
}

void frmMain::SetPort(const QString &port)
{
    const QByteArray device = QFile::encodeName(port);
    m_portName = PrinterPortOf(device);
    const IniFile corsys(FindFileNoCase(m_programFolder, kCorsysIni));
    // A save that fails only warns: the new port is still taken and opened for this run.
    if (!corsys.WriteIni("Comm", "Device", device))
        QMessageBox::warning(this, QCoreApplication::applicationName(),
                             QStringLiteral("The port could not be saved to %1.")
                                 .arg(QDir::toNativeSeparators(corsys.Path())));
    // The send under way stops before the line is reopened, so no block continues on the new port.
    m_sender.Stop();
    OpenPort();
}

void frmMain::ShowLamp(bool xon)
{
    const char *colour = xon ? "#1f9d32" : "#d02020";
    m_ui->Shape1->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #404040; border-radius: 11px;")
            .arg(QLatin1String(colour)));
    m_ui->Shape1->setToolTip(xon ? QStringLiteral("XON") : QStringLiteral("XOFF"));
}

void frmMain::OnAddFileClicked()
{
    const QString path = m_chooseFile(this);
    if (!path.isEmpty())
        m_ui->List1->addItem(path);
}

void frmMain::OnSendClicked()
{
    QStringList paths;
    for (int i = 0; i < m_ui->List1->count(); ++i)
        paths.append(m_ui->List1->item(i)->text());
    QStringList skipped;
    // Skipped files are each reported, and logo1.bin is written before the count is checked, so it
    // is written even when no logo was usable.
    const int logoCount = BuildLogoDefinitionBlock(paths, m_block, skipped);
    for (const QString &text : skipped)
        QMessageBox::warning(this, QCoreApplication::applicationName(), text);
    QString failure;
    if (!WriteLogoFile(m_programFolder, m_block, failure))
        QMessageBox::warning(this, QCoreApplication::applicationName(), failure);
    // With no logo nothing goes to the printer and Send stays enabled.
    if (logoCount == 0)
        return;
    m_ui->cmdSend->setEnabled(false);
    m_sender.Send(m_block);
}

void frmMain::OnSetPortTriggered()
{
    frmSetPort dialog(m_portName.Text(), this);
    // Each Set click in the dialog saves and opens the chosen port at once, while the dialog is
    // still shown.
    connect(&dialog, &frmSetPort::SetRequested, this, &frmMain::SetPort);
    dialog.exec();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The sender stops before the port closes, so no write goes to a closed line.
    m_sender.Stop();
    m_port.Close();
    event->accept();
}

} // namespace hall::pimbrel
