// The desktop's viewer for a file, started through the desktop's opener and watched; the
// programs' Help > Content on it.
#include "engine/shared/ui/fileviewer.h"

#include "engine/shared/logwriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace hall {

namespace {

// What xdg-open's exit codes say.
QString OpenerFailure(int code)
{
    // Each xdg-open exit code from 1 to 4 gets its own reason; any other nonzero code, for example
    // 5, falls to the general "it failed".
    switch (code) {
    case 1:
        return QStringLiteral("its command line was refused");
    case 2:
        return QStringLiteral("the file was not there");
    case 3:
        return QStringLiteral("no program that opens this kind of file was found");
    case 4:
        return QStringLiteral("the program that opens this kind of file failed");
    default:
        return QStringLiteral("it failed");
    }
}

void SayHelpFailed(QWidget *window, const QString &file, const QString &text,
                   const QByteArray &logWords)
{
    // The log names the file in the file system's local encoding and appends the caller's words,
    // for example "is missing".
    AddLog("Help: the help file " + QFile::encodeName(file) + " " + logWords, LogStyle::Warning);
    // The box is made on the heap with `window` as its parent, and %1 in `text` becomes the path
    // with the platform's separators.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Help"),
                                text.arg(QDir::toNativeSeparators(file)), QMessageBox::Ok, window);
    // open() returns at once and leaves the box non-modal, so WA_DeleteOnClose is what frees the
    // box once the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void OpenInViewer(::QObject *context, const QString &file,
                  std::function<void(const QString &why)> failed)
{
    // findExecutable searches PATH and gives an empty string when no xdg-open is found there.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // openUrl answers at once, so on this path `failed` runs before OpenInViewer returns and
        // not from the event loop.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            failed(QStringLiteral("the desktop has no program that opens files"));
        return;
    }
    // With `context` as its parent, the process, its two handlers and the watch are all deleted
    // along with `context`.
    auto *process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({file});
    // The opener may run the viewer itself, until it is closed: it gets no pipe of this
    // program's, which it would outlive.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ::QObject::connect(process, &QProcess::errorOccurred, process,
                       [process, failed](QProcess::ProcessError error) {
                           // Only a failed start is reported here; after a crash Qt still emits
                           // finished with CrashExit, and that handler reports it.
                           if (error != QProcess::FailedToStart)
                               return;
                           failed(QStringLiteral("%1 could not be started: %2")
                                      .arg(process->program(), process->errorString()));
                           // deleteLater, because the process is still inside its own signal.
                           // finished never follows a failed start, so nothing else deletes it.
                           process->deleteLater();
                       });
    ::QObject::connect(process, &QProcess::finished, process,
                       [process, failed](int code, QProcess::ExitStatus status) {
                           // The opener ends when it hands off to a viewer, so code 0 counts as
                           // success even while the viewer is still open.
                           if (status != QProcess::NormalExit)
                               failed(
                                   QStringLiteral("%1 ended abnormally").arg(process->program()));
                           else if (code != 0)
                               failed(QStringLiteral("%1 ended with code %2: %3")
                                          .arg(process->program())
                                          .arg(code)
                                          .arg(OpenerFailure(code)));
                           process->deleteLater();
                       });
    // The start is asynchronous, and every outcome arrives through one of the two handlers above.
    process->start();
}

void OpenHelpInViewer(QWidget *window, const QString &file)
{
    // The file is checked first so that a missing file gets its own message instead of the
    // opener's code 2; a folder also fails isFile.
    if (!QFileInfo(file).isFile()) {
        SayHelpFailed(window, file, QStringLiteral("The help file %1 is missing."), "is missing");
        return;
    }
    // The window may be gone before the failure arrives, and then no box is shown.
    QPointer<QWidget> alive(window);
    OpenInViewer(window, file, [alive, file](const QString &why) {
        if (alive)
            SayHelpFailed(alive, file,
                          QStringLiteral("No viewer could be started for the help file %1."),
                          "could not be opened: no viewer could be started (" + why.toUtf8() + ")");
    });
}

} // namespace hall
