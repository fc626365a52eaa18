// QtSql connections registered under names of this program's own: a fresh name, the
// handle, its state, and the close that also drops the name from QtSql's registry.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hall {

// A connection name not given out before in this process: `prefix`, a dash, a number.
QString NewConnectionName(const char *prefix);

// The connection registered as `name`, as it is (never opened here); an invalid handle
// when there is none.
QSqlDatabase NamedConnection(const QString &name);
bool IsNamedConnectionOpen(const QString &name);

// Closes the connection registered as `name` and removes the name; nothing when there is
// none. Handles to it kept elsewhere become invalid.
void CloseNamedConnection(const QString &name);

} // namespace hall
