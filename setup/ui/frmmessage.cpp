// The counter messages window.
#include "setup/ui/frmmessage.h"

#include "ui_frmmessage.h"

#include "setup/queuegrids.h"
#include "setup/ui/editedgrid.h"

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
    m_grid = new EditedGrid(m_ui->TDBGrid1, this, uniVni);
    m_ui->TDBGrid1->verticalHeader()->hide();
}

frmMessage::~frmMessage()
{
    delete m_ui;
}

void frmMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        m_grid->Load(MakeMessagesModel(m_db, nullptr), &DescribeMessagesGrid, kReadFailed);
}

void frmMessage::done(int result)
{
    if (!m_grid->CommitPending())
        m_grid->Revert();
    QDialog::done(result);
}

} // namespace hall
