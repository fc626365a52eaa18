// Display.LastInfo by d_Id.
#include "engine/db/lastinfo.h"

#include "engine/db/dbwork.h"

#include <QSqlQuery>

namespace hall {

bool SetDisplayLastInfo(Database &db, int32_t dId, const QByteArray &text)
{
    DbWork work(db, "SetDisplayLastInfo");
    const bool ran = work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = ?
                                                 WHERE "d_Id" = ?)"),
                               {BytesValue(text), dId});
    const bool updated = ran && work.Query().numRowsAffected() > 0;
    return work.Commit() && updated;
}

bool GetDisplayLastInfo(Database &db, int32_t dId, QByteArray &text)
{
    text.clear();
    DbWork work(db, "GetDisplayLastInfo");
    if (work.Exec(QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)"), {dId}) &&
        work.Query().next())
        text = ValueBytes(work.Query().value(0));
    if (!work.Commit()) {
        text.clear();
        return false;
    }
    return true;
}

} // namespace hall
