// The options window.
#include "setup/ui/frmoptions.h"

#include "ui_frmoptions.h"

#include "engine/shared/inifile.h"
#include "setup/autostart.h"
#include "setup/queueoptions.h"
#include "setup/ui/maintenancebox.h"

#include <QLineEdit>

#include <algorithm>

namespace hall {

namespace {

// Maps a refusal to the box that holds the refused value. None gives nullptr, and so does any
// refusal this switch does not list, so the focus stays where it is.
QLineEdit *NumberBox(Ui::frmOptions *ui, OptionsRefusal refusal)
{
    switch (refusal) {
    case OptionsRefusal::WakeupTime:
        return ui->txtValue0;
    case OptionsRefusal::KeyDelayTime:
        return ui->txtValue1;
    case OptionsRefusal::MaxTxFail:
        return ui->txtValue2;
    case OptionsRefusal::MaxSilentTime:
        return ui->txtValue3;
    case OptionsRefusal::ResetAt:
        return ui->txtRenewAt;
    case OptionsRefusal::None:
        break;
    }
    return nullptr;
}

// A box limits what is typed; a stored value longer than the limit (set in Corsys.ini by
// hand) is still shown whole, or OK would save it cut.
void SetBoxText(QLineEdit *box, const QByteArray &text, int typedLimit)
{
    // For example, with a typed limit of 2 and a stored "120", the box takes 3 characters, so all
    // of "120" is shown and saved back unchanged.
    box->setMaxLength(std::max<int>(typedLimit, static_cast<int>(text.size())));
    box->setText(QString::fromLatin1(text));
}

QByteArray BoxText(const QLineEdit *box)
{
    return box->text().toUtf8();
}

} // namespace

frmOptions::frmOptions(SystemOptions &options, const IniFile &corsys, AutostartStore &autostart,
                       const QString &programFile, OptionKeySet keys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmOptions), m_options(options), m_corsys(corsys),
      m_autostart(autostart), m_keys(keys), m_command(AutostartCommand(programFile))
{
    m_ui->setupUi(this);
    // The Shutdown LCD box and its label appear only with the later main program's key set.
    const bool shutdownLCD = keys == OptionKeySet::LaterMainProgram;
    m_ui->chkOpt6->setVisible(shutdownLCD);
    m_ui->Label11_2->setVisible(shutdownLCD);
    // clicked, not toggled: filling the box warns of nothing.
    connect(m_ui->chkTicketSeries, &QCheckBox::clicked, this, &frmOptions::OnSeriesClicked);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmOptions::OnOkClicked);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The boxes are filled once, here. LoadOptions stays public so the caller can fill them again
    // from memory.
    LoadOptions();
    // The option is stored and read by nothing: it stays as it is.
    m_ui->chkOpt5->setEnabled(false);
}

frmOptions::~frmOptions()
{
    delete m_ui;
}

void frmOptions::LoadOptions()
{
    // OptionsFormFrom turns the options into box values under the key set given at construction.
    const OptionsForm f = OptionsFormFrom(m_options, m_keys);
    m_ui->chkOpt0->setChecked(f.ActiveClients);
    m_ui->chkOpt1->setChecked(f.SoftKeyDelay);
    m_ui->chkOpt2->setChecked(f.PassNoNext);
    m_ui->chkOpt3->setChecked(f.TransferNoNext);
    m_ui->chkOpt4->setChecked(f.FinishNoNext);
    m_ui->chkOpt5->setChecked(f.SVRPriority);
    m_ui->chkOpt6->setChecked(f.ShutdownLCD);
    SetBoxText(m_ui->txtValue0, f.WakeupTime, 2);
    SetBoxText(m_ui->txtValue1, f.KeyDelayTime, 2);
    SetBoxText(m_ui->txtValue2, f.MaxTxFail, 2);
    SetBoxText(m_ui->txtValue3, f.MaxSilentTime, 3);
    SetBoxText(m_ui->txtValue4, f.InfoNumLine, 2);
    m_ui->chkTicketSeries->setChecked(f.MultiTicketSeries);
    m_ui->CboDispType->setCurrentIndex(f.DisplayType);
    m_ui->cboMainDispType->setCurrentIndex(f.MainDisplayType);
    m_ui->chkAutoReset->setChecked(f.ResetNew);
    // ResetAt is set directly, so its box keeps the length limit from the form.
    m_ui->txtRenewAt->setText(QString::fromLatin1(f.ResetAt));
    // The autostart box is checked when reading the entry gives any text back.
    m_ui->chkShowIcon->setChecked(!m_autostart.Read().isEmpty());
}

OptionsForm frmOptions::ReadBoxes() const
{
    OptionsForm f;
    f.ActiveClients = m_ui->chkOpt0->isChecked();
    f.SoftKeyDelay = m_ui->chkOpt1->isChecked();
    f.PassNoNext = m_ui->chkOpt2->isChecked();
    f.TransferNoNext = m_ui->chkOpt3->isChecked();
    f.FinishNoNext = m_ui->chkOpt4->isChecked();
    f.SVRPriority = m_ui->chkOpt5->isChecked();
    // Records whether the Shutdown LCD box was offered, alongside the value it holds.
    f.ShutdownLCDShown = m_keys == OptionKeySet::LaterMainProgram;
    f.ShutdownLCD = m_ui->chkOpt6->isChecked();
    f.WakeupTime = BoxText(m_ui->txtValue0);
    f.KeyDelayTime = BoxText(m_ui->txtValue1);
    f.MaxTxFail = BoxText(m_ui->txtValue2);
    f.MaxSilentTime = BoxText(m_ui->txtValue3);
    f.InfoNumLine = BoxText(m_ui->txtValue4);
    f.MultiTicketSeries = m_ui->chkTicketSeries->isChecked();
    // The combo boxes' positions are taken as the display kinds themselves, so the order of their
    // items must match those values.
    f.DisplayType = m_ui->CboDispType->currentIndex();
    f.MainDisplayType = m_ui->cboMainDispType->currentIndex();
    f.ResetNew = m_ui->chkAutoReset->isChecked();
    f.ResetAt = BoxText(m_ui->txtRenewAt);
    return f;
}

void frmOptions::OnSeriesClicked()
{
    // Shown on every click, whichever way the box is turned.
    ShowExclamation(this, QStringLiteral("Warning, change this option may cause system to "
                                         "re-print printed ticket if queue is running!"));
}

void frmOptions::OnOkClicked()
{
    const OptionsForm form = ReadBoxes();
    // Nothing is saved while CheckOptionsForm refuses. The window stays open with the refused box
    // focused and its text selected, so typing replaces it.
    const OptionsRefusal refusal = CheckOptionsForm(form);
    if (refusal != OptionsRefusal::None) {
        ShowExclamation(this, OptionsRefusalText(refusal));
        if (QLineEdit *box = NumberBox(m_ui, refusal)) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    QByteArray failedKey;
    // A failed write names the key and the file but does not stop the autostart step or the close.
    if (!SaveOptions(form, m_options, m_corsys, failedKey))
        ShowIniWriteFailure(this, failedKey, m_corsys.Path());
    // The options are saved by now, whatever becomes of the entry.
    if (!ApplyAutostart(m_autostart, m_ui->chkShowIcon->isChecked(), m_command))
        ShowCritical(this, m_autostart.ErrorText());
    // The window closes as accepted even after a failure has been shown.
    accept();
}

} // namespace hall
