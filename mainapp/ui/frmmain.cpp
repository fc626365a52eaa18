// The main window.
#include "mainapp/ui/frmmain.h"

#include "ui_frmmain.h"

#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "mainapp/mainprogram.h"

#include <QCloseEvent>
#include <QLabel>

#include <algorithm>

namespace hall {

namespace {

constexpr int kPanelWidth = 120;
const QString kStoppedStyle = QStringLiteral("background-color: rgb(208, 63, 63);");
const QString kStartedStyle = QStringLiteral("background-color: rgb(63, 160, 63);");

} // namespace

frmMain::frmMain(MainProgram &program, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_program(program)
{
    m_ui->setupUi(this);
    m_portPanel = new QLabel(this);
    m_speedPanel = new QLabel(this);
    m_linkPanel = new QLabel(this);
    m_timePanel = new QLabel(this);
    for (QLabel *panel : {m_portPanel, m_speedPanel, m_linkPanel, m_timePanel}) {
        panel->setMinimumWidth(kPanelWidth);
        panel->setFrameShape(QFrame::StyledPanel);
        m_ui->StatusBar->addWidget(panel);
    }
    m_ui->fraMess->hide();
    ShowQueueState(false);
    connect(m_ui->cmdStart, &QPushButton::clicked, this, &frmMain::OnStartClicked);
    connect(m_ui->cmdMsgCancel, &QPushButton::clicked, this,
            [this] { m_program.Run().InitCancelled = true; });
}

frmMain::~frmMain()
{
    delete m_ui;
}

void frmMain::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    if (!portName.isEmpty())
        m_portPanel->setText(QString::fromLocal8Bit(portName));
    if (!speed.isEmpty())
        m_speedPanel->setText(QString::fromLocal8Bit(speed));
    m_linkPanel->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
    m_timePanel->setText(connected ? DefaultClock().Now().toString(QStringLiteral("HH:mm:ss"))
                                   : QString());
}

void frmMain::presetGauge(int16_t first, int16_t last)
{
    m_ui->ProgressBar1->setRange(first, std::max<int>(last, 1));
    m_ui->ProgressBar1->setValue(first);
    m_ui->fraMess->show();
}

void frmMain::UpdateGauge(int16_t position)
{
    m_ui->ProgressBar1->setValue(position);
}

void frmMain::closeGauge()
{
    m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->minimum());
    m_ui->fraMess->hide();
}

void frmMain::ShowQueueState(bool started)
{
    m_ui->cmdStart->setText(started ? QStringLiteral("STOP") : QStringLiteral("START"));
    m_ui->cmdStart->setStyleSheet(started ? kStartedStyle : kStoppedStyle);
}

QString frmMain::StatusText(int panel) const
{
    const QLabel *panels[] = {m_portPanel, m_speedPanel, m_linkPanel, m_timePanel};
    return panel >= 0 && panel < 4 ? panels[panel]->text() : QString();
}

bool frmMain::ProgressShown() const
{
    return m_ui->fraMess->isVisible();
}

void frmMain::OnStartClicked()
{
    const bool started = !m_program.Run().QueueStarted;
    m_program.SetQueueStarted(started);
    ShowQueueState(started);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Never refused: closing the window ends the program, even while the queue runs.
    event->accept();
    m_program.RequestClose();
}

} // namespace hall
