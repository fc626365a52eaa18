// The settings window.
#include "announcer/ui/frmsetting.h"

#include "ui_frmsetting.h"

#include "engine/shared/inifile.h"
#include "engine/shared/ui/filedialogs.h"
#include "engine/shared/voicelink.h"

#include <QDir>
#include <QMessageBox>

namespace hall {
namespace {

// Any other position, -1 included, counts as network: index -1 enables the server and the port.
constexpr int kMessagePosition = 0; // cboOrvType "Message"

// The default chooser: a folder dialog for SoundFolder, otherwise a dialog for .wav files; both
// start in `startIn` with an empty caption.
QString ChooseWithDialog(QWidget *parent, frmSetting::Choose what, const QString &startIn)
{
    if (what == frmSetting::Choose::SoundFolder)
        return AskExistingFolder(parent, QString(), startIn);
    return AskOpenFileName(parent, QString(), startIn, QStringLiteral("Sound Files *.wav (*.wav)"));
}

} // namespace

// The Sounds folder is worked out once: a program folder "C:/App" gives "C:/App/Sounds"; the
// dialogs are the chooser until SetChooser replaces them.
frmSetting::frmSetting(VoiceSettings &settings, QString iniPath, QString programFolder,
                       QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmSetting), m_settings(settings),
      m_iniPath(std::move(iniPath)),
      m_soundsFolder(QDir(programFolder).filePath(QStringLiteral("Sounds"))),
      m_chooser(&ChooseWithDialog)
{
    m_ui->setupUi(this);
    // currentIndexChanged fires only when the position changes, which is why Load also calls both
    // handlers itself.
    connect(m_ui->cboOrvType, &QComboBox::currentIndexChanged, this, &frmSetting::OnOrvTypeChosen);
    connect(m_ui->cboVoicetype, &QComboBox::currentIndexChanged, this,
            &frmSetting::OnVoiceTypeChosen);
    QPushButton *const browse[] = {m_ui->cmdBrowse_0, m_ui->cmdBrowse_1, m_ui->cmdBrowse_2};
    // Each lambda keeps its own index 0..2, which OnBrowse uses to pick txtNoteFile_0..2.
    for (int i = 0; i < 3; ++i)
        connect(browse[i], &QPushButton::clicked, this, [this, i] { OnBrowse(i); });
    connect(m_ui->cmdBrowse1, &QPushButton::clicked, this, &frmSetting::OnBrowseFolder);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSetting::OnOK);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Load runs last, after every connection is made, so the list changes it makes reach the
    // handlers.
    Load();
}

frmSetting::~frmSetting()
{
    delete m_ui;
}

void frmSetting::Load()
{
    const SettingsForm f = SettingsFormFrom(m_settings);
    m_ui->txtServer->setText(f.Server);
    m_ui->txtPort->setText(f.Port);
    m_ui->txtWsid->setText(f.Wsid);
    m_ui->cboLang1->setCurrentText(f.Languages[0]);
    m_ui->cboLang2->setCurrentText(f.Languages[1]);
    m_ui->cboLang3->setCurrentText(f.Languages[2]);
    m_ui->txtSoundDir->setText(f.SoundDir);
    m_ui->chkLeadingZero->setChecked(f.LeadingZero);
    // Position -1 leaves the list without a selection, and ReadForm then gives -1 back.
    m_ui->cboDigits->setCurrentIndex(f.Digits);
    m_ui->chkShortVoice->setChecked(f.ShortVoice);
    m_ui->txtNoticeSoundTime->setText(f.NoticeSoundTime);
    // Selecting a position runs that list's rule, as the user's choice does; a list left
    // without a selection runs it for no position.
    m_ui->cboVoicetype->setCurrentIndex(f.VoiceType);
    // Called even if setCurrentIndex emitted nothing because the position did not change.
    OnVoiceTypeChosen(f.VoiceType);
    m_ui->cboPingpong->setCurrentIndex(f.DingDong);
    m_ui->cboOrvType->setCurrentIndex(f.OrvType);
    OnOrvTypeChosen(f.OrvType);
    m_ui->txtNoteFile_0->setText(f.NoteFiles[0]);
    m_ui->txtNoteFile_1->setText(f.NoteFiles[1]);
    m_ui->txtNoteFile_2->setText(f.NoteFiles[2]);
    m_ui->txtNoticeTime_0->setText(f.NoticeTimes[0]);
    m_ui->txtNoticeTime_1->setText(f.NoticeTimes[1]);
    m_ui->txtNoticeTime_2->setText(f.NoticeTimes[2]);
    m_ui->txtNoticeTime_3->setText(f.NoticeTimes[3]);
}

