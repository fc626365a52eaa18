// Small helpers over the configuration windows' table views: the current row, the shown
// columns, pending rows.
#pragma once

#include "setup/queuegrids.h"

#include <functional>

class QTableView;

namespace hall {

class GridProxy;
class SetupTableModel;

// The current row of `view`, -1 when none.
int CurrentRow(const QTableView *view);
// Shows the columns `shown` in that order and hides every other.
void ShowColumns(QTableView *view, const ShownColumns &shown);
// Makes `row` of `view` current, in its first shown column; nothing when out of range.
void SelectRow(QTableView *view, int row);
// Whether row `row` holds edits not yet written (a new row always does).
bool RowDirty(const SetupTableModel &model, int row);

// After the hall's connection was handed over under a new name: `model`, shown in `view`
// through `proxy`, made again on the new one with its edits not yet written
// (SetupTableModel::Remade; an open editor gives its text first), shown with the columns
// `describe` gives, with the same cell current. `model`, the owner's pointer, becomes the
// new one, parented as the old, which is deleted; it stays when it is on the database's
// connection already or the new one could not read its rows (a later hand-over tries
// again).
using DescribeModel = std::function<ShownColumns(SetupTableModel &)>;
void RemakeShownModel(QTableView *view, GridProxy *proxy, SetupTableModel *&model,
                      const DescribeModel &describe);

// Writes the edited rows of the model `model` gives (SetupTableModel::submitAll). When the
// write found the hall's connection lost (a server restarted while nobody used it), the
// connection opened again is waited for (Database::AwaitReopened), `remake` has the window
// make its shown model again on it with the edits (RemakeShownModel), and the rows are
// written once more on the fresh session: false only when that fails too, with the reason
// in the lastError of the model `model` gives then.
bool SubmitOnFreshSession(const std::function<SetupTableModel *()> &model,
                          const std::function<void()> &remake);

} // namespace hall
