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

} // namespace hall
