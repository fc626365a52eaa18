// The configuration program's queue configuration window and its Commands menu.
#include "cfgprog/ui/cfgqueuewindow.h"

#include "cfgprog/cfgprogram.h"
#include "cfgprog/devicetestconnect.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/ui/cfgcommands.h"
#include "cfgprog/ui/cfgdesignwindows.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/hubtable.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/queuetabs.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace hall {

namespace {

// Adds a captioned action to `menu`, which owns it, and gives it the object name `name`.
QAction *AddItem(QMenu *menu, const char *name, const char *caption)
{
    QAction *action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu *AddMenu(QWidget *parent, const char *name, const char *caption)
{
    // Parented, so the menu is deleted with its parent widget.
    auto *menu = new QMenu(QString::fromLatin1(caption), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// `program` and `view` are captured by reference and must outlive the window, while the command
// items run their slots on `commands`.
void BuildCommandsMenu(frmQueue &window, CfgProgram &program, CfgCommands &commands,
                       CommStatusView &view)
{
    QMenu *command = AddMenu(&window, "mnCommand", "&Commands");
    window.MenuBar()->addMenu(command);
    ::QObject::connect(AddItem(command, "mnSetCOM", "&Set COM Port"), &QAction::triggered, &window,
                       [&program, &view, &window] { OpenCfgSetPort(program, view, &window); });
    command->addSeparator()->setObjectName(QStringLiteral("mnLine1"));

    QMenu *printer = AddMenu(command, "mnPrinter", "Printers");
    command->addMenu(printer);
    ::QObject::connect(AddItem(printer, "mnSetServiceCfg", "&Set Printer Service && Button"),
                       &QAction::triggered, &commands, &CfgCommands::OnSetServiceConfig);

    QMenu *ticket = AddMenu(printer, "mnTicket", "&Design Ticket Form");
    printer->addMenu(ticket);
    // Sets the run's printer flags for the item, then opens a new designer that reads them.
    const auto design = [&program, &window](DesignPrinter item) {
        ChooseDesignPrinter(program.Run(), item);
        OpenCfgTicketDesigner(program, &window);
    };
    ::QObject::connect(AddItem(ticket, "mnSetTicketZR", "&ZONE RICH Printer"), &QAction::triggered,
                       &window, [design] { design(DesignPrinter::ZoneRich); });
    QMenu *birch = AddMenu(ticket, "mnSetTicket", "&SAMSUNG-BIRCH-EPSON Printers");
    ticket->addMenu(birch);
    ::QObject::connect(birch, &QMenu::aboutToShow, &window, [&program] {
        ChooseDesignPrinter(program.Run(), DesignPrinter::BirchFamily);
    });
    ::QObject::connect(AddItem(birch, "mnPRPFB9", "DB9 Port"), &QAction::triggered, &window,
                       [design] { design(DesignPrinter::Db9Port); });
    ::QObject::connect(AddItem(birch, "mnPRPDB25", "DB25 Port"), &QAction::triggered, &window,
                       [design] { design(DesignPrinter::Db25Port); });
    ::QObject::connect(AddItem(ticket, "mnT81", "&EPSON TM-T81 Printer"), &QAction::triggered,
                       &window, [design] { design(DesignPrinter::EpsonT81); });

    // The model choice and the font send go together: each item sets PrinterZR before its run.
    QMenu *font = AddMenu(printer, "mnLoadFont", "Load VNI Font");
    printer->addMenu(font);
    ::QObject::connect(AddItem(font, "mnVNIFontZR", "&ZONE RICH Printer"), &QAction::triggered,
                       &commands, &CfgCommands::OnVniFontZR);
    ::QObject::connect(AddItem(font, "mnVNIFont", "&SAMSUNG-BIRCH-EPSON Printers"),
                       &QAction::triggered, &commands, &CfgCommands::OnVniFont);
    ::QObject::connect(AddItem(printer, "mnTDTime", "&Set Time"), &QAction::triggered, &commands,
                       &CfgCommands::OnPrinterTime);

    QMenu *hub = AddMenu(command, "mnHub", "HUB");
    command->addMenu(hub);
    ::QObject::connect(AddItem(hub, "mnSetHub", "&Set HUB Dravo Config"), &QAction::triggered,
                       &commands, &CfgCommands::OnSetHub);
    ::QObject::connect(AddItem(hub, "mnSetHubCounter", "&Set Counter Options"), &QAction::triggered,
                       &commands, &CfgCommands::OnHubCounterOptions);
    ::QObject::connect(AddItem(hub, "mnHubTime", "&Set Time"), &QAction::triggered, &commands,
                       &CfgCommands::OnHubTime);
}

// The test runs once the bus is free, so a click never starts an exchange inside another's
// wait; its box is shown after, from the event loop.
void RunDeviceTest(CfgProgram &program, frmQueue &window, const QVariant &number,
                   const QVariant &address)
{
    // A guarded pointer: it reads null once the window is destroyed before the test ends.
    QPointer<frmQueue> box(&window);
    // number and address are copied in, since the callback runs later, once the bus is free.
    program.BusLine().RunWhenFree([&program, box, number, address] {
        const TestConnectResult result = TestConnect(program.Engine(), number, address);
        // The window is the context of the queued call, so Qt drops the call if the window is gone
        // first.
        QTimer::singleShot(0, box, [box, result] {
            // NotRefreshed gets the warning; otherwise a plain box says "True" when the unit
            // answered and "False" for any other result.
            if (result == TestConnectResult::NotRefreshed)
                ShowCfgBox(box, QMessageBox::Warning, setuptext::kNotRefreshed);
            else
                ShowCfgBox(box, QMessageBox::NoIcon,
                           result == TestConnectResult::Answered ? QStringLiteral("True")
                                                                 : QStringLiteral("False"));
        });
    });
}

} // namespace

std::unique_ptr<frmQueue> MakeCfgQueueWindow(CfgProgram &program, CfgCommands &commands,
                                             CommStatusView &view)
{
    // No parent widget: the returned pointer owns the window.
    auto window = std::make_unique<frmQueue>(program.Db(), program.UniVni(), program.Options(),
                                             nullptr, MakeQueueWindowRules(program.Profile()));
    frmQueue &w = *window;
    InstallQueueTabs(w, program.Engine(), program.UniVni());
    // The window's device test goes through RunDeviceTest, so each test waits for a free bus.
    w.SetDeviceTest([&program, &w](const QVariant &number, const QVariant &address) {
        RunDeviceTest(program, w, number, address);
    });
    // Both refresh handlers read the tables again; the second also calls SetupHubMembers with the
    // profile.
    w.SetRefreshHandlers([&program] { InitQman(program.Engine()); },
                         [&program] {
                             InitQman(program.Engine());
                             SetupHubMembers(program.Tables(), program.Profile());
                         });
    BuildCommandsMenu(w, program, commands, view);
    UnitRunner &runner = program.Runner();
    ::QObject::connect(&runner, &UnitRunner::RunningChanged, &w,
                       [&w](bool running) { w.SetBusControlsEnabled(!running); });
    // Sets the starting state, which no signal has given yet.
    w.SetBusControlsEnabled(!runner.Running());
    return window;
}

} // namespace hall
