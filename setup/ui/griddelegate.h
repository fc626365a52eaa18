// The editors of the configuration grids, chosen by the column specs of a GridProxy:
// a number box (empty for no value), a text box that refuses what the column cannot
// store, a list of names for coded values. Check boxes need no editor.
#pragma once

#include <QStyledItemDelegate>

namespace hall {

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

} // namespace hall
