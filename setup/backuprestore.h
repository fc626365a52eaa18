// The backups of the configuration database file Corbase.mdb, which the configuration
// program makes as bak<n>.mdb in the data folder with their dates in Corsys.ini
// [bakup] item<n>, and the copy of one back over the working file. No window here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace hall {

class CorbaseRegistry;
class Database;
class IniFile;
class LoginPrompt;
struct SqlLogin;

struct BakItem
{
    QByteArray caption; // [bakup] item<n>: the date of the copy
    int n = 0;          // the backup number the entry restores
    QString fileName;   // the file that gave the entry
};

// The backup number of a file name: its 4th character as a digit, else 0. Only that one
// character counts, so "bak12.mdb" is backup 1.
int BakNumber(const QString &fileName);

// One entry per file "bak*.mdb" of `dataPath` (matched whatever the case, in name order)
// whose [bakup] item<n> in `corsys` is not empty; files without a caption are left out.
QList<BakItem> LoadBakList(const QString &dataPath, const IniFile &corsys);

// Refills a window's backup list (`list`: a one-column model, such as a QListWidget's)
// with LoadBakList's entries: the caption as the text, the backup number as Qt::UserRole.
void FillBakList(QAbstractItemModel &list, const QString &dataPath, const IniFile &corsys);

// Copies bak<n>.mdb over Corbase.mdb (both found whatever their case) with
// CopyDatabaseFile (engine/db/dbfile.h): durably, all or nothing, the working file's
// journal companions removed. A backup that is not a sound database of the hall
// (CheckHallDatabaseFile: random bytes, a file of another format, a damaged or foreign
// database) is refused before anything is replaced. Every connection to Corbase.mdb must
// be closed first: a journal left by a connection would otherwise be applied to the
// restored file. On failure `failure` names the file and the reason, and the working file
// is as it was.
bool RestoreData(const QString &dataPath, int n, QString &failure);

enum class RestoreError {
    None,
    FileInUse, // another program holds Corbase.mdb or the backup open
    Refused,   // RestoreData failed: the backup is unfit, or the copy failed
};

// RestoreData under the locks of both files, each taken exclusively (DbFileLock) for the
// time of the copy: a program that holds either open (its lock shared) makes the restore
// refuse, and nothing is copied. The caller's own connections must be closed first.
RestoreError RestoreDataLocked(const QString &dataPath, int n, QString &failure);

// What a restore closes and opens again. Everything must outlive the restore.
struct RestoreTarget
{
    QString dataPath;
    Database &db;             // the main connection
    SqlLogin &login;          // the settings it was opened with
    LoginPrompt *prompt;      // asked when it does not open again; may be null
    CorbaseRegistry &corbase; // every connection to Corbase.mdb
};

// The whole restore of backup `n`: closes the main connection and every connection to
// Corbase.mdb, copies (RestoreDataLocked: refused while another program holds either
// file), opens them all again. It never returns to the event
// loop in between, so no event of the hall meets a closed connection. A failed copy is
// logged and described in `failure`; the connections are open again either way (a main
// connection that will not open goes through `prompt` as at start-up).
bool RestoreBackup(const RestoreTarget &target, int n, QString &failure);

} // namespace hall
