// LoadUniVni: one read-only query on a connection of its own; WriteUniVniFile: one table
// and its row on another.
#include "engine/db/univnidb.h"

#include "engine/shared/filenames.h"
#include "engine/shared/logwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace hall {

namespace {

const QString kUniVniFile = QStringLiteral("UniVni.zdb");

// The VNI field is bytes; a file whose column was declared as text gives one character
// per byte instead.
QByteArray VniBytes(const QVariant &value)
{
    // A text column comes back as a QString. Each character's code becomes one byte, so U+00E1
    // gives byte 0xE1, and any code of 0x100 or more becomes '?'. The byte count therefore always
    // equals the character count.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        QByteArray bytes;
        bytes.reserve(text.size());
        for (const QChar c : text)
            bytes.append(c.unicode() < 0x100 ? char(c.unicode()) : '?');
        return bytes;
    }
    return value.toByteArray();
}

// Any value other than VNIvowelMap gives "VNIvowels". The same name also labels LoadUniVni's log
// lines about dropped pairs.
const char *ColumnName(UniVniPairColumn column)
{
    return column == UniVniPairColumn::VNIvowelMap ? "VNIvowelMap" : "VNIvowels";
}

// Opens the file on the named connection and reads Uvowels and the chosen pair column of the
// lowest-rowid row into the out-parameters. Returns false, after logging, when the file cannot be
// opened or no row comes back. The database and query objects here are destroyed on return, before
// the caller removes the connection.
bool ReadFirstRow(const QString &path, const QString &connection, UniVniPairColumn pairs,
                  QString &uvowels, QByteArray &vnivowels)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    // Opened read-only, so a load never creates or changes the file.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        AddLog("LoadUniVni: cannot open " + QFile::encodeName(path) + ": " +
               db.lastError().text().toUtf8());
        return false;
    }
    QSqlQuery query(db);
    // The column is one of two fixed names.
    const bool ok =
        query.exec(QStringLiteral("SELECT Uvowels, %1 FROM UniVni ORDER BY rowid LIMIT 1")
                       .arg(QLatin1String(ColumnName(pairs))));
    // A failed exec, such as a missing table or column, and an empty table both end here.
    if (!ok || !query.next()) {
        AddLog("LoadUniVni: no row in table UniVni of " + QFile::encodeName(path) + ": " +
               query.lastError().text().toUtf8());
        return false;
    }
    uvowels = query.value(0).toString();
    vnivowels = VniBytes(query.value(1));
    return true;
}

} // namespace

bool LoadUniVni(const QString &programFolder, UniVniTable &table, UniVniPairColumn pairs)
{
    // The table is cleared first, so every false return leaves it empty.
    table = UniVniTable();
    const QString path = FindFileNoCase(programFolder, kUniVniFile);
    if (!QFileInfo(path).isFile()) {
        AddLog("LoadUniVni: " + QFile::encodeName(path) + " not found");
        return false;
    }
    // A fresh UUID gives each load its own connection name, so it never takes over a connection
    // already registered under a fixed name.
    const QString connection =
        QStringLiteral("UniVni-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString uvowels;
    QByteArray vnivowels;
    const bool ok = ReadFirstRow(path, connection, pairs, uvowels, vnivowels);
    // The connection is removed only after ReadFirstRow has returned and its connection objects
    // are gone. It is removed on failure too, before the early return.
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        return false;
    // ParseUniVni reports the lines it could not take as a pair. Each one is logged with its
    // column name, and the load still returns true.
    QList<int> dropped;
    table = ParseUniVni(uvowels, vnivowels, &dropped);
    for (int line : dropped)
        AddLog("LoadUniVni: line " + QByteArray::number(line) + " of " + ColumnName(pairs) +
               " is no pair");
    return true;
}

bool WriteUniVniFile(const QString &path, const QString &uvowels, const QByteArray &pairs,
                     QString &error)
{
    // Any old file is removed first, so CREATE TABLE runs on an empty database. A failed remove is
    // ignored; a file that stays makes the CREATE fail.
    QFile::remove(path);
    const QString connection =
        QStringLiteral("UniVni-write-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The inner block ends the database object's life before removeDatabase below.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // Both pair lists hold the same pairs: each build of the main program reads
            // its own column of the one file.
            ok = query.exec(QStringLiteral("CREATE TABLE UniVni (Uvowels TEXT NOT NULL, "
                                           "VNIvowels BLOB NOT NULL, VNIvowelMap BLOB NOT NULL)"));
            // Prepare runs only after the table was created. The three bindings follow the column
            // order: uvowels, then pairs for both pair columns.
            ok =
                ok && query.prepare(QStringLiteral(
                          "INSERT INTO UniVni (Uvowels, VNIvowels, VNIvowelMap) VALUES (?, ?, ?)"));
            if (ok) {
                query.addBindValue(uvowels);
                query.addBindValue(pairs);
                query.addBindValue(pairs);
                ok = query.exec();
            }
            // The error text comes from whichever of create, prepare or insert failed.
            if (!ok)
                error = query.lastError().text();
            db.close();
        } else {
            error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace hall
