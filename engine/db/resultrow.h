// The current row of a query as a record of its columns' names and values.
//
// QSqlQuery::record() on a PostgreSQL result that is not forward only asks the server for
// the name of each column's table (one statement per table the connection has not met
// yet, outside any deadline): a round trip each at a start against a distant server, for
// a name no reader here uses. ResultRow takes the names from the result itself; on the
// other engines it is QSqlQuery::record(). The record's fields carry no table name.
#pragma once

#include <QSqlQuery>
#include <QSqlRecord>

namespace hall {

// The names and values of `query`'s current row, each field of its value's type (the names
// only, before the first row).
QSqlRecord ResultRow(const QSqlQuery &query);

} // namespace hall
