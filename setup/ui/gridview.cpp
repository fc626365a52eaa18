// Helpers over the configuration windows' table views.
#include "setup/ui/gridview.h"

#include "engine/db/database.h"
#include "setup/gridproxy.h"
#include "setup/setuptablemodel.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace hall {

int CurrentRow(const QTableView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

void ShowColumns(QTableView *view, const ShownColumns &shown)
{
    QHeaderView *header = view->horizontalHeader();
    const int columns = view->model()->columnCount();
    // Every column whose index is not in shown is hidden.
    for (int c = 0; c < columns; ++c)
        view->setColumnHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
    // Each move uses the current visual index, so earlier moves count. For example, shown {3, 1}
    // first puts column 3 at position 0, then column 1 at position 1.
    for (size_t i = 0; i < shown.size(); ++i)
        header->moveSection(header->visualIndex(shown[i]), static_cast<int>(i));
    view->resizeColumnsToContents();
}

void SelectRow(QTableView *view, int row)
{
    if (row < 0 || row >= view->model()->rowCount())
        return;
    const QHeaderView *header = view->horizontalHeader();
    int column = 0;
    // Uses the first visible column in visual order. If all columns are hidden, logical column 0
    // is used.
    for (int visual = 0; visual < header->count(); ++visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual))) {
            column = header->logicalIndex(visual);
            break;
        }
    }
    view->setCurrentIndex(view->model()->index(row, column));
}

bool RowDirty(const SetupTableModel &model, int row)
{
    return model.Edited(row);
}

void RemakeShownModel(QTableView *view, GridProxy *proxy, SetupTableModel *&model,
                      const DescribeModel &describe)
{
    // Only a model that reports Orphaned is remade; otherwise nothing happens.
    if (model == nullptr || !model->Orphaned())
        return;
    // The open editor gives its text first so the remade model carries that edit.
    if (QWidget *editor = view->indexWidget(view->currentIndex()))
        emit view->itemDelegate()->commitData(editor);
    const QModelIndex current = view->currentIndex();
    std::vector<int> rows;
    SetupTableModel *fresh = model->Remade(model->parent(), rows);
    if (fresh == nullptr)
        return;
    // The owner's pointer is the new model before anything (a changed current row) asks it.
    SetupTableModel *old = std::exchange(model, fresh);
    // The proxy switches to the new model before the old one is deleted, so the view never reads a
    // freed model.
    proxy->setSourceModel(fresh);
    delete old;
    ShowColumns(view, describe(*fresh));
    // rows maps each old row to its row in the new model. An old row outside the map, or a mapped
    // value below 0, falls back to selecting row 0.
    const int row =
        current.isValid() && size_t(current.row()) < rows.size() ? rows[size_t(current.row())] : -1;
    if (row >= 0)
        view->setCurrentIndex(proxy->index(row, current.column()));
    else
        SelectRow(view, 0);
}

bool SubmitOnFreshSession(const std::function<SetupTableModel *()> &model,
                          const std::function<void()> &remake)
{
    // The connection is waited for only after a failed write. If it is not reopened, the first
    // failure is returned.
    if (model()->submitAll())
        return true;
    if (!model()->Db().AwaitReopened())
        return false;
    remake();
    // The model is asked for again, because remake may have replaced the one the first call
    // returned.
    SetupTableModel *fresh = model();
    return !fresh->Orphaned() && fresh->submitAll();
}

} // namespace hall