// Disabled fields are still read, so a server typed while "Message" is chosen is kept in the
// settings.
SettingsForm frmSetting::ReadForm() const
{
    SettingsForm f;
    f.OrvType = m_ui->cboOrvType->currentIndex();
    f.Server = m_ui->txtServer->text();
    f.Port = m_ui->txtPort->text();
    f.Wsid = m_ui->txtWsid->text();
    f.Languages = {m_ui->cboLang1->currentText(), m_ui->cboLang2->currentText(),
                   m_ui->cboLang3->currentText()};
    f.VoiceType = m_ui->cboVoicetype->currentIndex();
    f.SoundDir = m_ui->txtSoundDir->text();
    f.DingDong = m_ui->cboPingpong->currentIndex();
    f.ShortVoice = m_ui->chkShortVoice->isChecked();
    f.LeadingZero = m_ui->chkLeadingZero->isChecked();
    f.Digits = m_ui->cboDigits->currentIndex();
    f.NoteFiles = {m_ui->txtNoteFile_0->text(), m_ui->txtNoteFile_1->text(),
                   m_ui->txtNoteFile_2->text()};
    f.NoticeSoundTime = m_ui->txtNoticeSoundTime->text();
    f.NoticeTimes = {m_ui->txtNoticeTime_0->text(), m_ui->txtNoticeTime_1->text(),
                     m_ui->txtNoticeTime_2->text(), m_ui->txtNoticeTime_3->text()};
    return f;
}

void frmSetting::OnOrvTypeChosen(int index)
{
    // Example: position 0 disables the server and the port, position 1 enables them.
    const bool network = index != kMessagePosition;
    m_ui->txtServer->setEnabled(network);
    m_ui->txtPort->setEnabled(network);
}

void frmSetting::OnVoiceTypeChosen(int index)
{
    // The folder is typed only for the Custom voice; its "..." button stays usable.
    m_ui->txtSoundDir->setEnabled(index == kCustomVoice);
}

void frmSetting::OnBrowse(int noteFile)
{
    // An empty path means the user cancelled, and the field is left as it was.
    const QString path = m_chooser(this, Choose::SoundFile, m_soundsFolder);
    if (path.isEmpty())
        return;
    QLineEdit *const fields[] = {m_ui->txtNoteFile_0, m_ui->txtNoteFile_1, m_ui->txtNoteFile_2};
    // `noteFile` is 0..2, from the constructor's lambdas; the path is shown with the platform's
    // separators.
    fields[noteFile]->setText(QDir::toNativeSeparators(path));
}

void frmSetting::OnBrowseFolder()
{
    // The Custom voice speaks from files below a folder: a folder is chosen, not a file.
    const QString path = m_chooser(this, Choose::SoundFolder, m_soundsFolder);
    if (!path.isEmpty())
        m_ui->txtSoundDir->setText(QDir::toNativeSeparators(path));
}

void frmSetting::OnOK()
{
    // On a refusal the settings stay unchanged and the window stays open with the text as typed.
    const SettingsRefusal refusal = ApplySettingsForm(ReadForm(), m_settings);
    if (refusal != SettingsRefusal::None) {
        QMessageBox::warning(this, QString::fromLatin1(kSonvikWindowTitle),
                             SettingsRefusalText(refusal));
        return;
    }
    // A failed write still closes the window: the settings in memory have already been changed and
    // stay in use.
    if (!SaveSetting())
        QMessageBox::critical(this, QString::fromLatin1(kSonvikWindowTitle),
                              QStringLiteral("The settings could not be written to ") +
                                  QDir::toNativeSeparators(m_iniPath) + QLatin1Char('.'));
    accept();
}

bool frmSetting::SaveSetting()
{
    // A fresh IniFile on the stored path is made for each save.
    return SaveSettings(IniFile(m_iniPath), m_settings);
}

} // namespace hall
