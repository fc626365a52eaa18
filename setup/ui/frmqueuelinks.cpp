// The queue configuration window: the service-counter links with their drop target, the
// priorities and the scan plan tab.
#include "setup/ui/frmqueue.h"

#include "ui_frmqueue.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/setupedits.h"
#include "engine/db/setuplists.h"
#include "setup/gridproxy.h"
#include "setup/queuegrids.h"
#include "setup/queuesetup.h"
#include "setup/recordsmodel.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/gridview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>

namespace hall {

// Links the device on the devices grid's current row to the current service. When no device row is
// current, the id reads as 0, and AddLinkFor then skips the type check.
void frmQueue::AddServiceCounter()
{
    AddLinkFor(ValueInt(m_devices->Value(CurrentRow(m_ui->TDBGridDisplay), Field(col::d_Id)), 0));
}

// This check applies only under the linkCountersOnly rule. A device whose type field reads 0 may
// be linked. Any other type, or an unreadable one (read as -1), shows a warning and refuses.
bool frmQueue::MayLink(int32_t dId)
{
    if (!m_rules.linkCountersOnly)
        return true;
    const int row = m_devices->FindRow(Field(col::d_Id), dId);
    if (row < 0)
        return true; // no device: the selection check speaks
    if (ValueInt(m_devices->Value(row, Field(col::d_Type)), -1) == 0)
        return true;
    QMessageBox::warning(this, setuptext::kCaption, setuptext::kNotThisType);
    return false;
}

void frmQueue::AddLinkFor(int32_t counterId)
{
    // Pending service and device edits are written first, so the ids read below come from stored
    // rows. If that write fails, nothing is linked.
    if (!CommitPending())
        return;
    const int serviceRow = CurrentRow(m_ui->TDBGridQueue);
    const int32_t serviceId = ValueInt(m_services->Value(serviceRow, Field(col::q_Id)), 0);
    // The type check needs both ids to be at least 1. Otherwise the outcome of
    // hall::AddServiceCounter carries the reason.
    if (serviceId >= 1 && counterId >= 1 && !MayLink(counterId))
        return;
    // This calls the free function in namespace hall, not this member of the same name.
    const AddLinkOutcome outcome = hall::AddServiceCounter(m_db, serviceId, counterId);
    if (outcome == AddLinkOutcome::Failed) {
        QMessageBox::critical(this, setuptext::kCaption, AddLinkOutcomeText(outcome));
        return;
    }
    if (outcome != AddLinkOutcome::Added) {
        QMessageBox::warning(this, setuptext::kCaption, AddLinkOutcomeText(outcome));
        return;
    }
    // The service name is read through the proxy, so the links grid is reloaded under the name as
    // the grid shows it.
    LoadQueueDisplay(m_servicesProxy->index(serviceRow, m_services->fieldIndex(Field(col::q_Name)))
                         .data()
                         .toString(),
                     serviceId);
    m_configChanged = true;
}

bool frmQueue::eventFilter(::QObject *watched, QEvent *event)
{
    if (watched == m_ui->txtLog1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_ui->txtLog1->clear();
        return true;
    }
    if (watched != m_ui->TDBGridQD->viewport())
        return QDialog::eventFilter(watched, event);
    // Only events on the links grid's viewport get this far.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast also holds for DragEnter, because QDragEnterEvent derives from QDragMoveEvent.
        // Accepting enter and move is what lets the drop arrive here.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasFormat(DeviceMimeType())) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasFormat(DeviceMimeType()))
            return false;
        bool ok = false;
        // The payload is read as integer text. If it is not a number, the drop is still taken, but
        // nothing is linked.
        const int32_t dId = drop->mimeData()->data(DeviceMimeType()).toInt(&ok);
        drop->acceptProposedAction();
        if (ok) {
            // The dragged device becomes the devices grid's current row, as a press does.
            Reselect(m_ui->TDBGridDisplay, m_devices, Field(col::d_Id), dId);
            AddLinkFor(dId);
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void frmQueue::OnRemoveLink()
{
    // With no current row, the ID reads as null and nothing happens.
    const int row = CurrentRow(m_ui->TDBGridQD);
    const QVariant id = m_links->Value(row, Field(col::ID));
    if (id.isNull())
        return;
    const QString name =
        m_linksProxy->index(row, m_links->fieldIndex(Field(col::d_name))).data().toString();
    QMessageBox question(QMessageBox::NoIcon, setuptext::kCaption, RemoveCounterQuestion(name),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The grid is reloaded even after a failed removal. The service id is read from the old rows,
    // before the reload replaces them.
    if (!RemoveServiceCounterLink(m_db, ValueInt(id, 0)))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kRemoveFailed);
    LoadQueueDisplay(m_ui->lblService->text(), ValueInt(m_links->Value(row, Field(col::q_Id)), 0));
}

void frmQueue::OnRemoveAllLinks()
{
    // With no current row, the first link row is used. An empty links grid yields qId 0, so there
    // is nothing to clear.
    const int row = std::max(CurrentRow(m_ui->TDBGridQD), 0);
    const int32_t qId = ValueInt(m_links->Value(row, Field(col::q_Id)), 0);
    if (qId == 0)
        return;
    QMessageBox question(QMessageBox::NoIcon, setuptext::kCaption, setuptext::kRemoveAllQuestion,
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    if (!RemoveServiceLinks(m_db, qId))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kRemoveFailed);
    LoadQueueDisplay(m_ui->lblService->text(), qId);
}

bool frmQueue::WritePriority(int row, const QVariant &value)
{
    if (value.isNull())
        return false;
    // A value that does not read as an integer becomes priority 1. Unlike a plan order write, this
    // leaves m_configChanged as it is.
    if (!SetLinkPriority(m_db, ValueInt(m_counterServices->Value(row, Field(col::ID)), 0),
                         ValueInt(value, 1))) {
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kPriorityFailed);
        return false;
    }
    return true;
}

bool frmQueue::WritePlanOrder(int row, const QVariant &value)
{
    if (value.isNull())
        return false;
    // A value that does not read as an integer becomes order 0.
    if (!SetScanPlanOrder(m_db, ValueInt(m_plan->Value(row, Field(col::ID)), 0),
                          ValueInt(value, 0))) {
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kPlanFailed);
        return false;
    }
    m_configChanged = true;
    return true;
}

void frmQueue::OnPlanAdd()
{
    const int deviceRow = CurrentRow(m_ui->TDBGridDisplayList);
    if (deviceRow < 0)
        return;
    const int32_t number = ValueInt(m_deviceList->Value(deviceRow, Field(col::d_Number)), 0);
    // The configuration program places a device at its own number.
    const QVariant selectedOrder =
        m_rules.planEveryDevice ? QVariant()
                                : m_plan->Value(CurrentRow(m_ui->TDBGridPlan), Field(col::Order));
    // Under planEveryDevice, the selected order passed on is null, so only the device number
    // counts.
    const int32_t order = AddedScanRowOrder(selectedOrder, number);
    if (!AddScanPlanRow(m_db, ValueInt(m_deviceList->Value(deviceRow, Field(col::d_Id)), 0), order))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kPlanFailed);
    ReloadPlan();
}

