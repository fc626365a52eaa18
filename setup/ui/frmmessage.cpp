// The counter messages window.
#include "setup/ui/frmmessage.h"

#include "ui_frmmessage.h"

#include "setup/gridproxy.h"
#include "setup/queuegrids.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/griddelegate.h"
#include "setup/ui/gridrowwriter.h"
#include "setup/ui/gridview.h"
#include "setup/ui/maintenancebox.h"

#include <QHeaderView>
#include <QShowEvent>

namespace hall {

namespace {

const QString kReadFailed = QStringLiteral("The messages could not be read. See the log.");

} // namespace

frmMessage::frmMessage(Database &db, const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmMessage), m_db(db)
{
    m_ui->setupUi(this);
    m_proxy = new GridProxy(uniVni, this);
    QTableView *grid = m_ui->TDBGrid1;
    grid->setItemDelegate(new GridDelegate(grid));
    grid->verticalHeader()->hide();
    grid->setModel(m_proxy);
    m_writer = new GridRowWriter(grid, this);
}

frmMessage::~frmMessage()
{
    delete m_ui;
}

void frmMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        LoadMessages();
}

void frmMessage::LoadMessages()
{
    SetupTableModel *old = m_messages;
    m_messages = MakeMessagesModel(m_db, this);
    m_proxy->setSourceModel(m_messages);
    m_writer->SetModel(m_messages);
    delete old;
    const ShownColumns shown = DescribeMessagesGrid(*m_proxy, *m_messages);
    if (!m_messages->select())
        ShowCritical(this, kReadFailed);
    ShowColumns(m_ui->TDBGrid1, shown);
    m_ui->TDBGrid1->horizontalHeader()->setStretchLastSection(true);
    SelectRow(m_ui->TDBGrid1, 0);
}

void frmMessage::done(int result)
{
    if (!m_writer->CommitPending())
        m_messages->revertAll();
    QDialog::done(result);
}

} // namespace hall
