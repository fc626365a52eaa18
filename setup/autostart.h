// The main program's autostart entry: the desktop entry "Orvin.desktop" in the user's
// autostart folder, which the desktop session runs at log-on. Read, written and removed
// whole; the options window is its only user.
#pragma once

#include <QString>

namespace hall {

// The entry's file name, and the words the start routine reads after the program's path
// (a start delay of 60 seconds; "minimize" is passed along).
inline constexpr char kAutostartFileName[] = "Orvin.desktop";
inline constexpr char kAutostartArguments[] = "/minimize /delay=60";

// The user's autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when
// that variable is unset, empty or not an absolute path (the desktop's rules). The
// machine-wide folder would need root.
QString DefaultAutostartFolder();

// The Exec line of the entry that starts the program file `programFile` (the running
// program's own: both editions share a program folder, so a fixed name could start the
// other one): the path quoted by the desktop-entry rules (a blank or any other special
// character in it stays part of it), then kAutostartArguments.
QString AutostartCommand(const QString &programFile);

class AutostartStore
{
public:
    // `folder` is the autostart folder; it need not exist yet.
    explicit AutostartStore(QString folder);

    QString FilePath() const;

    // The Exec value of the entry, its escapes undone; empty when there is no entry, or it
    // cannot be read, or it has no Exec. The entry counts as present when this is not empty.
    QString Read() const;
    // Replaces the entry with one that runs `exec`, creating the folder as needed. False
    // when that cannot be done; ErrorText() then names the file and the reason.
    bool Write(const QString &exec);
    // Removes the entry. False when it cannot be removed (ErrorText() says why).
    bool Delete();

    const QString &ErrorText() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
};

// What OK does with the entry: ticked, the entry is written with `command` (whatever was
// there before); not ticked, an entry that is present is removed and an absent one left
// alone. False when the store failed (its ErrorText() says how).
bool ApplyAutostart(AutostartStore &store, bool ticked, const QString &command);

} // namespace hall
