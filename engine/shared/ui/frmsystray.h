// The notification-area icon of a program: its picture, tooltip, balloon and menu, and the
// mouse on it turned into the owner's events. A desktop without a notification area
// (Xvfb, offscreen) has no icon: everything is kept as asked, nothing is shown, and the
// owner shows its window instead.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace hall {

class frmSysTray : public ::QObject
{
    Q_OBJECT

public:
    // The balloon last asked for, shown or not.
    struct Balloon
    {
        QString message;
        QString title;
        QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
        int timeoutMs = 0;
    };

    // Adds the icon (with `icon`) where the desktop has a notification area.
    explicit frmSysTray(const QIcon &icon, ::QObject *parent = nullptr);
    // Removes the icon.
    ~frmSysTray() override;
    frmSysTray(const frmSysTray &) = delete;
    frmSysTray &operator=(const frmSysTray &) = delete;

    // Whether the icon is shown: the desktop has a notification area.
    static bool Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    // Appends an item to the menu and gives its index (0 for the first); the caption "-"
    // is a separator. The default item is shown in bold.
    int AddMenuItem(const QString &caption, const QString &key, bool isDefault);
    void SetToolTip(const QString &text);
    QString ToolTip() const;
    // IconHandle: the icon's picture.
    void SetIconHandle(const QIcon &icon);
    QIcon IconHandle() const;
    // Shows a balloon at the icon where the desktop supports them.
    void ShowBalloonTip(const QString &message, const QString &title,
                        QSystemTrayIcon::MessageIcon icon, int timeoutMs);
    const Balloon &LastBalloon() const { return m_balloon; }
    // Pops the menu up at the mouse.
    void ShowMenu();
    QMenu *Menu() const { return m_menu.get(); }

signals:
    // Button 1 when the left button is released over the icon, 2 when the right one is
    // pressed.
    void SysTrayMouseDown(int button);
    void SysTrayDoubleClick(int button);
    // An item of the menu was chosen.
    void MenuClick(int index, const QString &key);

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr; // a child, so tests find it
    Balloon m_balloon;
};

} // namespace hall
