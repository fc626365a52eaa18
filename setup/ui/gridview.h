// Small helpers over the configuration windows' table views: the current row, the shown
// columns, pending rows.
#pragma once

#include "setup/queuegrids.h"

class QTableView;

namespace hall {

class SetupTableModel;

// The current row of `view`, -1 when none.
int CurrentRow(const QTableView *view);
// Shows the columns `shown` in that order and hides every other.
void ShowColumns(QTableView *view, const ShownColumns &shown);
// Makes `row` of `view` current, in its first shown column; nothing when out of range.
void SelectRow(QTableView *view, int row);
// Whether row `row` holds edits not yet written (a new row always does).
bool RowDirty(const SetupTableModel &model, int row);

} // namespace hall
