// A file opened in the desktop's viewer for its kind, with word of a failure: the desktop's
// opener (xdg-open) is started and watched, since Qt's own way reports only that an opener
// started, not that a viewer did (a help file of a kind nothing on the desktop reads then
// opens nothing, silently). The main windows' Help > Content goes through it.
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace hall {

// Opens `file` with the desktop's opener (xdg-open, found on PATH) and calls `failed` with
// the reason, later and from the event loop, when the opener could not be started or ended
// with a failure (no viewer for the file's kind, none at all); a viewer the opener runs
// until it is closed is no failure. Without such an opener Qt's own way is asked, and
// `failed` is called at once when it refuses. The watch ends with `context` (the opener is
// then stopped; a viewer it started stays).
void OpenInViewer(::QObject *context, const QString &file,
                  std::function<void(const QString &why)> failed);

// Help > Content of a program's main window: `file` (the help file) in its viewer. A file
// that is missing, or that no viewer could be started for, is said in a box over `window`
// and in the log: a help command that does nothing looks like a program that hangs. The box
// is not modal (the word may come while another box waits for its answer).
void OpenHelpInViewer(QWidget *window, const QString &file);

} // namespace hall
