// The notification-area icon.
#include "engine/shared/ui/frmsystray.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QMenu>

namespace hall {

// The menu has no Qt parent and is owned only by m_menu, while the icon is a child of this object.
frmSysTray::frmSysTray(const QIcon &icon, ::QObject *parent)
    : ::QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(icon, this))
{
    // The menu is popped up here rather than by the icon, so the owner hears of the right
    // button as of the left one.
    connect(m_icon, &QSystemTrayIcon::activated, this, &frmSysTray::OnActivated);
    // Without a notification area the icon still exists and keeps every setting, but it is never
    // shown.
    if (Available())
        m_icon->show();
}

frmSysTray::~frmSysTray()
{
    // The icon is hidden before it is destroyed as a child.
    m_icon->hide();
}

int frmSysTray::AddMenuItem(const QString &caption, const QString &key, bool isDefault)
{
    // The index is the number of actions already in the menu, separators included: after an open
    // item and a separator, the next item gets 2.
    const int index = static_cast<int>(m_menu->actions().size());
    if (caption == QLatin1String("-")) {
        m_menu->addSeparator();
        return index;
    }
    QAction *item = m_menu->addAction(caption);
    item->setData(key);
    // The index and key are captured by value when the item is added, so MenuClick reports them as
    // they were then.
    connect(item, &QAction::triggered, this, [this, index, key] { emit MenuClick(index, key); });
    if (isDefault) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        m_menu->setDefaultAction(item);
    }
    return index;
}

void frmSysTray::SetToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

QString frmSysTray::ToolTip() const
{
    return m_icon->toolTip();
}

void frmSysTray::SetIconHandle(const QIcon &icon)
{
    // An equal cacheKey means the same icon data, and then setIcon is skipped.
    if (icon.cacheKey() != m_icon->icon().cacheKey())
        m_icon->setIcon(icon);
}

QIcon frmSysTray::IconHandle() const
{
    return m_icon->icon();
}

void frmSysTray::ShowBalloonTip(const QString &message, const QString &title,
                                QSystemTrayIcon::MessageIcon icon, int timeoutMs)
{
    // The balloon is recorded even when nothing can be shown, so LastBalloon still reports it.
    m_balloon = {message, title, icon, timeoutMs};
    if (Available() && QSystemTrayIcon::supportsMessages())
        m_icon->showMessage(title, message, icon, timeoutMs);
}

void frmSysTray::ShowMenu()
{
    // popup() returns at once, and choices arrive through MenuClick.
    m_menu->popup(QCursor::pos());
}

void frmSysTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A middle click and unknown reasons emit nothing. No context menu is set on the icon, so a
    // right click only produces signal 2.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit SysTrayMouseDown(1);
        break;
    case QSystemTrayIcon::Context:
        emit SysTrayMouseDown(2);
        break;
    case QSystemTrayIcon::DoubleClick:
        emit SysTrayDoubleClick(1);
        break;
    default:
        break;
    }
}

} // namespace hall
