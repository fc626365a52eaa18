// Writes the edited rows of a configuration grid at the moments a bound grid would: when
// the user moves to another row, when the focus leaves the grid for another control of
// the window, and when the window asks (a button, closing). A refused write is shown with
// the driver's text and the edits stay in the grid.
#pragma once

#include <QObject>

class QModelIndex;
class QTableView;
class QWidget;

namespace hall {

class SetupTableModel;

class GridRowWriter : public ::QObject
{
    Q_OBJECT

public:
    // `view` shows the model given to SetModel through a proxy; `window` holds the view and
    // shows the failures. Both must outlive the writer.
    GridRowWriter(QTableView *view, QWidget *window);

    // The model whose rows are written (the window makes a new one at each load).
    void SetModel(SetupTableModel *model) { m_model = model; }

    // An open editor gives its text, then the edited rows are written; false when the
    // table refused them.
    bool CommitPending();

signals:
    // Rows were written.
    void Written();

private:
    bool Submit();
    void OnRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnFocusChanged(QWidget *old, QWidget *now);

    QTableView *m_view;
    QWidget *m_window;
    SetupTableModel *m_model = nullptr;
    bool m_submitting = false;
};

} // namespace hall
