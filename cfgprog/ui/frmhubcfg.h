// The hub options dialog "Counter Options": the number of tickets a hub's counters call
// (FromToval, 1 to 10), sent to every hub and kept in Corsys.ini once all took it. Modal.
#pragma once

#include <QDialog>

namespace Ui {
class frmHUBCfg;
}

namespace hall {

class HubSetup;
class IniFile;
class UnitRunner;
struct SystemOptions;

class frmHUBCfg : public QDialog
{
    Q_OBJECT

public:
    // `options` holds the running FromToval, which an entry changes; `corsys` keeps it once
    // every hub took it. All must outlive the dialog.
    frmHUBCfg(SystemOptions &options, HubSetup &hubs, UnitRunner &runner, const IniFile &corsys,
              QWidget *parent = nullptr);
    ~frmHUBCfg() override;

protected:
    void reject() override;

private:
    // OK: the entry is checked (ReadFromToval); a number outside 1..10 leaves the dialog
    // open with "Valid value is 1..10". Otherwise every hub gets it; the result is shown
    // and the dialog closes.
    void OnOK();
    void ShowRunning(bool running);
    void OnSent(bool ok, int16_t value);

    Ui::frmHUBCfg *m_ui = nullptr;
    SystemOptions &m_options;
    HubSetup &m_hubs;
    UnitRunner &m_runner;
    const IniFile &m_corsys;
};

} // namespace hall
