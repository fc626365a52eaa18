// Small database routines the engine calls by name: the counters of a service, the deletes
// of archived tickets, the operator lookup.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <optional>

namespace hall {

class Database;

// The d_Number of every counter unit and software counter (d_Type 0 or 6) linked to
// service `qId`, or with `allTypes` of every linked object (the configuration program's
// service table, ProgramProfile::serviceDisplaysAllTypes), in link order, as "3, 12";
// empty when none (or on failure, logged).
QByteArray GetServiceDisplays(Database &db, int32_t qId, bool allTypes = false);

// Deletes the archived tickets (qData) of the years up to the present year − `years`, on the
// connection's own work (the program records the delete as ticket work instead:
// OldArchiveEnd, DeleteArchivedRows): with 2 in 2026, those of 2024 and before. `years` is the text
// of [AutoDelete] FromYear; a value that is not a whole number of 1 or more deletes nothing and is
// logged.
bool DeleteOldArchive(Database &db, const QByteArray &years);
// The moment before which the archive's auto-delete deletes, in the year `today` falls in, into
// `before`; false (logged) when `years` is no whole number of 1 or more.
bool OldArchiveEnd(const QByteArray &years, const QDate &today, QDateTime &before);

// The manual deletes of the data maintenance window, each one statement in one
// transaction. Times are stored to the millisecond, so the last millisecond of a day or a
// year is its last instant. False, logged with the driver's text, when the delete failed
// (nothing is then deleted).
// The archived tickets issued in `year` or before (1 .. 9999).
bool DeleteArchiveUpToYear(Database &db, int year);
// The archived tickets issued from `from` (from the first when not given) up to and
// including `to`.
bool DeleteArchiveRange(Database &db, const std::optional<QDateTime> &from, const QDateTime &to);

// The DbId of the operator whose UserId is `userId`; 0 when there is none.
int32_t GetUserDbId(Database &db, int16_t userId);

} // namespace hall
