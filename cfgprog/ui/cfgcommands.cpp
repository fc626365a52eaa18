// The configuration program's menu commands that send to the units.
#include "cfgprog/ui/cfgcommands.h"

#include "cfgprog/cfgprogram.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/ui/frmhubcfg.h"
#include "engine/qman/qmaninit.h"
#include "engine/vni/univni.h"

#include <QApplication>
#include <QCursor>

namespace hall {

namespace {

const QString kObjectsDoneText = QStringLiteral("Set config to all objects OK.");
const QString kObjectsFailedText = QStringLiteral("Error on setting config to all objects.");

} // namespace

CfgCommands::CfgCommands(CfgProgram &program, ::QObject *parent)
    : ::QObject(parent), m_program(program)
{
}

// Turns a VNI text into Unicode with the program's table, for the problems and questions the
// uploads give.
QString CfgCommands::Text(const QByteArray &vni) const
{
    return VniToUnicode(m_program.UniVni(), vni);
}

// Sets the wait cursor only when the run started and the cursor is not already on, so the single
// restore in EndHourglass balances it; returning `started` lets a start call be wrapped.
bool CfgCommands::Hourglass(bool started)
{
    if (started && !m_hourglass) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_hourglass = true;
    }
    return started;
}

void CfgCommands::EndHourglass()
{
    // A second call does nothing, since the flag is cleared with the restore.
    if (m_hourglass) {
        QApplication::restoreOverrideCursor();
        m_hourglass = false;
    }
}

void CfgCommands::OnLoadPrinterConfig()
{
    SendConfig(false);
}

void CfgCommands::OnSetServiceConfig()
{
    SendConfig(true);
}

void CfgCommands::SendConfig(bool reload)
{
    // Checked before InitQman, so the tables are not read again while a run is sending from them.
    if (m_program.Runner().Running())
        return;
    // The queue window's command sends what the database holds now.
    if (reload)
        InitQman(m_program.Engine());
    // Only a started run gets the hourglass; the run's end clears it and shows the OK text or the
    // warning.
    Hourglass(m_program.Uploads().SendConfigToPrinters([this](bool ok) {
        EndHourglass();
        ShowCfgBox(m_parent, ok ? QMessageBox::Information : QMessageBox::Warning,
                   ok ? kObjectsDoneText : kObjectsFailedText);
    }));
}

void CfgCommands::OnLoadVniFont()
{
    SendVniTables(false, false);
}

void CfgCommands::OnVniFontZR()
{
    SendVniTables(true, true);
}

void CfgCommands::OnVniFont()
{
    SendVniTables(false, true);
}

AskToContinue CfgCommands::AskBetweenDispensers()
{
    return [this](const QByteArray &problem, const QByteArray &question) {
        // No hourglass over a question.
        const bool hourglass = m_hourglass;
        EndHourglass();
        if (!problem.isEmpty())
            ShowCfgBox(m_parent, QMessageBox::Warning, Text(problem));
        const bool goOn = AskCfgYesNo(m_parent, Text(question));
        Hourglass(hourglass);
        return goOn;
    };
}

void CfgCommands::SendVniTables(bool zr, bool choose)
{
    if (m_program.Runner().Running())
        return;
    // Only the items that choose a model set PrinterZR; "&Load Printer VNI Font" keeps the last
    // choice and its `zr` is unused.
    if (choose)
        m_program.Run().PrinterZR = zr;
    // The result is ignored: the box says "Done." whether the run went through or ended early.
    Hourglass(m_program.Uploads().SetVNITableToPrinters(AskBetweenDispensers(), [this](bool) {
        EndHourglass();
        // Each failure was asked about on the way.
        ShowCfgBox(m_parent, QMessageBox::Information, QStringLiteral("Done."));
    }));
}

void CfgCommands::OnPrinterTime()
{
    // No hourglass and no check for a run under way: a refused start shows nothing, otherwise
    // ".Done" is shown whatever the result.
    m_program.Uploads().SendDateTimeToPrinters(
        [this](bool) { ShowCfgBox(m_parent, QMessageBox::NoIcon, QStringLiteral(".Done")); });
}

void CfgCommands::OnResetSystem()
{
    const auto confirm = [this](const QByteArray &question) {
        return AskCfgYesNo(m_parent, QString::fromLatin1(question));
    };
    m_program.Uploads().SystemReset(confirm, [this](SystemResetResult result) {
        // Refused (No, or no confirm function) shows nothing; Done gets an information box, and
        // any other result a critical box with its text.
        if (result == SystemResetResult::Refused)
            return;
        ShowCfgBox(m_parent,
                   result == SystemResetResult::Done ? QMessageBox::Information
                                                     : QMessageBox::Critical,
                   QString::fromLatin1(SystemResetText(result)));
    });
}

void CfgCommands::OnSetHub()
{
    if (m_program.Runner().Running())
        return;
    // The tables are read again before the block is built from them.
    InitQman(m_program.Engine());
    QByteArray problem;
    const bool started = Hourglass(m_program.Hubs().SendHubConfigToAll(
        [this](bool ok) {
            EndHourglass();
            ShowCfgBox(m_parent, ok ? QMessageBox::Information : QMessageBox::Warning,
                       QString::fromLatin1(ok ? kHubsDoneText : kHubsFailedText));
        },
        problem));
    // A run under way leaves `problem` empty and shows nothing; only a value that did not fit gets
    // the critical box.
    if (!started && !problem.isEmpty())
        ShowCfgBox(m_parent, QMessageBox::Critical, Text(problem));
}

void CfgCommands::OnHubCounterOptions()
{
    frmHUBCfg dialog(m_program.Options(), m_program.Hubs(), m_program.Runner(), m_program.Corsys(),
                     m_parent);
    dialog.exec();
}

void CfgCommands::OnHubTime()
{
    // "done." is shown whatever the result.
    m_program.Hubs().SendDateTimeToHubs(
        [this](bool) { ShowCfgBox(m_parent, QMessageBox::Information, QStringLiteral("done.")); });
}

void CfgCommands::OnCancel()
{
    // Only sets the flag; a power-up run reads it between units.
    m_program.Run().InitCancelled = true;
}

} // namespace hall
