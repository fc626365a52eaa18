// The configuration program's main window: its menu commands, the hubs' member lists, the
// web page and the help file.
#include "cfgprog/ui/frmmain.h"

#include "ui_frmmain.h"

#include "cfgprog/cfgprogram.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/ui/cfgcommands.h"
#include "cfgprog/ui/cfgdesignwindows.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/powerup.h"
#include "engine/queue/halltables.h"
#include "engine/shared/ui/fileviewer.h"
#include "engine/shared/ui/mainwindowtray.h"

#include <memory>
#include <vector>

namespace hall {

namespace {

const QString kNoVoiceClientsText = QStringLiteral("No voice clients for this Version.");
const QString kAllActiveText = QStringLiteral("All queue objects are marked as active.");

} // namespace

void frmMain::ConnectMenus()
{
    // "&Restore Database", "Change Password", "&Ticket Printing Schedule", "Counter
    // Message", "Queue Options", &Management "&Queue" and &Report "View" do nothing in
    // this program.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(m_ui->mnDBmaintenance, [this] { OpenCfgDataMaintenance(m_program, this); });
    on(m_ui->mnVoiceClient,
       [this] { ShowCfgBox(this, QMessageBox::Information, kNoVoiceClientsText); });
    on(m_ui->mnExit, &frmMain::RequestExit);
    on(m_ui->mnDataBase, [this] {
        if (m_onQueueSetup)
            m_onQueueSetup();
    });
    on(m_ui->mnSetpoty, [this] { OpenCfgSetPort(m_program, *this, this); });
    on(m_ui->mnTicketForm, [this] { OpenCfgTicketDesigner(m_program, this); });
    on(m_ui->mnInitHub, &frmMain::InitHub);
    on(m_ui->mnActiveQAlls, [this] {
        ActivateAllQObjects(m_program.Engine());
        ShowCfgBox(this, QMessageBox::Information, kAllActiveText);
    });
    on(m_ui->mnuHelp, &frmMain::OpenHelp);
    on(m_ui->mnAbout, [this] { OpenCfgAbout(this); });
}

void frmMain::SetCommands(CfgCommands &commands)
{
    const struct
    {
        QAction *action;
        void (CfgCommands::*command)();
    } menus[] = {
        {m_ui->mnSendConfig, &CfgCommands::OnLoadPrinterConfig},
        {m_ui->mnVNIFont, &CfgCommands::OnLoadVniFont},
        {m_ui->mnuReset, &CfgCommands::OnResetSystem},
    };
    for (const auto &menu : menus)
        connect(menu.action, &QAction::triggered, &commands, menu.command);
    connect(m_ui->cmdMsgCancel, &QPushButton::clicked, &commands, &CfgCommands::OnCancel);
}

void frmMain::RequestExit()
{
    if (m_program.Run().QueueStarted) {
        ShowCfgBox(this, QMessageBox::Warning, QString::fromLatin1(kStopQueueFirstText));
        return;
    }
    close();
}

void frmMain::InitHub()
{
    // One step per hub; each is tried whatever the ones before did, and the warnings come
    // in table order once the run is over, so no box stands over a held bus.
    const HallTables &tables = m_program.Tables();
    auto failed = std::make_shared<std::vector<int32_t>>();
    QueueEngine &e = m_program.Engine();
    std::vector<RunStep> steps =
        StepsForType(tables, DeviceType::BusHub, [&e, failed](int16_t hub) {
            const bool written = WriteHubConfig(e, hub);
            if (!written)
                failed->push_back(e.tables.QObjects[hub].d_Number);
            return written;
        });
    m_program.Runner().Start(std::move(steps), [this, failed](bool) {
        for (const int32_t number : *failed)
            ShowCfgBox(this, QMessageBox::Warning,
                       QStringLiteral("Set config to Hub number: %1 fail.").arg(number));
        ShowCfgBox(this, QMessageBox::Information, QString::fromLatin1(kInitDoneText));
    });
}

QString frmMain::WebAddress() const
{
    QByteArray address;
    m_program.Corsys().ReadIni(kWebAddressSection, kWebAddressKey, address);
    return QString::fromLatin1(address.trimmed());
}

void frmMain::OpenWebPage()
{
    // The address is a setting: only a web page is opened from it.
    hall::OpenWebPage(this, WebAddress(), m_openUrl);
}

void frmMain::OpenHelp()
{
    OpenHelpInViewer(this, m_program.HelpFilePath());
}

} // namespace hall
