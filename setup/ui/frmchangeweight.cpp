// The service weights window.
#include "setup/ui/frmchangeweight.h"

#include "ui_frmchangeweight.h"

#include "setup/queuegrids.h"
#include "setup/serviceweights.h"
#include "setup/ui/editedgrid.h"
#include "setup/ui/maintenancebox.h"

#include <QShowEvent>

namespace hall {

namespace {

const QString kReadFailed = QStringLiteral("The services could not be read. See the log.");

// Any result other than Invalid or Failed shows nothing, so a set that succeeds passes silently.
// The reload that follows it shows the new values.
void ShowSetResult(QWidget *parent, SetAllResult result, const QString &invalidText)
{
    if (result == SetAllResult::Invalid)
        ShowExclamation(parent, invalidText);
    else if (result == SetAllResult::Failed)
        ShowCritical(parent, weighttext::kSaveFailed);
}

} // namespace

frmChangeWeight::frmChangeWeight(Database &db, const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmChangeWeight), m_db(db)
{
    m_ui->setupUi(this);
    m_grid = new EditedGrid(m_ui->TDBGridQueue, this, uniVni);
    connect(m_ui->cmdSetDelay, &QPushButton::clicked, this, &frmChangeWeight::OnSetDelay);
    connect(m_ui->setWeight, &QPushButton::clicked, this, &frmChangeWeight::OnSetWeight);
    connect(m_ui->cmdApply, &QPushButton::clicked, this, &frmChangeWeight::OnApply);
}

frmChangeWeight::~frmChangeWeight()
{
    delete m_ui;
}

void frmChangeWeight::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show asked for by the program reloads the grid. A spontaneous show, such as the
    // window system restoring the window, keeps the grid as it is, unwritten edits included.
    if (!event->spontaneous())
        LoadQueue();
}

void frmChangeWeight::done(int result)
{
    // The grid has already shown why the write was refused. Reverting drops those edits, so the
    // window still closes, whatever the table thinks of the edited row.
    if (!m_grid->CommitPending())
        m_grid->Revert();
    QDialog::done(result);
}

void frmChangeWeight::LoadQueue()
{
    // Each call makes a new model, so values set for every service at once are read afresh. The
    // grid takes the model and drops the one it showed before.
    m_grid->Load(MakeServicesModel(m_db, nullptr), &DescribeWeightsGrid, kReadFailed);
}

void frmChangeWeight::OnSetDelay()
{
    // The typed edits are written first, and the result is ignored. The reload after the set
    // replaces the model that holds them, so edits not written here would be lost.
    m_grid->CommitPending();
    ShowSetResult(this, SetDelayToAll(m_db, m_ui->txtDelay->text()), weighttext::kInvalidDelay);
    LoadQueue();
}

void frmChangeWeight::OnSetWeight()
{
    m_grid->CommitPending();
    ShowSetResult(this, SetWeightToAll(m_db, m_ui->txtWeight->text()), weighttext::kInvalidWeight);
    LoadQueue();
}

void frmChangeWeight::OnApply()
{
    // Writes nothing itself and only shows the done message. Rows are written as they are left,
    // and the two set buttons write at once.
    ShowInformation(this, weighttext::kDone);
}

} // namespace hall
