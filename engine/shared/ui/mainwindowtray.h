// What the main windows of the main program and the configuration program share: the tray
// icon with its menu (open, the maker's web page, exit), bringing the window back from the
// tray, the web page with its scheme check, and two fixed texts of their menus.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QIcon;
class QWidget;

namespace hall {

class frmSysTray;

// The refusal of an exit while the queue runs, and the end of a hub initialisation.
inline constexpr char kStopQueueFirstText[] = "Please Stop Queue first";
inline constexpr char kInitDoneText[] = "Init done.";

enum class TrayCommand { None, Open, WebPage, Exit };

// The tray icon with the main windows' menu: `openText` (the default entry), a line,
// "&Zel Website" (greyed unless `webPage`), a line, "&Exit"; `toolTip` on the icon. Menu
// clicks report keys that TrayCommandOf reads.
std::unique_ptr<frmSysTray> MakeMainWindowTray(const QIcon &icon, const QString &openText,
                                               bool webPage, const QString &toolTip);
TrayCommand TrayCommandOf(const QString &key);

// Brings `window` back from the tray (or from minimised) to the front.
void BringBackFromTray(QWidget &window);

// A valid http or https address: the only kind the web entry opens, as any other could
// start a program or open a local file.
bool IsWebPageAddress(const QUrl &url);
// Opens `address` with `open`. An empty address does nothing; one that is no web page, or
// that `open` could not open, gets the "URL Failed" box over `parent`.
void OpenWebPage(QWidget *parent, const QString &address,
                 const std::function<bool(const QUrl &)> &open);
// "Web Page not Opened", titled "URL Failed".
void ShowUrlFailed(QWidget *parent);

} // namespace hall
