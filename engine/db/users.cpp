// The operators of table Users.
#include "engine/db/users.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/resultrow.h"
#include "engine/shared/password.h"

#include <QSqlField>

namespace hall {

namespace {

// A set password shows as these four characters whatever its length.
const QByteArray kPasswordMask = QByteArrayLiteral("****");

// What Psw holds for `plain`: its hash, or null for no password.
QVariant StoredPassword(const QByteArray &plain)
{
    // An empty `plain` binds a null of string type instead of hashing nothing. Any other value is
    // hashed before it is bound.
    return plain.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                           : BytesValue(HashPassword(plain));
}

// Reads the duplicate check inside `work`; false when it could not be read.
bool UserIdTaken(DbWork &work, int16_t userId, int32_t dbId, bool editing, bool &exists)
{
    // Cleared first, so a failed read never reports the id as taken.
    exists = false;
    QString sql = QStringLiteral(R"(SELECT COUNT("UserId") FROM "Users" WHERE "UserId" = ?)");
    QVariantList values{int(userId)};
    // When editing, the operator's own row is left out. Operator DbId 7 keeping UserId 12 counts
    // only other rows with UserId 12.
    if (editing) {
        sql += QStringLiteral(R"( AND "DbId" <> ?)");
        values << dbId;
    }
    // A failed exec and a missing count row both return false, with `exists` still false.
    if (!work.Exec(sql, values) || !work.Query().next())
        return false;
    exists = ValueInt(work.Query().value(0), 0) > 0;
    return true;
}

} // namespace

bool ReadOperators(Database &db, std::vector<QSqlRecord> &rows, bool descriptions)
{
    rows.clear();
    DbWork work(db, "ReadOperators");
    // UserDesc is selected only when asked, just before Psw, since only the later build has that
    // column.
    if (work.Exec(QStringLiteral(R"(SELECT "DbId", "UserId", "UserName", %1"Psw" FROM "Users" )"
                                 R"(ORDER BY "DbId")")
                      .arg(descriptions ? QStringLiteral(R"("UserDesc", )") : QString()))) {
        const QString psw = QString::fromLatin1(col::Psw);
        while (work.Query().next()) {
            QSqlRecord row = ResultRow(work.Query());
            // Psw is read only to see whether it is empty, then removed. The appended "Password"
            // field, last in each row, holds the mask or nothing, so no hash leaves this function.
            const bool set = !ValueBytes(row.value(psw)).isEmpty();
            row.remove(row.indexOf(psw));
            QSqlField mask(QString::fromLatin1(kOperatorPasswordField),
                           QMetaType(QMetaType::QString));
            mask.setValue(BytesValue(set ? kPasswordMask : QByteArray()));
            row.append(mask);
            rows.push_back(row);
        }
    }
    // A failed commit empties `rows`, so a false result never comes with rows.
    if (!work.Commit()) {
        rows.clear();
        return false;
    }
    return true;
}

bool CheckUserIdExists(Database &db, int16_t userId, int32_t dbId, bool editing, bool &exists)
{
    DbWork work(db, "CheckUserIdExists");
    // A failed read forces `exists` to false; the result returned is Commit's.
    if (!UserIdTaken(work, userId, dbId, editing, exists))
        exists = false;
    return work.Commit();
}

OperatorWrite AddOperator(Database &db, int16_t userId, const QByteArray &name,
                          const QByteArray &plain, const std::optional<QByteArray> &description)
{
    DbWork work(db, "AddOperator");
    bool exists = false;
    // Only a check that read the count and found the id returns DuplicateId. Otherwise the insert
    // runs in the same work, and Commit decides the outcome.
    if (UserIdTaken(work, userId, 0, false, exists) && exists) {
        (void)work.Commit(); // only ends the read that found the id taken
        return OperatorWrite::DuplicateId;
    }
    // Without a description, UserDesc is not named, so the insert also runs where the column does
    // not exist.
    if (description)
        work.Exec(QStringLiteral(R"(INSERT INTO "Users" ("UserId", "UserName", "UserDesc", "Psw") )"
                                 R"(VALUES (?, ?, ?, ?))"),
                  {int(userId), BytesValue(name), BytesValue(*description), StoredPassword(plain)});
    else
        work.Exec(
            QStringLiteral(R"(INSERT INTO "Users" ("UserId", "UserName", "Psw") VALUES (?, ?, ?))"),
            {int(userId), BytesValue(name), StoredPassword(plain)});
    return work.Commit() ? OperatorWrite::Written : OperatorWrite::Failed;
}

OperatorWrite ChangeOperator(Database &db, int32_t dbId, int16_t userId, const QByteArray &name,
                             const QByteArray &plain, const std::optional<QByteArray> &description)
{
    DbWork work(db, "ChangeOperator");
    bool exists = false;
    if (UserIdTaken(work, userId, dbId, true, exists) && exists) {
        (void)work.Commit(); // only ends the read that found the id taken
        return OperatorWrite::DuplicateId;
    }
    // Values are added in the order of the SET list, and dbId comes last for the WHERE. A
    // description with an empty `plain` gives UserId, UserName, UserDesc, then dbId.
    QString sets = QStringLiteral(R"("UserId" = ?, "UserName" = ?)");
    QVariantList values{int(userId), BytesValue(name)};
    if (description) {
        sets += QStringLiteral(R"(, "UserDesc" = ?)");
        values << BytesValue(*description);
    }
    // An empty `plain` leaves Psw out of the SET list, so the stored password is kept; this call
    // cannot clear it.
    if (!plain.isEmpty()) {
        sets += QStringLiteral(R"(, "Psw" = ?)");
        values << StoredPassword(plain);
    }
    values << dbId;
    work.Exec(QStringLiteral(R"(UPDATE "Users" SET %1 WHERE "DbId" = ?)").arg(sets), values);
    // A successful update that touched no row means the row is gone. Gone is returned only if the
    // commit succeeds.
    const bool gone = work.Ok() && work.Query().numRowsAffected() == 0;
    if (!work.Commit())
        return OperatorWrite::Failed;
    return gone ? OperatorWrite::Gone : OperatorWrite::Written;
}

bool DeleteOperator(Database &db, int32_t dbId)
{
    // The affected row count is not checked, so deleting a missing row still succeeds.
    return RunStatement(db, "DeleteOperator",
                        QStringLiteral(R"(DELETE FROM "Users" WHERE "DbId" = ?)"), {dbId});
}

bool SetUserPassword(Database &db, int32_t dbId, const QByteArray &plain)
{
    DbWork work(db, "SetUserPassword");
    // Unlike StoredPassword, an empty `plain` is hashed here too. Zero rows affected marks the
    // work failed with a message naming dbId.
    if (work.Exec(QStringLiteral(R"(UPDATE "Users" SET "Psw" = ? WHERE "DbId" = ?)"),
                  {BytesValue(HashPassword(plain)), dbId}) &&
        work.Query().numRowsAffected() == 0)
        work.Fail("no operator row " + QByteArray::number(dbId));
    return work.Commit();
}

} // namespace hall
