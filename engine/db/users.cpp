// Operator password hashes in Users.Psw.
#include "engine/db/users.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/shared/password.h"

namespace hall {

bool SetUserPassword(Database &db, int32_t dbId, const QByteArray &plain)
{
    DbWork work(db, "SetUserPassword");
    if (work.Exec(QStringLiteral(R"(UPDATE "Users" SET "Psw" = ? WHERE "DbId" = ?)"),
                  {BytesValue(HashPassword(plain)), dbId}) &&
        work.Query().numRowsAffected() == 0)
        work.Fail("no operator row " + QByteArray::number(dbId));
    return work.Commit();
}

bool CheckUserPassword(Database &db, int16_t userId, const QByteArray &plain)
{
    DbWork work(db, "CheckUserPassword");
    QByteArray stored;
    bool found = false;
    if (work.Exec(QStringLiteral(
                      R"(SELECT "Psw" FROM "Users" WHERE "UserId" = ? ORDER BY "DbId" LIMIT 1)"),
                  {int(userId)}) &&
        work.Query().next()) {
        stored = ValueBytes(work.Query().value(0));
        found = true;
    }
    work.Commit();
    // Only a hash counts: a value that is not one (typed into the table by hand) never
    // matches, so no password stands in the table in the clear.
    return found && stored.startsWith(kPasswordHashPrefix) && CheckPassword(plain, stored);
}

} // namespace hall
