// Row writes of a configuration grid.
#include "setup/ui/gridrowwriter.h"

#include "setup/setuptablemodel.h"
#include "setup/ui/gridview.h"
#include "setup/ui/maintenancebox.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QTableView>
#include <QTimer>

namespace hall {

namespace {

const QString kSaveFailed = QStringLiteral("The row could not be saved: %1");

bool Inside(const QWidget *widget, const QWidget *area)
{
    return widget != nullptr && (widget == area || area->isAncestorOf(widget));
}

} // namespace

GridRowWriter::GridRowWriter(QTableView *view, QWidget *window)
    : ::QObject(window), m_view(view), m_window(window)
{
    // The view's selection model lives as long as its model, the window's one proxy.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &GridRowWriter::OnRowChanged);
    connect(qApp, &QApplication::focusChanged, this, &GridRowWriter::OnFocusChanged);
}

bool GridRowWriter::CommitPending()
{
    if (QWidget *editor = m_view->indexWidget(m_view->currentIndex()))
        emit m_view->itemDelegate()->commitData(editor);
    return Submit();
}

bool GridRowWriter::Submit()
{
    if (m_submitting || m_model == nullptr || !m_model->isDirty())
        return true;
    m_submitting = true;
    const int row = CurrentRow(m_view);
    const bool ok = m_model->submitAll();
    m_submitting = false;
    if (!ok) {
        ShowCritical(m_window, kSaveFailed.arg(m_model->lastError().text()));
        return false;
    }
    // Writing reads the rows again: the same row is current once more.
    SelectRow(m_view, row);
    emit Written();
    return true;
}

void GridRowWriter::OnRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_submitting || m_model == nullptr || !current.isValid() || !previous.isValid() ||
        !RowDirty(*m_model, previous.row()))
        return;
    const int target = current.row();
    if (Submit())
        SelectRow(m_view, target);
}

void GridRowWriter::OnFocusChanged(QWidget *old, QWidget *now)
{
    // Later, so that a closing editor has given its text first.
    if (Inside(old, m_view) && now != nullptr && !Inside(now, m_view) &&
        m_window->isAncestorOf(now))
        QTimer::singleShot(0, this, [this] { Submit(); });
}

} // namespace hall
