// The one editable grid of a small configuration window (service weights, counter
// messages): its table model read afresh at each load and shown through a GridProxy, and
// its edited rows written at the moments a bound grid would: when the user moves to
// another row, when the focus leaves the grid for another control of the window, and when
// the window asks (a button, closing). A refused write is shown with the driver's text
// and the edits stay in the grid. The hall's connection handed over under a new name after
// an outage has the model made again on it, the edits not yet written kept.
#pragma once

#include "setup/queuegrids.h"

#include <QObject>

#include <functional>

class QModelIndex;
class QSqlTableModel;
class QTableView;
class QWidget;

namespace hall {

class GridProxy;
class SetupTableModel;
struct UniVniTable;

class EditedGrid : public ::QObject
{
    Q_OBJECT

public:
    // `view` shows the grid inside `window`, which shows the failures; both must outlive
    // this object, and `uniVni` too.
    EditedGrid(QTableView *view, QWidget *window, const UniVniTable &uniVni);

    using Describe = std::function<ShownColumns(GridProxy &, const QSqlTableModel &)>;
    // Shows `model` (made by the window, now owned here) with the columns `describe` gives
    // and reads its rows; the first row becomes current. The previous model goes. False
    // (and `readFailed` shown) when the rows could not be read.
    bool Load(SetupTableModel *model, const Describe &describe, const QString &readFailed);
    SetupTableModel *Model() const { return m_model; }

    // An open editor gives its text, then the edited rows are written; false when the
    // table refused them.
    bool CommitPending();
    // Drops the edits not written.
    void Revert();

private:
    bool Submit();
    void OnRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnFocusChanged(QWidget *old, QWidget *now);
    void OnConnectionReplaced();

    QTableView *m_view;
    QWidget *m_window;
    GridProxy *m_proxy = nullptr;
    SetupTableModel *m_model = nullptr;
    Describe m_describe;
    bool m_submitting = false;
};

} // namespace hall
