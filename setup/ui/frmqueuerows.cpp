// The queue configuration window: the services and devices grids' row edits (new, delete,
// undo) and their writes, made when the current row or the focus leaves an edited row, on
// a tab change and at closing; the change flags they set.
#include "setup/ui/frmqueue.h"

#include "ui_frmqueue.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/setupedits.h"
#include "setup/queuegrids.h"
#include "setup/queuesetup.h"
#include "setup/recordsmodel.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/gridview.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QTimer>

namespace hall {

namespace {

bool Inside(const QWidget *widget, const QWidget *area)
{
    return widget != nullptr && (widget == area || area->isAncestorOf(widget));
}

} // namespace

void frmQueue::AddRowActions(QTableView *view, SetupTableModel *frmQueue::*model,
                             QPushButton *newButton)
{
    auto *newRow = new QAction(QStringLiteral("New row"), view);
    newRow->setShortcut(QKeySequence(Qt::Key_Insert));
    newRow->setShortcutContext(Qt::WidgetShortcut);
    connect(newRow, &QAction::triggered, this, [this, view, model] { NewRow(view, this->*model); });
    connect(newButton, &QPushButton::clicked, newRow, &QAction::trigger);
    auto *deleteRow = new QAction(QStringLiteral("Delete row"), view);
    deleteRow->setShortcut(QKeySequence(Qt::Key_Delete));
    deleteRow->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteRow, &QAction::triggered, this,
            [this, view, model] { DeleteRow(view, this->*model); });
    auto *undo = new QAction(QStringLiteral("Undo changes of the row"), view);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetShortcut);
    connect(undo, &QAction::triggered, this, [this, model] { RevertRows(this->*model); });
    view->addActions({newRow, deleteRow, undo});
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool frmQueue::SubmitRows(QTableView *view, SetupTableModel *frmQueue::*model, const QString &key,
                          bool &written)
{
    written = false;
    if (m_submitting || this->*model == nullptr)
        return true;
    (this->*model)->RevertUntouchedNewRows();
    if (!(this->*model)->isDirty())
        return true;
    m_submitting = true;
    const int32_t current = ValueInt((this->*model)->Value(CurrentRow(view), key), 0);
    const bool ok = SubmitOnFreshSession([this, model] { return this->*model; },
                                         [this] { OnConnectionReplaced(); });
    m_submitting = false;
    if (!ok) {
        QMessageBox::warning(this, setuptext::kCaption, (this->*model)->lastError().text());
        return false;
    }
    written = true;
    Reselect(view, this->*model, key, current);
    return true;
}

bool frmQueue::SubmitServices()
{
    bool written = false;
    const bool ok =
        SubmitRows(m_ui->TDBGridQueue, &frmQueue::m_services, Field(col::q_Id), written);
    if (written) {
        m_servicesChanged = true;
        m_configChanged = true;
    }
    return ok;
}

bool frmQueue::SubmitDevices()
{
    bool written = false;
    const bool ok =
        SubmitRows(m_ui->TDBGridDisplay, &frmQueue::m_devices, Field(col::d_Id), written);
    if (written)
        m_configChanged = true;
    return ok;
}

bool frmQueue::CommitPending()
{
    // An open editor gives its text to the model first.
    for (QTableView *view : {m_ui->TDBGridQueue, m_ui->TDBGridDisplay}) {
        if (QWidget *editor = view->indexWidget(view->currentIndex()))
            emit view->itemDelegate()->commitData(editor);
    }
    const bool services = SubmitServices();
    const bool devices = SubmitDevices();
    return services && devices;
}

void frmQueue::OnServiceRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_submitting || !current.isValid())
        return;
    if (previous.isValid() && RowDirty(*m_services, previous.row())) {
        const int32_t target = ValueInt(m_services->Value(current.row(), Field(col::q_Id)), 0);
        // Writing reads the rows again; making the target row current once more runs this
        // handler again for it.
        if (SubmitServices())
            Reselect(m_ui->TDBGridQueue, m_services, Field(col::q_Id), target);
        return;
    }
    LoadQueueDisplay(
        current.siblingAtColumn(m_services->fieldIndex(Field(col::q_Name))).data().toString(),
        ValueInt(m_services->Value(current.row(), Field(col::q_Id)), 0));
}

void frmQueue::OnDeviceRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_submitting || !current.isValid() || !previous.isValid() ||
        !RowDirty(*m_devices, previous.row()))
        return;
    const int32_t target = ValueInt(m_devices->Value(current.row(), Field(col::d_Id)), 0);
    if (SubmitDevices())
        Reselect(m_ui->TDBGridDisplay, m_devices, Field(col::d_Id), target);
}

void frmQueue::OnFocusChanged(QWidget *old, QWidget *now)
{
    // Leaving a grid writes its pending row, as moving to another row does; later, so that
    // a closing editor has given its text first. Not when the focus is back in the grid by
    // then: a button under it that adds a row takes the focus and gives it back to the new
    // row's editor, and that row, untouched yet, would be dropped.
    for (QTableView *view : {m_ui->TDBGridQueue, m_ui->TDBGridDisplay}) {
        if (Inside(old, view) && now != nullptr && !Inside(now, view) && isAncestorOf(now)) {
            QTimer::singleShot(0, this, [this, view] {
                if (Inside(QApplication::focusWidget(), view))
                    return;
                if (view == m_ui->TDBGridQueue)
                    SubmitServices();
                else
                    SubmitDevices();
            });
        }
    }
}

void frmQueue::NewRow(QTableView *view, SetupTableModel *model)
{
    if (!CommitPending())
        return;
    const int row = model->rowCount();
    if (!model->insertRow(row))
        return;
    SelectRow(view, row);
    // The editor opens on the first column the user may type into, in the order shown.
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QModelIndex index = view->model()->index(row, column);
        if (!header->isSectionHidden(column) && (index.flags() & Qt::ItemIsEditable)) {
            view->setFocus();
            view->setCurrentIndex(index);
            view->edit(index);
            return;
        }
    }
}

void frmQueue::RevertRows(SetupTableModel *model)
{
    model->RevertAllRows();
}

void frmQueue::DeleteRow(QTableView *view, SetupTableModel *model)
{
    const int row = CurrentRow(view);
    if (row < 0)
        return;
    const bool services = model == m_services;
    const QString keyField = services ? Field(col::q_Id) : Field(col::d_Id);
    const QVariant key = model->Value(row, keyField);
    if (key.isNull()) { // a new row not yet written
        model->revertRow(row);
        return;
    }
    if (!CommitPending())
        return;
    if (QMessageBox::warning(this, setuptext::kCaption, setuptext::kDeleteQuestion,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const int32_t id = ValueInt(key, 0);
    if (!SavedOnFreshSession(
            m_db, [&] { return services ? DeleteService(m_db, id) : DeleteDevice(m_db, id); })) {
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kDeleteFailed);
        return;
    }
    m_configChanged = true;
    if (services) {
        m_servicesChanged = true;
        if (!m_services->select())
            ReadFailed();
        SelectRow(view, std::min(row, m_services->rowCount() - 1));
        if (m_services->rowCount() == 0) {
            m_links->Clear();
            m_ui->lblService->clear();
        }
    } else {
        if (!m_devices->select())
            ReadFailed();
        SelectRow(view, std::min(row, m_devices->rowCount() - 1));
        UpdateAll();
    }
}

} // namespace hall
