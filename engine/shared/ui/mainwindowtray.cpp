// The tray menu, the return from the tray and the web page of the two main windows.
#include "engine/shared/ui/mainwindowtray.h"

#include "engine/shared/ui/frmsystray.h"

#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace hall {

namespace {

// These keys are carried by the menu items and read back by TrayCommandOf; the exit key is the
// word "close".
const QString kTrayOpenKey = QStringLiteral("open");
const QString kTrayWebKey = QStringLiteral("web");
const QString kTrayExitKey = QStringLiteral("close");

} // namespace

std::unique_ptr<frmSysTray> MakeMainWindowTray(const QIcon &icon, const QString &openText,
                                               bool webPage, const QString &toolTip)
{
    // The tray has no parent, so the returned pointer is its only owner.
    auto tray = std::make_unique<frmSysTray>(icon);
    tray->AddMenuItem(openText, kTrayOpenKey, true);
    tray->AddMenuItem(QStringLiteral("-"), QString(), false);
    // The web item gets index 2, after open (0) and the separator (1), and that index finds its
    // action so it can be greyed.
    const int web = tray->AddMenuItem(QStringLiteral("&Zel Website"), kTrayWebKey, false);
    tray->Menu()->actions().at(web)->setEnabled(webPage);
    tray->AddMenuItem(QStringLiteral("-"), QString(), false);
    tray->AddMenuItem(QStringLiteral("&Exit"), kTrayExitKey, false);
    tray->SetToolTip(toolTip);
    return tray;
}

TrayCommand TrayCommandOf(const QString &key)
{
    // Separators carry an empty key, and any unknown key maps to None.
    if (key == kTrayOpenKey)
        return TrayCommand::Open;
    if (key == kTrayWebKey)
        return TrayCommand::WebPage;
    if (key == kTrayExitKey)
        return TrayCommand::Exit;
    return TrayCommand::None;
}

void BringBackFromTray(QWidget &window)
{
    // showNormal restores a window that is hidden or minimised, and raise with activateWindow
    // brings it to the front.
    window.showNormal();
    window.raise();
    window.activateWindow();
}

bool IsWebPageAddress(const QUrl &url)
{
    // The scheme is lowered so that "HTTP" also passes, and an invalid URL is refused whatever its
    // scheme.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void OpenWebPage(QWidget *parent, const QString &address,
                 const std::function<bool(const QUrl &)> &open)
{
    if (address.isEmpty())
        return;
    const QUrl url(address);
    if (!IsWebPageAddress(url) || !open || !open(url))
        ShowUrlFailed(parent);
}

void ShowUrlFailed(QWidget *parent)
{
    // A modal warning, which blocks until it is dismissed.
    QMessageBox::warning(parent, QStringLiteral("URL Failed"),
                         QStringLiteral("Web Page not Opened"));
}

} // namespace hall
