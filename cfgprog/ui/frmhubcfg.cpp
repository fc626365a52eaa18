// The hub options dialog.
#include "cfgprog/ui/frmhubcfg.h"

#include "cfgprog/hubconfig.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/unitrunner.h"
#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "ui_frmhubcfg.h"

#include <QDir>
#include <QPointer>

namespace hall {

// The field starts from the running FromToval. Both buttons follow the runner from the moment the
// dialog is made.
frmHUBCfg::frmHUBCfg(SystemOptions &options, HubSetup &hubs, UnitRunner &runner,
                     const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmHUBCfg), m_options(options), m_hubs(hubs), m_runner(runner),
      m_corsys(corsys)
{
    m_ui->setupUi(this);
    setModal(true);
    m_ui->txtFromTo->setText(QString::number(m_options.FromToval));
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmHUBCfg::OnOK);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmHUBCfg::reject);
    connect(&m_runner, &UnitRunner::RunningChanged, this, &frmHUBCfg::ShowRunning);
    // The current state is applied at once, so a send already running when the dialog opens leaves
    // both buttons disabled.
    ShowRunning(m_runner.Running());
}

frmHUBCfg::~frmHUBCfg()
{
    delete m_ui;
}

// Escape also comes through here, so it too waits for the send.
void frmHUBCfg::reject()
{
    // The dialog waits for its own send to end.
    if (!m_runner.Running())
        QDialog::reject();
}

void frmHUBCfg::ShowRunning(bool running)
{
    m_ui->cmdOK->setEnabled(!running);
    m_ui->cmdCancel->setEnabled(!running);
}

void frmHUBCfg::OnOK()
{
    const FromTovalEntry entry = ReadFromToval(m_ui->txtFromTo->text().toLatin1());
    // A number that is refused is still the running value until the next valid one.
    if (entry.fits)
        m_options.FromToval = entry.value;
    if (!entry.valid) {
        ShowCfgBox(this, QMessageBox::Warning, QString::fromLatin1(kFromTovalRangeText));
        return;
    }
    // The send ends later through a callback. The guarded pointer drops the result if the dialog
    // is gone by then. The value is captured by copy for OnSent.
    const QPointer<frmHUBCfg> self(this);
    const int16_t value = entry.value;
    m_hubs.SendHubOptionToAll(value, [self, value](bool ok) {
        if (self)
            self->OnSent(ok, value);
    });
}

// Each outcome shows one box and then closes the dialog, a failed send included. Corsys.ini is
// written only when every hub took the value.
void frmHUBCfg::OnSent(bool ok, int16_t value)
{
    if (!ok) {
        ShowCfgBox(this, QMessageBox::Warning, QString::fromLatin1(kHubsFailedText));
    } else if (!SaveFromToval(m_corsys, value)) {
        ShowCfgBox(this, QMessageBox::Critical,
                   QStringLiteral("Every hub took the value, but it could not be written to "
                                  "%1: the next start reads the old one.")
                       .arg(QDir::toNativeSeparators(m_corsys.Path())));
    } else {
        ShowCfgBox(this, QMessageBox::Information, QString::fromLatin1(kHubsDoneText));
    }
    accept();
}

} // namespace hall
