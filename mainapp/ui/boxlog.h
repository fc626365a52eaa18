// The log line of every modal box the main program shows: a box waits for someone at the
// hall's screen, and a technician reading the log (or a program watching it) learns what it
// asks and why the start stands still.
#pragma once

#include <QByteArray>
#include <QObject>

class QDialog;

namespace hall {

// While it lives, each modal dialog that is shown writes "Box shown: <title>: <text>"
// (a message box's text; for other dialogs the title alone) to the process log.
class BoxLog final : public ::QObject
{
public:
    BoxLog();
    ~BoxLog() override;
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;
};

// The line BoxLog writes for `dialog`.
QByteArray BoxLogLine(const QDialog &dialog);

} // namespace hall
