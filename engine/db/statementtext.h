// A PostgreSQL statement with its values written into its text, as the driver writes a
// prepared statement's values into its EXECUTE: one round trip for the statement instead of
// three (the driver's PREPARE, EXECUTE and, at the next statement, DEALLOCATE), which at a
// server 150 ms away is the difference between a ticket store of about 2 s and one of
// under 1 s. Each value is the driver's own literal (QSqlDriver::formatValue: quotes and
// backslashes escaped for the session's string syntax, which the connection fixes at its
// login, bytes escaped by libpq), so a value can never change what the statement does.
//
// The scan knows quoted texts ('...') and quoted names ("..."). A statement with a comment,
// a dollar sign (a dollar-quoted text, a $1) or a text with backslash escapes (E'...') is
// not written here: it goes to the driver's prepared path, where the server parses it
// before it sees a value.
//
// The literals are not the driver's parameters in two ways, and a statement that needs
// either casts its value: a number is written as a quoted literal of no type ('5'), which
// takes the type its place asks for (a number compared with text, written to a smallint,
// or after a minus works as bound), so a non-integral number in an integer's place fails
// where a parameter would be rounded; a date-time is a time with time zone, so compared
// with a date it meets the date's midnight where a parameter would be cut to its date.
#pragma once

#include <QString>
#include <QVariantList>

class QSqlDriver;

namespace hall {

// `sql` with each `?` outside quoted text and names replaced by the next of `values`,
// formatted by `driver` (an open connection's). False, leaving `out` alone, when the
// placeholders and the values do not pair up or the statement is of a syntax the scan does
// not follow (above).
bool WithValues(const QSqlDriver &driver, const QString &sql, const QVariantList &values,
                QString &out);

} // namespace hall
