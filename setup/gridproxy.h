// How a configuration grid shows and edits the columns of its model: captions, Unicode for
// VNI bytes, check boxes for Yes/No columns, names for coded values, colours and
// alignment, and the drag of a row's key. Columns without a description pass through.
#pragma once

#include <QColor>
#include <QIdentityProxyModel>
#include <QString>

#include <map>
#include <vector>

namespace hall {

struct UniVniTable;

struct CodeName
{
    int code = 0;
    QString name;
};
using ValueList = std::vector<CodeName>;

struct GridColumn
{
    enum class Kind { Number, Text, VniText, Check, Choice };

    QString caption;
    Kind kind = Kind::Text;
    bool editable = false;
    bool centred = false;
    bool shaded = false; // the grids' light background, RGB(230,239,235)
    QColor background;   // a background of its own (before the shade); invalid: none
    QColor textColour;   // invalid: the view's own
    int maxBytes = 0;    // Text and VniText: the most bytes stored; 0 no limit
    int minValue = 0;    // Number: the editor's range; both 0 for any value
    int maxValue = 0;
    ValueList choices; // Choice: stored code and shown name
};

class GridProxy : public QIdentityProxyModel
{
    Q_OBJECT

public:
    // `uniVni` converts VNI columns and must outlive the proxy.
    explicit GridProxy(const UniVniTable &uniVni, ::QObject *parent = nullptr);

    void SetColumn(int column, GridColumn desc);
    // The description of column `column`; null when it has none.
    const GridColumn *Column(int column) const;

    // Columns after the source model's, read-only: each shows source column `mirrorOf`
    // again, or nothing (-1) for a field the table does not have. Replaces the extra
    // columns given before (a reset); set them once the source model is set.
    struct ExtraColumn
    {
        GridColumn desc;
        int mirrorOf = -1;
    };
    void SetExtraColumns(std::vector<ExtraColumn> extras);
    // The proxy column of extra column `k`.
    int ExtraColumnIndex(int k) const { return SourceColumns() + k; }
    // Rows can be dragged; the drag carries column `keyColumn` of the row, as decimal text,
    // under `mimeType`.
    void SetDragSource(const QString &mimeType, int keyColumn);

    // The value a text typed into column `column` is stored as (VNI bytes for a VNI
    // column), and whether it fits the column.
    QVariant StoredText(int column, const QString &text) const;
    bool Fits(int column, const QString &text) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    int SourceColumns() const;
    bool IsExtra(int column) const;

    const UniVniTable &m_uniVni;
    std::map<int, GridColumn> m_columns;
    std::vector<ExtraColumn> m_extras;
    QString m_dragMime;
    int m_dragKeyColumn = -1;
};

// The shaded background of the grids' key columns.
QColor GridShade();

} // namespace hall
