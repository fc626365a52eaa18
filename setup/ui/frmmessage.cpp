// The counter messages window.
#include "setup/ui/frmmessage.h"

#include "ui_frmmessage.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/setupedits.h"
#include "setup/queuegrids.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/editedgrid.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

namespace hall {

namespace {

const QString kReadFailed = QStringLiteral("The messages could not be read. See the log.");
const QString kAddFailed = QStringLiteral("The message could not be added. See the log.");

} // namespace

frmMessage::frmMessage(Database &db, const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmMessage), m_db(db)
{
    m_ui->setupUi(this);
    m_grid = new EditedGrid(m_ui->TDBGrid1, this, uniVni);
    m_ui->TDBGrid1->verticalHeader()->hide();
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, &frmMessage::OnAddMessage);
}

frmMessage::~frmMessage()
{
    delete m_ui;
}

void frmMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Load();
}

void frmMessage::Load()
{
    m_grid->Load(MakeMessagesModel(m_db, nullptr), &DescribeMessagesGrid, kReadFailed);
}

void frmMessage::OnAddMessage()
{
    // When the pending edits are refused, no message is added. The refusal has been shown and the
    // edits stay in the grid to be put right.
    if (!m_grid->CommitPending())
        return;
    int32_t id = 0;
    // AddCounterMessage fills id with the new row's number, and SavedOnFreshSession's result alone
    // says whether the add succeeded.
    if (!SavedOnFreshSession(m_db, [&] { return AddCounterMessage(m_db, id); })) {
        QMessageBox::critical(this, windowTitle(), kAddFailed);
        return;
    }
    // Load replaces the model, so the new row is looked up by its id in the fresh model rather
    // than by position.
    Load();
    SetupTableModel *model = m_grid->Model();
    const int row = model->FindRow(Field(col::ID), id);
    QTableView *view = m_ui->TDBGrid1;
    const int text = model->fieldIndex(Field(col::MsgText));
    // If the row or the text column cannot be found, the message stays added but no editor opens.
    if (row < 0 || text < 0)
        return;
    const QModelIndex index = view->model()->index(row, text);
    // The view takes the focus before the editor opens, so typing goes straight into the new row's
    // text.
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
}

void frmMessage::done(int result)
{
    // When the write is refused, the edits are dropped and the window still closes. The grid has
    // already shown the refusal.
    if (!m_grid->CommitPending())
        m_grid->Revert();
    QDialog::done(result);
}

} // namespace hall
