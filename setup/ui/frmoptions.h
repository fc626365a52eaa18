// The options window "Options": the counter-key and bus-failure options, the display
// kinds, the daily renew, the main-display lines and the autostart entry.
#pragma once

#include "engine/shared/programprofile.h"

#include <QDialog>
#include <QString>

namespace Ui {
class frmOptions;
}

namespace hall {

class AutostartStore;
class IniFile;
struct OptionsForm;
struct SystemOptions;

class frmOptions : public QDialog
{
    Q_OBJECT

public:
    // `options` are the running program's options (OK changes them at once, never a copy),
    // `corsys` Corsys.ini, `autostart` the autostart entry; all must outlive the window.
    // `programFile` is the program the autostart entry starts; `keys` the running program's
    // option keys (the later build's add "Shutdown LCD when exit Orvin"). The boxes are
    // filled when the window is made.
    frmOptions(SystemOptions &options, const IniFile &corsys, AutostartStore &autostart,
               const QString &programFile, OptionKeySet keys = OptionKeySet::MainProgram,
               QWidget *parent = nullptr);
    ~frmOptions() override;

    // Fills every box from the options in memory and the autostart entry.
    void LoadOptions();

private:
    OptionsForm ReadBoxes() const;
    void OnSeriesClicked();
    void OnOkClicked();

    Ui::frmOptions *m_ui = nullptr;
    SystemOptions &m_options;
    const IniFile &m_corsys;
    AutostartStore &m_autostart;
    OptionKeySet m_keys;
    QString m_command; // the autostart entry's Exec
};

} // namespace hall
