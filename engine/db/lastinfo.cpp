// Display.LastInfo by d_Id.
#include "engine/db/lastinfo.h"

#include "engine/db/dbwork.h"

#include <QSqlQuery>

namespace hall {

int WriteLastInfo(DbWork &work, int32_t dId, const QByteArray &text)
{
    if (!work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = ? WHERE "d_Id" = ?)"),
                   {BytesValue(text), dId}))
        return -1;
    // numRowsAffected is 0 when no Display row has this d_Id, which SetDisplayLastInfo turns into
    // false.
    return work.Query().numRowsAffected();
}

bool SetDisplayLastInfo(Database &db, int32_t dId, const QByteArray &text)
{
    DbWork work(db, "SetDisplayLastInfo");
    // The row count is taken before Commit, so a missing row gives false even when the commit
    // succeeds.
    const bool updated = WriteLastInfo(work, dId, text) > 0;
    return work.Commit() && updated;
}

bool GetDisplayLastInfo(Database &db, int32_t dId, QByteArray &text)
{
    // Cleared first, so a missing row or a null column leaves `text` empty.
    text.clear();
    DbWork work(db, "GetDisplayLastInfo");
    if (work.Exec(QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)"), {dId}) &&
        work.Query().next())
        text = ValueBytes(work.Query().value(0));
    // Only Commit's result decides the return: no matching row still returns true with empty text.
    if (!work.Commit()) {
        text.clear();
        return false;
    }
    return true;
}

bool GetDisplayLastInfos(Database &db, std::map<int32_t, QByteArray> &texts)
{
    texts.clear();
    DbWork work(db, "GetDisplayLastInfo", WorkLength::Short, WorkScope::OneRead);
    if (work.Exec(QStringLiteral(R"(SELECT "d_Id", "LastInfo" FROM "Display")")))
        while (work.Query().next())
            texts[ValueInt(work.Query().value(0), 0)] = ValueBytes(work.Query().value(1));
    if (!work.Commit()) {
        // Emptied so that a caller never acts on a partly read map.
        texts.clear();
        return false;
    }
    return true;
}

} // namespace hall
