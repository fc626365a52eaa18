// The service weights window.
#include "setup/ui/frmchangeweight.h"

#include "ui_frmchangeweight.h"

#include "setup/gridproxy.h"
#include "setup/queuegrids.h"
#include "setup/serviceweights.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/griddelegate.h"
#include "setup/ui/gridrowwriter.h"
#include "setup/ui/gridview.h"
#include "setup/ui/maintenancebox.h"

#include <QHeaderView>
#include <QShowEvent>

namespace hall {

namespace {

const QString kReadFailed = QStringLiteral("The services could not be read. See the log.");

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
    m_proxy = new GridProxy(uniVni, this);
    QTableView *grid = m_ui->TDBGridQueue;
    grid->setItemDelegate(new GridDelegate(grid));
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setModel(m_proxy);
    m_writer = new GridRowWriter(grid, this);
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
    if (!event->spontaneous())
        LoadQueue();
}

void frmChangeWeight::done(int result)
{
    if (!m_writer->CommitPending())
        m_services->revertAll();
    QDialog::done(result);
}

void frmChangeWeight::LoadQueue()
{
    SetupTableModel *old = m_services;
    m_services = MakeServicesModel(m_db, this);
    m_proxy->setSourceModel(m_services);
    m_writer->SetModel(m_services);
    delete old;
    const ShownColumns shown = DescribeWeightsGrid(*m_proxy, *m_services);
    if (!m_services->select())
        ShowCritical(this, kReadFailed);
    ShowColumns(m_ui->TDBGridQueue, shown);
    m_ui->TDBGridQueue->horizontalHeader()->setStretchLastSection(true);
    SelectRow(m_ui->TDBGridQueue, 0);
}

void frmChangeWeight::OnSetDelay()
{
    m_writer->CommitPending();
    ShowSetResult(this, SetDelayToAll(m_db, m_ui->txtDelay->text()), weighttext::kInvalidDelay);
    LoadQueue();
}

void frmChangeWeight::OnSetWeight()
{
    m_writer->CommitPending();
    ShowSetResult(this, SetWeightToAll(m_db, m_ui->txtWeight->text()), weighttext::kInvalidWeight);
    LoadQueue();
}

void frmChangeWeight::OnApply()
{
    ShowInformation(this, weighttext::kDone);
}

} // namespace hall
