// The settings window "Settings": every setting of voice.ini in one modal window. "&OK"
// checks the two numbers, puts the values into the settings the running announcer reads
// (they apply from its next call) and rewrites voice.ini; "&Cancel" and the close box
// change nothing.
#pragma once

#include "announcer/settingsform.h"

#include <QDialog>

#include <functional>

namespace Ui {
class frmSetting;
}

namespace hall {

class frmSetting : public QDialog
{
    Q_OBJECT

public:
    // `settings` (the announcer's, in memory) must outlive the window; `iniPath` is the
    // voice.ini that "&OK" rewrites; the file choosers start in `programFolder`'s "Sounds".
    frmSetting(VoiceSettings &settings, QString iniPath, QString programFolder,
               QWidget *parent = nullptr);
    ~frmSetting() override;

    // The choosers of the "..." buttons: a .wav file, or the Custom voice's folder. They
    // give an empty path when the user cancels. Replaceable so that tests answer them.
    enum class Choose { SoundFile, SoundFolder };
    using Chooser = std::function<QString(QWidget *parent, Choose what, const QString &startIn)>;
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // Writes every setting held in memory to voice.ini; false when a write failed.
    bool SaveSetting();

private:
    void Load();
    SettingsForm ReadForm() const;
    void OnOrvTypeChosen(int index);
    void OnVoiceTypeChosen(int index);
    void OnBrowse(int noteFile);
    void OnBrowseFolder();
    void OnOK();

    Ui::frmSetting *m_ui = nullptr;
    VoiceSettings &m_settings;
    QString m_iniPath;
    QString m_soundsFolder;
    Chooser m_chooser;
};

} // namespace hall
