// Editors of the configuration grids.
#include "setup/ui/griddelegate.h"

#include "engine/db/dbwork.h"
#include "setup/gridproxy.h"

#include <QApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <limits>

namespace hall {

namespace {

// GridDelegate learns about columns only through a GridProxy. On any other model this is null, and
// every override falls back to QStyledItemDelegate.
const GridProxy *ProxyOf(const QModelIndex &index)
{
    return qobject_cast<const GridProxy *>(index.model());
}

const GridColumn *DescriptionOf(const QModelIndex &index)
{
    const GridProxy *proxy = ProxyOf(index);
    // Also null when the proxy has no description for this column.
    return proxy == nullptr ? nullptr : proxy->Column(index.column());
}

// Accepts only text the column can store (its length once stored, its characters).
class StorableText : public QValidator
{
public:
    // Holds a reference to the proxy. The validator is parented to the editor, so the proxy must
    // outlive any open editor.
    StorableText(const GridProxy &proxy, int column, ::QObject *parent)
        : QValidator(parent), m_proxy(proxy), m_column(column)
    {
    }
    // The cursor position is not touched. No text is Intermediate, so a keystroke that would make
    // text the column cannot store is refused outright.
    State validate(QString &input, int &) const override
    {
        return m_proxy.Fits(m_column, input) ? Acceptable : Invalid;
    }

private:
    const GridProxy &m_proxy;
    int m_column;
};

bool IsCheck(const QModelIndex &index)
{
    const GridColumn *desc = DescriptionOf(index);
    return desc != nullptr && desc->kind == GridColumn::Kind::Check;
}

// Where the check box of a cell is drawn: its middle.
QRect CheckRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    // Falls back to the application style when no widget is given, as paint does.
    const QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
    QStyleOptionButton button;
    // Only the indicator's size is used; it is centred in the cell rect, honouring the layout
    // direction.
    const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box.size(), option.rect);
}

} // namespace

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    if (!IsCheck(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Clears the built-in indicator so the base drawing paints only background, selection and
    // text. The box is then drawn again by hand in the middle.
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    const QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    QStyleOptionViewItem check = item;
    check.rect = CheckRect(option, widget);
    // Focus is removed so the indicator gets no focus frame. Only Qt::Checked gives State_On, so a
    // partially checked value draws as off.
    check.state &= ~QStyle::State_HasFocus;
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                         : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!IsCheck(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // On a cell that is not user-checkable, the event is left unhandled and nothing changes.
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A left-button release anywhere in the cell toggles, not only a release on the box
        // itself.
        toggle =
            mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // a double click toggles twice otherwise
    } else if (event->type() == QEvent::KeyPress) {
        // Space toggles; any other key is left unhandled.
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Writes the opposite state. The result of setData tells the view whether the event was
    // consumed.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridColumn *desc = DescriptionOf(index);
    if (desc == nullptr)
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (desc->kind) {
    case GridColumn::Kind::Check:
        // Check cells get no editor; editorEvent toggles them instead.
        return nullptr;
    case GridColumn::Kind::Choice: {
        auto *box = new QComboBox(parent);
        // The item text is the name and the item data is the code, which setEditorData and
        // setModelData look up.
        for (const CodeName &choice : desc->choices)
            box->addItem(choice.name, choice.code);
        return box;
    }
    case GridColumn::Kind::Number: {
        auto *edit = new QLineEdit(parent);
        // A 0..0 range means unbounded. For example, min 0 and max 0 allow the whole int32 range,
        // while min 1 and max 99 limit input to 1 through 99.
        const bool ranged = desc->minValue != 0 || desc->maxValue != 0;
        edit->setValidator(
            new QIntValidator(ranged ? desc->minValue : std::numeric_limits<int32_t>::min(),
                              ranged ? desc->maxValue : std::numeric_limits<int32_t>::max(), edit));
        edit->setAlignment(desc->centred ? Qt::AlignCenter : Qt::AlignLeft);
        return edit;
    }
    case GridColumn::Kind::Text:
    case GridColumn::Kind::VniText:
        break;
    }
    // Text and VniText columns arrive here. ProxyOf is non-null because desc was found through it.
    auto *edit = new QLineEdit(parent);
    edit->setValidator(new StorableText(*ProxyOf(index), index.column(), edit));
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const GridColumn *desc = DescriptionOf(index);
    if (desc != nullptr && desc->kind == GridColumn::Kind::Choice) {
        auto *box = static_cast<QComboBox *>(editor);
        // Selects the item whose data equals the stored code. An unknown code gives index -1, so
        // the box shows no item.
        box->setCurrentIndex(box->findData(ValueInt(index.data(Qt::EditRole), 0)));
        return;
    }
    // A line edit in a described column shows the EditRole text. Without a description, the base
    // delegate fills the editor.
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit != nullptr && desc != nullptr) {
        edit->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    const GridColumn *desc = DescriptionOf(index);
    if (desc == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    switch (desc->kind) {
    case GridColumn::Kind::Choice: {
        auto *box = static_cast<QComboBox *>(editor);
        // With no item chosen, the model keeps its value.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), Qt::EditRole);
        return;
    }
    case GridColumn::Kind::Number: {
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        // Empty text stores a null value, and text that does not parse changes nothing. The text
        // is trimmed first, so " 42 " stores 42.
        if (text.isEmpty())
            model->setData(index, QVariant(), Qt::EditRole);
        else if (ok)
            model->setData(index, value, Qt::EditRole);
        return;
    }
    case GridColumn::Kind::Text:
    case GridColumn::Kind::VniText:
        // Written as typed, since StorableText already refused anything the column cannot store.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
        return;
    case GridColumn::Kind::Check:
        // Check cells change only through editorEvent.
        return;
    }
}

} // namespace hall
