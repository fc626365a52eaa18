// The file dialogs of every program, in one place: Qt's own dialog, which tells the files it
// lists apart by their names alone and so never opens one of them.
//
// SQLite's locks are POSIX record locks, which a process loses on a file as soon as it
// closes any descriptor of that file. A dialog that reads the files it lists (a desktop's
// own dialog, or Qt's with its default icon provider, which opens each file to tell its
// type by its content) opens and closes the live database, its -wal and -shm whenever it
// shows the data folder: the program's locks are gone, and another program then takes the
// database for unused, folds and deletes the log the hall is still writing. Every program
// asks for files through these routines, never through QFileDialog's own static functions.
#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QFileDialog;
class QWidget;

namespace hall {

// The folder a dialog starts in when its caller has none: the user's Documents folder, else
// the home folder. Never the working folder, which is the data folder when a program
// starts from it.
QString DefaultDialogFolder();

// Makes `dialog` Qt's own dialog (never the desktop's) with an icon provider that tells
// files, folders and drives apart and names a file's type by its name alone. Call it
// before the dialog is shown; the provider lives as long as the dialog.
void MakeNameOnlyFileDialog(QFileDialog &dialog);

// The dialogs. Each starts in `folder`, or in DefaultDialogFolder() when `folder` is empty
// or no folder, and returns the chosen path, empty when cancelled.
QString AskOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);
// Proposes `proposedName` (may be empty); a name typed without a suffix gets
// `defaultSuffix` (none when empty).
QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &proposedName, const QString &filter,
                        const QString &defaultSuffix = {});
QString AskExistingFolder(QWidget *parent, const QString &caption, const QString &folder);

// Qt's own dialogs open file dialogs through QFileDialog's static functions (the print
// dialog's button beside its output file), and keep file models of their own (the print
// dialog's completer on that box). While one of these lives, every file dialog is Qt's own,
// and every file dialog and file model of a window gets the name-only provider when the
// window is shown, before it lists anything. Every program with windows holds one for its
// whole run (made on the program's thread after the application); a window may hold one
// on the stack around a dialog's exec() too.
class NameOnlyFileDialogs final : public ::QObject
{
public:
    NameOnlyFileDialogs();
    ~NameOnlyFileDialogs() override;
    NameOnlyFileDialogs(const NameOnlyFileDialogs &) = delete;
    NameOnlyFileDialogs &operator=(const NameOnlyFileDialogs &) = delete;

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    bool m_nativeWasRefused = false;
};

} // namespace hall
