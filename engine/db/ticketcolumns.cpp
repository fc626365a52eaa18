// UpgradeTicketColumns: the column lists read through the connection, one work per
// column added.
#include "engine/db/ticketcolumns.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/logwriter.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

namespace hall {

namespace {

// A ticket column of newer files, as each table declares it (the schema's types: times
// are ISO text), and the name its log line gives it.
struct TicketColumn
{
    const char *name;
    const char *rDataType;
    const char *qDataType;
    const char *logName;
};

constexpr TicketColumn kTicketColumns[] = {
    {col::DateTimeFinish, "TEXT", "TEXT", "DateTimeFinish"},
    {col::Action, "INTEGER DEFAULT 0", "INTEGER", "Act"},
    {col::Call, "INTEGER DEFAULT 0", "INTEGER", "Call"},
    {col::ticketFlag, "INTEGER DEFAULT 0", "INTEGER", "TicketFlag"},
};

// The lower-cased column names of `table`; empty when it has none or cannot be read.
QSet<QByteArray> ColumnNames(Database &db, const char *table)
{
    QSet<QByteArray> names;
    const QSqlRecord record = db.Connection().record(QString::fromLatin1(table));
    for (int i = 0; i < record.count(); ++i)
        names.insert(record.fieldName(i).toUtf8().toLower());
    return names;
}

bool AddColumn(Database &db, const char *table, const char *column, const char *type)
{
    DbWork work(db, "UpgradeSchema", WorkLength::Long);
    work.Exec(QStringLiteral(R"(ALTER TABLE "%1" ADD COLUMN "%2" %3)")
                  .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
    return work.Commit();
}

} // namespace

void UpgradeTicketColumns(Database &db)
{
    // A file without the ticket tables gets them whole from the schema scripts.
    if (!db.Connection().tables().contains(QString::fromLatin1(tbl::rData)))
        return;
    const QSet<QByteArray> present = ColumnNames(db, tbl::rData);
    for (const TicketColumn &column : kTicketColumns) {
        const QByteArray name = QByteArray(column.name).toLower();
        if (present.contains(name))
            continue;
        // Each table only when it lacks the column: an archive that has it already is no
        // failure.
        if (!ColumnNames(db, tbl::rData).contains(name))
            AddColumn(db, tbl::rData, column.name, column.rDataType);
        if (!ColumnNames(db, tbl::qData).contains(name))
            AddColumn(db, tbl::qData, column.name, column.qDataType);
        const QByteArray field = QByteArray("[") + column.logName + "]";
        if (ColumnNames(db, tbl::rData).contains(name) &&
            ColumnNames(db, tbl::qData).contains(name))
            AddLog("Add " + field + " field to rData and qData");
        else
            AddLog("UpgradeSchema: the " + field + " field could not be added to rData and qData",
                   LogStyle::Error);
    }
}

} // namespace hall
