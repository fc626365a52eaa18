// The configuration program's working database: the .mdb file chosen at start (a SQLite
// file, whatever its name) with the ticket columns it brings up to date, and the daily backup
// of the program folder's Corbase.mdb as bak<n>.mdb. No window here.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace hall {

class Clock;
class Database;
class IniFile;

// The working file every backup copies, whichever file was opened, and the backups'
// register section of Corsys.ini (read by the restore side as "bakup": section names match
// without case).
inline constexpr char kWorkingDatabaseFile[] = "Corbase.mdb";
inline constexpr char kBackupSection[] = "Bakup";

// Opens the file at `path` (Database::OpenFile: never created; a file that is not a
// database, or whose schema cannot be brought up, counts as not opened, logged "Can't open
// Queue database!"), running UpgradeTicketColumns (engine/db/ticketcolumns.h) before the schema
// scripts, which build on the ticket columns. True when the file is open.
bool OpenDatabase(Database &db, const QString &path);

// Copies one database file over another; false with the reason in `failure`. The
// backup's copy step, which tests replace.
using DatabaseFileCopier =
    std::function<bool(const QString &source, const QString &target, QString &failure)>;

// The daily backup, at the end of a run whose database is closed: when [Bakup] item<n> of
// `corsys` (n = today's weekday, Sunday = 1) is not today's date "dd/mm/yyyy", copies the
// program folder's Corbase.mdb over bak<n>.mdb (CopyDatabaseFile, both files locked
// exclusively for the copy, a write-ahead log a crash left folded in first) and then
// writes today's date to item<n>. A copy that cannot be
// made (no Corbase.mdb, a file in use by another program, a failed copy) is logged and
// leaves item<n> as it was, so a later end of the day tries again. True when today's
// backup exists afterwards.
bool BackupDatabase(const QString &programFolder, const IniFile &corsys, const Clock &clock,
                    const DatabaseFileCopier &copy = {});

// The register value of `date` (today's, from `clock`): "dd/mm/yyyy", always with "/".
QByteArray BackupDateText(const QDate &date);
QByteArray BackupDateText(const Clock &clock);

} // namespace hall
