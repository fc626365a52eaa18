// The direction matrix as a table: column 0 the main display's name (VNI bytes), then one
// column per counter holding a direction code. Rows and columns are fixed by the matrix;
// only the codes can be changed, and only to one of the five.
#pragma once

#include "setup/directionmatrix.h"

#include <QAbstractTableModel>

namespace hall {

struct UniVniTable;
class GridProxy;

class DirectionMatrixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the matrix (a reset of the model).
    void SetMatrix(DirectionMatrix matrix);
    const DirectionMatrix &Matrix() const { return m_matrix; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DirectionMatrix m_matrix;
};

// Gives `proxy` the columns of the matrix now in `model`: "Display \ Counter" (names as
// Unicode, not editable), then each counter's name over a choice of the five directions.
void DescribeDirectionGrid(GridProxy &proxy, const DirectionMatrixModel &model,
                           const UniVniTable &uniVni);

} // namespace hall
