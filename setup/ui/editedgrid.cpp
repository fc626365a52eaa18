// The grid of a small configuration window.
#include "setup/ui/editedgrid.h"

#include "engine/db/database.h"
#include "setup/gridproxy.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/griddelegate.h"
#include "setup/ui/gridview.h"
#include "setup/ui/maintenancebox.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QTableView>
#include <QTimer>

namespace hall {

namespace {

// The placeholder is filled with the driver's error text of the failed submit.
const QString kSaveFailed = QStringLiteral("The row could not be saved: %1");

// A null widget counts as outside the area.
bool Inside(const QWidget *widget, const QWidget *area)
{
    return widget != nullptr && (widget == area || area->isAncestorOf(widget));
}

} // namespace

EditedGrid::EditedGrid(QTableView *view, QWidget *window, const UniVniTable &uniVni)
    : ::QObject(window), m_view(view), m_window(window), m_proxy(new GridProxy(uniVni, this))
{
    view->setItemDelegate(new GridDelegate(view));
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setHighlightSections(false);
    view->setModel(m_proxy);
    // The view's selection model lives as long as its model, the one proxy.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &EditedGrid::OnRowChanged);
    // The focus signal is application-wide, so OnFocusChanged filters it down to this view and
    // window.
    connect(qApp, &QApplication::focusChanged, this, &EditedGrid::OnFocusChanged);
}

bool EditedGrid::Load(SetupTableModel *model, const Describe &describe, const QString &readFailed)
{
    SetupTableModel *old = m_model;
    model->setParent(this);
    m_model = model;
    m_proxy->setSourceModel(model);
    // The old model is deleted only after the proxy points at the new one, so the proxy never
    // holds a freed source.
    delete old;
    m_describe = describe;
    // UniqueConnection keeps repeated loads on the same database from connecting the handler
    // twice.
    connect(&model->Db().Notices(), &ConnectionNotices::Replaced, this,
            &EditedGrid::OnConnectionReplaced, Qt::UniqueConnection);
    const ShownColumns shown = describe(*m_proxy, *model);
    const bool read = model->select();
    if (!read)
        ShowCritical(m_window, readFailed);
    ShowColumns(m_view, shown);
    m_view->horizontalHeader()->setStretchLastSection(true);
    SelectRow(m_view, 0);
    return read;
}

bool EditedGrid::CommitPending()
{
    // An editor still open on the current cell gives its text to the model first, so the submit
    // includes it.
    if (QWidget *editor = m_view->indexWidget(m_view->currentIndex()))
        emit m_view->itemDelegate()->commitData(editor);
    return Submit();
}

void EditedGrid::Revert()
{
    if (m_model != nullptr)
        m_model->revertAll();
}

bool EditedGrid::Submit()
{
    // The flag stops re-entry: selection and focus changes caused by the submit itself would
    // otherwise start another one. Nothing to write counts as success.
    if (m_submitting || m_model == nullptr || !m_model->isDirty())
        return true;
    m_submitting = true;
    const int row = CurrentRow(m_view);
    // The model is reached through a getter so that it is read at each use rather than fixed
    // before the call, because OnConnectionReplaced can put a new model in place.
    const bool ok =
        SubmitOnFreshSession([this] { return m_model; }, [this] { OnConnectionReplaced(); });
    m_submitting = false;
    if (!ok) {
        ShowCritical(m_window, kSaveFailed.arg(m_model->lastError().text()));
        return false;
    }
    // Writing reads the rows again: the same row is current once more.
    SelectRow(m_view, row);
    return true;
}

void EditedGrid::OnRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The handler submits only when the user leaves a row holding unwritten edits.
    if (m_submitting || m_model == nullptr || !current.isValid() || !previous.isValid() ||
        !RowDirty(*m_model, previous.row()))
        return;
    const int target = current.row();
    // Submit reselects the row that was left. After a successful write, the row the user moved to
    // is selected again.
    if (Submit())
        SelectRow(m_view, target);
}

void EditedGrid::OnConnectionReplaced()
{
    // A hidden window reads its rows afresh when it is shown next.
    if (!m_window->isVisible() || !m_describe)
        return;
    // The rebuilt model is described with the same describe function as the one it replaces.
    RemakeShownModel(m_view, m_proxy, m_model,
                     [this](SetupTableModel &model) { return m_describe(*m_proxy, model); });
}

void EditedGrid::OnFocusChanged(QWidget *old, QWidget *now)
{
    // Later, so that a closing editor has given its text first.
    if (Inside(old, m_view) && now != nullptr && !Inside(now, m_view) &&
        m_window->isAncestorOf(now))
        QTimer::singleShot(0, this, [this] { Submit(); });
}

} // namespace hall
