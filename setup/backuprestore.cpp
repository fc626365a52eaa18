// Backup list and restore of Corbase.mdb.
#include "setup/backuprestore.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/database.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace hall {

namespace {

const QString kWorkingFile = QStringLiteral("Corbase.mdb");
// Read and written this much at a time.
constexpr qint64 kCopyChunk = 64 * 1024;
// The files SQLite keeps beside a database while it writes: a stale one would be taken
// for the journal of the restored file.
constexpr const char *kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString Describe(const QString &file, const QString &reason)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
}

// Writes all of `in` to `out`; false with `failure` set on the first error.
bool CopyAll(QFile &in, QSaveFile &out, QString &failure)
{
    QByteArray chunk;
    for (;;) {
        chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                failure = Describe(in.fileName(), in.errorString());
                return false;
            }
            return true;
        }
        if (out.write(chunk) != chunk.size()) {
            failure = Describe(out.fileName(), out.errorString());
            return false;
        }
    }
}

} // namespace

int BakNumber(const QString &fileName)
{
    if (fileName.size() < 4)
        return 0;
    const QChar c = fileName.at(3);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

QList<BakItem> LoadBakList(const QString &dataPath, const IniFile &corsys)
{
    // Name filters match without case unless told otherwise.
    const QStringList names = QDir(dataPath).entryList(
        {QStringLiteral("bak*.mdb")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    QList<BakItem> items;
    for (const QString &name : names) {
        BakItem item;
        item.n = BakNumber(name);
        item.fileName = name;
        if (corsys.ReadIni("bakup", "item" + QByteArray::number(item.n), item.caption))
            items.append(item);
    }
    return items;
}

bool RestoreData(const QString &dataPath, int n, QString &failure)
{
    const QString source = FindFileNoCase(dataPath, QStringLiteral("bak%1.mdb").arg(n));
    const QString target = FindFileNoCase(dataPath, kWorkingFile);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = Describe(source, in.errorString());
        return false;
    }
    // QSaveFile writes beside the target and renames over it only at commit: until then
    // the working file is untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        failure = Describe(target, out.errorString());
        return false;
    }
    if (!CopyAll(in, out, failure)) {
        out.cancelWriting();
        return false;
    }
    if (!out.flush()) {
        failure = Describe(target, out.errorString());
        out.cancelWriting();
        return false;
    }
    if (::fsync(out.handle()) != 0) {
        failure = Describe(target, qt_error_string(errno));
        out.cancelWriting();
        return false;
    }
    for (const char *suffix : kJournalSuffixes) {
        QFile companion(target + QLatin1String(suffix));
        if (companion.exists() && !companion.remove()) {
            failure = Describe(companion.fileName(), companion.errorString());
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        failure = Describe(target, out.errorString());
        return false;
    }
    return true;
}

bool RestoreBackup(const RestoreTarget &target, int n, QString &failure)
{
    target.db.CloseDatabase();
    target.corbase.CloseAll();
    const bool restored = RestoreData(target.dataPath, n, failure);
    if (!restored)
        AddLog("Restore Database: backup " + QByteArray::number(n) + " not restored, " +
                   failure.toUtf8(),
               16);
    target.corbase.ReopenAll();
    target.db.OpenDatabase(target.login, target.prompt);
    return restored;
}

} // namespace hall
