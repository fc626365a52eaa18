// Service counters, archive clean-up and operator lookup.
#include "engine/db/lookups.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/logwriter.h"

#include <QDate>

namespace hall {

// Builds the statement from three parts: the type filter on d_Type 0 or 6 is inserted only when
// allTypes is false, and the rows are ordered by the link row's ID. For example, linked numbers 3
// and 12 come back as "3, 12".
QByteArray GetServiceDisplays(Database &db, int32_t qId, bool allTypes)
{
    DbWork work(db, "GetServiceDisplays");
    QByteArray result;
    if (work.Exec(
            QStringLiteral(
                R"(SELECT "Display"."d_Number" FROM "Queue-Display"
                         INNER JOIN "Display" ON "Queue-Display"."d_Id" = "Display"."d_Id"
                         WHERE "Queue-Display"."q_Id" = ? AND "Display"."d_Number" IS NOT NULL)") +
                (allTypes ? QString() : QStringLiteral(R"( AND "Display"."d_Type" IN (0, 6))")) +
                QStringLiteral(R"( ORDER BY "Queue-Display"."ID")"),
            {qId})) {
        while (work.Query().next()) {
            // The separator goes before every number except the first.
            if (!result.isEmpty())
                result += ", ";
            result += QByteArray::number(ValueInt(work.Query().value(0), 0));
        }
    }
    // When the commit fails, everything read so far is dropped and the caller gets an empty
    // result.
    return work.Commit() ? result : QByteArray();
}

bool OldArchiveEnd(const QByteArray &years, const QDate &today, QDateTime &before)
{
    double value = 0;
    int16_t whole = 0;
    // Takes only whole values that fit an int16 and are at least 1. For example, "2.5" fails the
    // truncation test and "0" fails the lower bound.
    if (!WholeNumber(years, value) || value != static_cast<double>(static_cast<int>(value)) ||
        !RoundToInt16(value, whole) || whole < 1) {
        // Only the first 16 bytes of the setting are logged.
        AddLog("Auto delete data: [AutoDelete] FromYear \"" + years.left(16) +
                   "\" is not a whole number of years of 1 or more; nothing deleted.",
               LogStyle::Warning);
        return false;
    }
    // Rows of the year (present − years) and before: those issued before 1 January of the
    // year after it.
    const int lastYear = today.year() - whole;
    // With today in 2026 and years 2, lastYear is 2024 and before is 2025-01-01 00:00. The
    // delete's strict "<" then removes every row of 2024 and earlier.
    before = QDateTime(QDate(lastYear + 1, 1, 1), QTime(0, 0));
    return true;
}

bool DeleteOldArchive(Database &db, const QByteArray &years)
{
    QDateTime before;
    if (!OldArchiveEnd(years, db.clock().Today(), before))
        return false;
    const QString sql = QStringLiteral(R"(DELETE FROM "qData" WHERE "DateTime" < ?)");
    DbWork work(db, "Auto delete data: " + sql.toUtf8() + ". Err", WorkLength::Long);
    work.Exec(sql, {before});
    return work.Commit();
}

bool DeleteArchiveUpToYear(Database &db, int year)
{
    // This is the year's last millisecond; for example, 2024 gives 2024-12-31 23:59:59.999. A year
    // QDate cannot represent gives an invalid time, which is rejected below.
    const QDateTime last(QDate(year, 12, 31), QTime(23, 59, 59, 999));
    if (!last.isValid()) {
        AddLog("DeleteArchiveUpToYear: year " + QByteArray::number(year) + " is out of range",
               LogStyle::Error);
        return false;
    }
    // With no lower bound, every row up to and including `last` goes.
    return DeleteArchiveRange(db, std::nullopt, last);
}

bool DeleteArchiveRange(Database &db, const std::optional<QDateTime> &from, const QDateTime &to)
{
    // Both engines compare the bound times the same way (SQLite as the ISO text every
    // stored time is), so one statement serves both.
    DbWork work(db, "DeleteArchiveRange", WorkLength::Long);
    // When given, both bounds are inclusive.
    if (from)
        work.Exec(
            QStringLiteral(R"(DELETE FROM "qData" WHERE "DateTime" >= ? AND "DateTime" <= ?)"),
            {*from, to});
    else
        work.Exec(QStringLiteral(R"(DELETE FROM "qData" WHERE "DateTime" <= ?)"), {to});
    return work.Commit();
}

int32_t GetUserDbId(Database &db, int16_t userId)
{
    DbWork work(db, "GetUserDbId");
    int32_t dbId = 0;
    // If several rows share the UserId, the smallest DbId is taken.
    if (work.Exec(QStringLiteral(
                      R"(SELECT "DbId" FROM "Users" WHERE "UserId" = ? ORDER BY "DbId" LIMIT 1)"),
                  {int(userId)}) &&
        work.Query().next())
        dbId = ValueInt(work.Query().value(0), 0);
    // Only ends the read: a failed read was logged by the work and leaves 0.
    (void)work.Commit();
    // Stays 0 when no row matched or the read failed.
    return dbId;
}

} // namespace hall
