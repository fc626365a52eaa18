// The configuration program's menu commands that send to the units: the main window's
// &Setup items (the dispensers' tables, the VNI font, the system reset) and the queue
// configuration window's &Commands items (Printers: tables, fonts, clocks; HUB: the
// configuration block, the counter options, the clocks). Each starts a run of the
// program's UnitRunner (the hourglass shows while it lasts) and shows its result; the
// windows disable these commands while a run is under way (UnitRunner::RunningChanged).
#pragma once

#include "engine/qman/unitsequences.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace hall {

class CfgProgram;

class CfgCommands final : public ::QObject
{
    Q_OBJECT

public:
    // `program` must outlive the commands.
    explicit CfgCommands(CfgProgram &program, ::QObject *parent = nullptr);

    // The window the boxes stand over (none: they stand alone).
    void SetBoxParent(QWidget *parent) { m_parent = parent; }

    // &Setup, "&Load Printer Button && Service": every dispenser's tables.
    void OnLoadPrinterConfig();
    // &Setup, "&Load Printer VNI Font": the font of the printer model chosen last.
    void OnLoadVniFont();
    // &Setup, "&Reset System": asked first; every unit powered up, the day's tickets gone.
    void OnResetSystem();

    // Printers, "&Set Printer Service && Button": the tables read again, then sent.
    void OnSetServiceConfig();
    // Load VNI Font, "&ZONE RICH Printer" (the font file) and "&SAMSUNG-BIRCH-EPSON
    // Printers" (the character table).
    void OnVniFontZR();
    void OnVniFont();
    // Printers, "&Set Time": every dispenser's clock; ".Done", or the warning "Error on
    // setting time to all objects." when one did not take it.
    void OnPrinterTime();
    // HUB, "&Set HUB Dravo Config": the tables read again, the block to every hub.
    void OnSetHub();
    // HUB, "&Set Counter Options": the dialog frmHUBCfg, modal.
    void OnHubCounterOptions();
    // HUB, "&Set Time": every hub's clock; "done.", or the warning "Error on setting time
    // to HUB(s)." when one did not take it.
    void OnHubTime();

    // The progress panel's Cancel: a power-up stops after the unit under way.
    void OnCancel();

private:
    void SendConfig(bool reload);
    void SendVniTables(bool zr, bool choose);
    // Starts the hourglass for a run that started; false does nothing.
    bool Hourglass(bool started);
    void EndHourglass();
    AskToContinue AskBetweenDispensers();
    QString Text(const QByteArray &vni) const;

    CfgProgram &m_program;
    QPointer<QWidget> m_parent;
    bool m_hourglass = false;
};

} // namespace hall
