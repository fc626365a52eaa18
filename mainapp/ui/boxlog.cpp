// The log line of every modal box the main program shows.
#include "mainapp/ui/boxlog.h"

#include "engine/shared/logwriter.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

namespace hall {

namespace {

// A warning: the program waits for an answer.
constexpr LogStyle kBoxLogStyle = LogStyle::Warning;

} // namespace

BoxLog::BoxLog()
{
    qApp->installEventFilter(this);
}

BoxLog::~BoxLog()
{
    qApp->removeEventFilter(this);
}

QByteArray BoxLogLine(const QDialog &dialog)
{
    QByteArray line = "Box shown: " + dialog.windowTitle().toLocal8Bit();
    if (const auto *box = qobject_cast<const QMessageBox *>(&dialog))
        line += ": " + box->text().toLocal8Bit();
    return line;
}

bool BoxLog::eventFilter(::QObject *watched, QEvent *event)
{
    // Spontaneous shows (the window system mapping the window again) are not a new box.
    if (event->type() != QEvent::Show || event->spontaneous())
        return false;
    const auto *dialog = qobject_cast<const QDialog *>(watched);
    if (dialog != nullptr && dialog->isModal())
        AddLog(BoxLogLine(*dialog), kBoxLogStyle);
    return false;
}

} // namespace hall
