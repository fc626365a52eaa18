// The later build's schema upgrade, in each engine's dialect.
#include "engine/db/laterschema.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/logwriter.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace hall {

namespace {

constexpr char kRoutine[] = "UpgradeSchema";

// One column as the database itself describes it.
struct ColumnFacts
{
    QString name;
    QString type; // SQLite: the declared type
    int size = 0; // the declared size of a text column; 0 when it has none
    bool notNull = false;
    QVariant defaultValue; // SQLite: the default's text
    bool primaryKey = false;
};

// The size in a declared type such as "VARCHAR(128)" or "nvarchar(50)"; 0 for none.
int DeclaredSize(const QString &type)
{
    static const QRegularExpression sized(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
    const QRegularExpressionMatch match = sized.match(type);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The columns of `table` (one of the schema's names) from the catalogue; nothing when the
// table cannot be read (logged by the work).
std::optional<std::vector<ColumnFacts>> ReadColumns(Database &db, const char *table)
{
    std::vector<ColumnFacts> columns;
    DbWork work(db, kRoutine);
    if (db.Dialect() == SqlDialect::Sqlite) {
        // The name is one of the schema's, never from outside.
        if (work.Exec(QStringLiteral(R"(PRAGMA table_info("%1"))").arg(QLatin1String(table)))) {
            while (work.Query().next()) {
                ColumnFacts c;
                c.name = work.Query().value(1).toString();
                c.type = work.Query().value(2).toString();
                c.size = DeclaredSize(c.type);
                c.notNull = work.Query().value(3).toInt() != 0;
                c.defaultValue = work.Query().value(4);
                c.primaryKey = work.Query().value(5).toInt() != 0;
                columns.push_back(c);
            }
        }
    } else if (work.Exec(QStringLiteral("SELECT column_name, character_maximum_length FROM "
                                        "information_schema.columns WHERE table_schema = "
                                        "current_schema() AND table_name = ? ORDER BY "
                                        "ordinal_position"),
                         {QString::fromLatin1(table)})) {
        while (work.Query().next()) {
            ColumnFacts c;
            c.name = work.Query().value(0).toString();
            c.size = ValueInt(work.Query().value(1), 0);
            columns.push_back(c);
        }
    }
    if (!work.Commit())
        return std::nullopt;
    // A table the catalogue does not know reads as no columns at all.
    return columns;
}

const ColumnFacts *FindColumn(const std::vector<ColumnFacts> &columns, const char *name)
{
    const QString wanted = QString::fromLatin1(name).toLower();
    for (const ColumnFacts &c : columns) {
        if (c.name.toLower() == wanted)
            return &c;
    }
    return nullptr;
}

QString Quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The declaration of one column of the rebuilt Message; MsgText in the canonical spelling
// at its new size (with the check that holds a SQLite text column to its size).
QString SqliteColumnDeclaration(const ColumnFacts &c, bool singleKey)
{
    if (c.name.toLower() == QString::fromLatin1(col::MsgText).toLower())
        return QStringLiteral(R"("%1" VARCHAR(%2) CHECK (length("%1") <= %2))")
            .arg(QLatin1String(col::MsgText))
            .arg(kLaterMessageTextSize);
    QString text = Quoted(c.name);
    if (!c.type.isEmpty())
        text += QLatin1Char(' ') + c.type;
    if (c.primaryKey && singleKey)
        text += QStringLiteral(" PRIMARY KEY");
    if (c.notNull)
        text += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isNull())
        text += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
    return text;
}

// SQLite cannot change a column's type: a copy of Message with the new MsgText takes the
// rows and then the table's place, all in one work, so a failure leaves Message as it was.
bool RebuildSqliteMessage(Database &db, const std::vector<ColumnFacts> &columns)
{
    int keys = 0;
    for (const ColumnFacts &c : columns)
        keys += c.primaryKey ? 1 : 0;
    QStringList declarations;
    QStringList names;
    QStringList keyNames;
    for (const ColumnFacts &c : columns) {
        declarations << SqliteColumnDeclaration(c, keys == 1);
        names << Quoted(c.name);
        if (c.primaryKey)
            keyNames << Quoted(c.name);
    }
    if (keys > 1)
        declarations << QStringLiteral("PRIMARY KEY (") + keyNames.join(QStringLiteral(", ")) +
                            QLatin1Char(')');
    const QString copy = Quoted(QString::fromLatin1(tbl::MessageRebuild));
    const QString message = Quoted(QString::fromLatin1(tbl::Message));
    const QString list = names.join(QStringLiteral(", "));
    DbWork work(db, kRoutine, WorkLength::Long);
    work.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(copy));
    work.Exec(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(copy, declarations.join(QStringLiteral(", "))));
    work.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(copy, list, message));
    work.Exec(QStringLiteral("DROP TABLE %1").arg(message));
    work.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, message));
    return work.Commit();
}

bool AddUserDesc(Database &db)
{
    const QString sql =
        db.Dialect() == SqlDialect::Sqlite
            ? QStringLiteral(R"(ALTER TABLE "Users" ADD COLUMN "UserDesc" VARCHAR(%1) NULL )"
                             R"(CHECK (length("UserDesc") <= %1))")
            : QStringLiteral(R"(ALTER TABLE "Users" ADD "UserDesc" VARCHAR(%1) NULL)");
    return RunStatement(db, kRoutine, sql.arg(kOperatorDescSize));
}

bool WidenMsgText(Database &db, const std::vector<ColumnFacts> &columns)
{
    if (db.Dialect() == SqlDialect::Sqlite)
        return RebuildSqliteMessage(db, columns);
    return RunStatement(db, kRoutine,
                        QStringLiteral(R"(ALTER TABLE "Message" ALTER COLUMN "MsgText" TYPE )"
                                       R"(VARCHAR(%1))")
                            .arg(kLaterMessageTextSize));
}

} // namespace

void UpgradeSchema(Database &db)
{
    // A Users table that cannot be read counts as lacking the column: the statement then
    // says what is wrong.
    const std::optional<std::vector<ColumnFacts>> users = ReadColumns(db, tbl::Users);
    if ((!users || FindColumn(*users, col::UserDesc) == nullptr) && AddUserDesc(db))
        AddLog("Add [UserDesc] field to [Users]");

    const std::optional<std::vector<ColumnFacts>> message = ReadColumns(db, tbl::Message);
    if (!message)
        return;
    const ColumnFacts *text = FindColumn(*message, col::MsgText);
    if (text != nullptr && text->size != kLaterMessageTextSize && WidenMsgText(db, *message))
        AddLog("Change length field of [MsgText] to 128");
}

} // namespace hall
