// A PostgreSQL statement with its values written into its text, as the driver writes a
// prepared statement's values into its EXECUTE: one round trip for the statement instead of
// three (the driver's PREPARE, EXECUTE and, at the next statement, DEALLOCATE), which at a
// server 150 ms away is the difference between a ticket store of about 2 s and one of
// under 1 s. Each value is the driver's own literal (QSqlDriver::formatValue: quotes and
// backslashes escaped for the session's string syntax, bytes escaped by libpq), so a value
// can never change what the statement does; a number is written as a quoted literal of no
// type, which takes the type its place asks for, as a parameter does.
#pragma once

#include <QString>
#include <QVariantList>

class QSqlDriver;

namespace hall {

// `sql` with each `?` outside quoted text and names replaced by the next of `values`,
// formatted by `driver` (an open connection's). False, leaving `out` alone, when the
// placeholders and the values do not pair up.
bool WithValues(const QSqlDriver &driver, const QString &sql, const QVariantList &values,
                QString &out);

} // namespace hall
