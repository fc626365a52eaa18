// Helpers over the configuration windows' table views.
#include "setup/ui/gridview.h"

#include "setup/setuptablemodel.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace hall {

int CurrentRow(const QTableView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

void ShowColumns(QTableView *view, const ShownColumns &shown)
{
    QHeaderView *header = view->horizontalHeader();
    const int columns = view->model()->columnCount();
    for (int c = 0; c < columns; ++c)
        view->setColumnHidden(c, std::find(shown.begin(), shown.end(), c) == shown.end());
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
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.isDirty(model.index(row, c)))
            return true;
    }
    return false;
}

} // namespace hall
