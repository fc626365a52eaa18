// The token lists of the designer.
#include "ticket/ui/tokenlist.h"

#include <QMimeData>

namespace hall {

namespace {

// The item data role that holds each entry's token. AddToken writes it and TokenOf reads it.
constexpr int kTokenRole = Qt::UserRole + 1;

} // namespace

// Entries can only be dragged out, as copies, and only one can be selected at a time.
TokenList::TokenList(QWidget *parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TokenList::AddToken(const QString &caption, const QString &token)
{
    auto *item = new QListWidgetItem(caption, this);
    item->setData(kTokenRole, token);
}

QString TokenList::TokenOf(const QListWidgetItem *item)
{
    // A null item gives an empty token.
    return item ? item->data(kTokenRole).toString() : QString();
}

QStringList TokenList::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

// Only the first item's token travels, as plain text, the one type mimeTypes offers. With no
// items, there is no drag data.
QMimeData *TokenList::mimeData(const QList<QListWidgetItem *> &items) const
{
    if (items.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(TokenOf(items.constFirst()));
    return data;
}

} // namespace hall