void frmQueue::OnPlanRemove()
{
    const QVariant id = m_plan->Value(CurrentRow(m_ui->TDBGridPlan), Field(col::ID));
    // Both an empty plan and a row without an ID return before any write.
    if (m_plan->rowCount() == 0 || id.isNull())
        return;
    if (!RemoveScanPlanRow(m_db, ValueInt(id, 0)))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kPlanFailed);
    ReloadPlan();
}

void frmQueue::ReplacePlan(const QString &question, bool (*change)(Database &))
{
    if (QMessageBox::warning(this, setuptext::kCaption, question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // With the database closed, the plan is not reloaded either. Once the change has run, the plan
    // is reloaded whether or not it succeeded.
    if (!m_db.IsOpen())
        return;
    if (!change(m_db))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kPlanFailed);
    ReloadPlan();
}

void frmQueue::DB()
{
    ReloadPlan();
}

void frmQueue::ReloadPlan()
{
    // The current rows are taken before SetRows replaces the models' rows. For example, plan row 5
    // with 3 rows now selects row 2, and an empty plan selects -1.
    const int planRow = CurrentRow(m_ui->TDBGridPlan);
    const int deviceRow = CurrentRow(m_ui->TDBGridDisplayList);
    std::vector<QSqlRecord> rows;
    if (!ReadScanPlanView(m_db, rows, m_rules.planEveryDevice))
        ReadFailed();
    m_plan->SetRows(std::move(rows));
    if (!ReadDeviceList(m_db, rows))
        ReadFailed();
    m_deviceList->SetRows(std::move(rows));
    m_ui->TDBGridPlan->resizeColumnsToContents();
    m_ui->TDBGridDisplayList->resizeColumnsToContents();
    SelectRow(m_ui->TDBGridPlan, std::min(planRow, m_plan->rowCount() - 1));
    SelectRow(m_ui->TDBGridDisplayList, std::max(deviceRow, 0));
}

} // namespace hall
