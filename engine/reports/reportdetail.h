// The detail reports of a period read without making the database join and sort them.
// Used by reportqueries.cpp only.
#pragma once

#include "engine/db/database.h"
#include "engine/reports/reportrows.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace hall {

// Runs one statement with its bound values and gives its query, positioned before the first
// row, or nullptr on failure (the reason then lies with the runner).
using StatementRunner = std::function<QSqlQuery *(const QString &sql, const QVariantList &values)>;

enum class DetailRead {
    Done,
    Failed,     // a statement failed
    Unreadable, // a stored time is not in the form the program writes: read the plain form
};

// The detail rows of the finished tickets issued strictly after `after` and before `before`,
// by service (with "TicketNo") or by counter, with the columns and rows, in the same order
// and of the same types, as the one statement that joins and sorts them in the database.
// The tickets are read on the native handle of `native` (the connection `run` runs on)
// when it has one, else through `run`; a native read's failure text goes to `error`
// (`run` gives its own failures to its caller).
DetailRead ReadDetail(const StatementRunner &run, SqlDialect dialect, bool byService,
                      const QDateTime &after, const QDateTime &before, ReportRows &rows,
                      const QSqlDatabase &native = QSqlDatabase(), QString *error = nullptr);

} // namespace hall
