// Named QtSql connections.
#include "engine/db/namedconnection.h"

#include "engine/db/datadisk.h"

#include <QAtomicInteger>

namespace hall {

QString NewConnectionName(const char *prefix)
{
    // The counter is static and atomic, so it is shared by every thread and caller in the process.
    // fetchAndAdd returns the old value, so the first name is "prefix-0".
    static QAtomicInteger<int> counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(counter.fetchAndAddRelaxed(1));
}

QSqlDatabase NamedConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return {};
    return QSqlDatabase::database(name, false);
}

bool IsNamedConnectionOpen(const QString &name)
{
    return NamedConnection(name).isOpen();
}

void CloseNamedConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle lives in its own scope so it is released before removeDatabase, which QtSql
        // expects to have no handles still in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            FoldNothingOnUnwritableDisk(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace hall
