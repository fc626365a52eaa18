// The editors of the configuration grids, chosen by the column columns of a GridProxy:
// a number box (empty for no value), a text box that refuses what the column cannot
// store, a list of names for coded values. Check boxes need no editor: a click toggles them.
#pragma once

#include <QStyledItemDelegate>

namespace hall {

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Check boxes are drawn in the middle of their cell and toggled by a click anywhere in it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

} // namespace hall
