// The configuration grids' view of their models.
#include "setup/gridproxy.h"

#include "engine/db/dbwork.h"
#include "engine/vni/univni.h"

#include <QMimeData>

namespace hall {

namespace {

// True when each character fits in one Latin-1 byte, so toLatin1 loses nothing; an empty text
// passes.
bool IsLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

QColor GridShade()
{
    return QColor(230, 239, 235);
}

GridProxy::GridProxy(const UniVniTable &uniVni, ::QObject *parent)
    : QIdentityProxyModel(parent), m_uniVni(uniVni)
{
}

void GridProxy::SetColumn(int column, GridColumn desc)
{
    // Replaces any earlier description of the column. The header signal is sent only once a source
    // is set and the column exists; before that, views read the caption whenever they next ask.
    m_columns[column] = std::move(desc);
    if (sourceModel() != nullptr && column < columnCount())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

const GridColumn *GridProxy::Column(int column) const
{
    // Extra columns are answered from m_extras first, so a description given to such an index with
    // SetColumn is never used.
    if (IsExtra(column))
        return &m_extras[static_cast<size_t>(column - SourceColumns())].desc;
    const auto it = m_columns.find(column);
    return it == m_columns.end() ? nullptr : &it->second;
}

int GridProxy::SourceColumns() const
{
    return sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

bool GridProxy::IsExtra(int column) const
{
    // Extra columns follow the source's columns directly: with 5 source columns and 1 extra
    // column, only column 5 is extra.
    return !m_extras.empty() && column >= SourceColumns() &&
           column < SourceColumns() + static_cast<int>(m_extras.size());
}

void GridProxy::SetExtraColumns(std::vector<ExtraColumn> extras)
{
    // A reset is needed because the column count changes.
    beginResetModel();
    m_extras = std::move(extras);
    // Extra columns are made read-only whatever their description says.
    for (ExtraColumn &extra : m_extras)
        extra.desc.editable = false;
    endResetModel();
}

int GridProxy::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0; // a flat table
    return QIdentityProxyModel::rowCount(parent);
}

int GridProxy::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return QIdentityProxyModel::columnCount(parent) + static_cast<int>(m_extras.size());
}

QModelIndex GridProxy::index(int row, int column, const QModelIndex &parent) const
{
    // Source columns go through the base class. Extra columns get indexes made by the proxy with
    // no source cell behind them, and only at top level within the row count.
    if (!IsExtra(column))
        return QIdentityProxyModel::index(row, column, parent);
    if (parent.isValid() || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridProxy::parent(const QModelIndex &child) const
{
    if (child.isValid() && IsExtra(child.column()))
        return {};
    return QIdentityProxyModel::parent(child);
}

QModelIndex GridProxy::sibling(int row, int column, const QModelIndex &idx) const
{
    // A sibling that starts or ends in an extra column must be built by this class's index(); the
    // base class would map through the source, which has no such column.
    if (IsExtra(column) || (idx.isValid() && IsExtra(idx.column())))
        return index(row, column);
    return QIdentityProxyModel::sibling(row, column, idx);
}

QModelIndex GridProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    // An extra cell maps to an invalid source index, so no read or write reaches the source
    // through it.
    if (proxyIndex.isValid() && IsExtra(proxyIndex.column()))
        return {};
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

void GridProxy::SetDragSource(const QString &mimeType, int keyColumn)
{
    m_dragMime = mimeType;
    m_dragKeyColumn = keyColumn;
}

QVariant GridProxy::StoredText(int column, const QString &text) const
{
    // A VniText column stores the text converted to VNI bytes through m_uniVni, a Text column
    // stores Latin-1 bytes, and any other column (or one with no description) keeps the QString.
    const GridColumn *desc = Column(column);
    if (desc != nullptr && desc->kind == GridColumn::Kind::VniText)
        return BytesValue(UnicodeToVni(m_uniVni, text));
    if (desc != nullptr && desc->kind == GridColumn::Kind::Text)
        return BytesValue(text.toLatin1());
    return text;
}

bool GridProxy::Fits(int column, const QString &text) const
{
    const GridColumn *desc = Column(column);
    if (desc == nullptr)
        return true;
    // A Text column takes only Latin-1 characters; the byte limit below counts stored bytes, not
    // typed characters.
    if (desc->kind == GridColumn::Kind::Text && !IsLatin1(text))
        return false;
    // Number, Check and Choice columns always fit here; their numeric range is left to the editor.
    if (desc->kind != GridColumn::Kind::Text && desc->kind != GridColumn::Kind::VniText)
        return true;
    return desc->maxBytes == 0 || ValueBytes(StoredText(column, text)).size() <= desc->maxBytes;
}

QVariant GridProxy::data(const QModelIndex &index, int role) const
{
    // A column with no description passes through unchanged for every role.
    const GridColumn *desc = index.isValid() ? Column(index.column()) : nullptr;
    if (desc == nullptr)
        return QIdentityProxyModel::data(index, role);
    QVariant value;
    if (!IsExtra(index.column())) {
        // The raw value is read with EditRole, so the conversions below start from the stored
        // value and not from what the source would display.
        value = QIdentityProxyModel::data(index, Qt::EditRole);
    } else if (const int mirror =
                   m_extras[static_cast<size_t>(index.column() - SourceColumns())].mirrorOf;
               mirror >= 0) {
        // An extra column reads the same row of source column mirrorOf; when mirrorOf is -1 the
        // value stays null and the cell shows nothing.
        value = QIdentityProxyModel::data(this->index(index.row(), mirror), Qt::EditRole);
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (desc->kind) {
        case GridColumn::Kind::VniText:
            // A null value stays null and is not converted.
            return value.isNull() ? QVariant()
                                  : QVariant(VniToUnicode(m_uniVni, ValueBytes(value)));
        case GridColumn::Kind::Check:
            // A check column shows no text, only its box through CheckStateRole.
            return {};
        case GridColumn::Kind::Choice:
            // Only DisplayRole swaps the code for its name; EditRole keeps the code for the
            // editor. For example, code 4 in a direction column shows "Down", and a code with no
            // entry shows as its number.
            if (role == Qt::DisplayRole && !value.isNull()) {
                const int code = ValueInt(value, 0);
                for (const CodeName &choice : desc->choices) {
                    if (choice.code == code)
                        return choice.name;
                }
            }
            return value;
        default:
            return value;
        }
    case Qt::CheckStateRole:
        if (desc->kind == GridColumn::Kind::Check)
            return ValueInt(value, 0) != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (desc->centred)
            return int(Qt::AlignCenter);
        return QIdentityProxyModel::data(index, role);
    case Qt::BackgroundRole:
        // A column's own background comes before the shade; with neither set, the source decides.
        if (desc->background.isValid())
            return desc->background;
        if (desc->shaded)
            return GridShade();
        return QIdentityProxyModel::data(index, role);
    case Qt::ForegroundRole:
        if (desc->textColour.isValid())
            return desc->textColour;
        return QIdentityProxyModel::data(index, role);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

bool GridProxy::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const GridColumn *desc = index.isValid() ? Column(index.column()) : nullptr;
    if (desc == nullptr)
        return QIdentityProxyModel::setData(index, value, role);
    // A described column that is not editable refuses every role, even if the source would accept
    // the value.
    if (!desc->editable)
        return false;
    // Check edits arrive as CheckStateRole and are written to the source as 1 or 0 under EditRole.
    if (desc->kind == GridColumn::Kind::Check) {
        if (role != Qt::CheckStateRole)
            return false;
        const bool on = value.toInt() == Qt::Checked;
        return QIdentityProxyModel::setData(index, on ? 1 : 0, Qt::EditRole);
    }
    if (role != Qt::EditRole)
        return false;
    // Text that does not fit is refused, and empty text is stored as null rather than as empty
    // bytes.
    if (desc->kind == GridColumn::Kind::Text || desc->kind == GridColumn::Kind::VniText) {
        const QString text = value.toString();
        if (!Fits(index.column(), text))
            return false;
        return QIdentityProxyModel::setData(
            index, text.isEmpty() ? QVariant() : StoredText(index.column(), text), role);
    }
    // Number and Choice values go to the source unchanged; no range is checked here.
    return QIdentityProxyModel::setData(index, value, role);
}

Qt::ItemFlags GridProxy::flags(const QModelIndex &index) const
{
    // Extra cells return early, so they are never editable, checkable or draggable.
    if (index.isValid() && IsExtra(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
    const GridColumn *desc = index.isValid() ? Column(index.column()) : nullptr;
    if (desc != nullptr) {
        // For a described column, editability comes only from the description and only on enabled
        // cells; check columns get the check-box flag and all others get the editor.
        flags &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        if (desc->editable && (flags & Qt::ItemIsEnabled)) {
            if (desc->kind == GridColumn::Kind::Check)
                flags |= Qt::ItemIsUserCheckable;
            else
                flags |= Qt::ItemIsEditable;
        }
    }
    // Once SetDragSource has given a MIME type, every valid cell can start a drag.
    if (!m_dragMime.isEmpty() && index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QVariant GridProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // Only horizontal display captions come from descriptions; row headers and other roles are
        // left to the source.
        if (const GridColumn *desc = Column(section))
            return desc->caption;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QStringList GridProxy::mimeTypes() const
{
    return m_dragMime.isEmpty() ? QStringList() : QStringList{m_dragMime};
}

QMimeData *GridProxy::mimeData(const QModelIndexList &indexes) const
{
    if (m_dragMime.isEmpty() || indexes.isEmpty() || !indexes.first().isValid())
        return nullptr;
    // The drag carries only the first index's row, even when several rows are selected, and reads
    // the key column through the base class, without the proxy's conversions.
    const QModelIndex key = index(indexes.first().row(), m_dragKeyColumn);
    auto *mime = new QMimeData;
    // The key goes out as decimal text, with 0 passed to ValueInt as the fallback.
    mime->setData(m_dragMime, QByteArray::number(ValueInt(QIdentityProxyModel::data(key), 0)));
    return mime;
}

} // namespace hall
