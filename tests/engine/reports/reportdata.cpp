// The statistics tests' hall and tickets.
#include "tests/engine/reports/reportdata.h"

#include "engine/reports/reportrows.h"

#include <QSqlError>
#include <QSqlQuery>

namespace hall::test {

namespace {

// Values are bound positionally to the ? placeholders in list order. On a failed prepare or exec,
// error takes the driver's text and false is returned. On success, error is left untouched.
bool Run(const QSqlDatabase &conn, const QString &sql, const QVariantList &values, QString &error)
{
    QSqlQuery query(conn);
    bool ran = query.prepare(sql);
    if (ran) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran)
        error = query.lastError().text();
    return ran;
}

QVariant Text(const QByteArray &bytes)
{
    // Latin-1 maps each byte to the character of the same code, so the VNI bytes reach the column
    // unchanged.
    return QString::fromLatin1(bytes);
}

QVariant Time(const QDateTime &time)
{
    // An invalid time becomes a null value typed as QDateTime, so the column receives NULL.
    return time.isValid() ? QVariant(time) : QVariant(QMetaType(QMetaType::QDateTime));
}

QDateTime At(int dayOffset, int h, int m, int s = 0)
{
    // Offsets are in days from FixtureDay: -1 is 4 March and 1 is 6 March.
    return QDateTime(FixtureDay().addDays(dayOffset), QTime(h, m, s));
}

QDateTime At(int y, int mo, int d, int h, int m, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, m, s));
}

} // namespace

bool InsertHall(const QSqlDatabase &conn, QString &error)
{
    const QString queue = QStringLiteral(
        R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Name", "q_Description") VALUES (?, ?, ?, ?))");
    const QString display = QStringLiteral(
        R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name", "d_Type") VALUES (?, ?, ?, 0))");
    // The && chain stops at the first failing statement and keeps that statement's error. Display
    // 3 gets an empty name, and d_Type is fixed at 0 in the SQL.
    return Run(conn, queue, {1, 1, Text(kDeposit), Text("")}, error) &&
           Run(conn, queue, {2, 2, Text(kDeposit), Text("VIP")}, error) &&
           Run(conn, queue, {3, 3, Text(kWithdraw), Text("")}, error) &&
           Run(conn, display, {1, 1, Text("Qua\xE0y 1")}, error) &&
           Run(conn, display, {2, 2, Text("Qua\xE0y 2")}, error) &&
           Run(conn, display, {3, 7, Text("")}, error);
}

bool InsertTickets(const QSqlDatabase &conn, const std::vector<TicketRow> &rows, QString &error)
{
    for (const TicketRow &row : rows) {
        // A table name cannot be bound, so it is spliced in with arg(). Action and Flags are fixed
        // at 0.
        const QString sql =
            QStringLiteral(R"(INSERT INTO "%1" ("ID", "TicketNo", "ServiceId", "DisplayId",
                              "DateTime", "DateTimeServ", "DateTimeFinish", "vote", "Action",
                              "Flags") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0))")
                .arg(QLatin1String(row.table));
        // A missing vote is bound as a null integer rather than an untyped null.
        const QVariant vote = row.vote.isValid() ? row.vote : QVariant(QMetaType(QMetaType::Int));
        // The loop stops at the first failing row. Rows already inserted stay, since no
        // transaction is opened here.
        if (!Run(conn, sql,
                 {row.id, row.ticketNo, row.serviceId, row.displayId, Time(row.issued),
                  Time(row.served), Time(row.finished), vote},
                 error))
            return false;
    }
    return true;
}

QDate FixtureDay()
{
    // A fixed date keeps the day fixture independent of the current date.
    return QDate(2024, 3, 5);
}

std::vector<TicketRow> DayTickets()
{
    const QDateTime none;
    // The first ticket is issued one second before midnight but served after it, and the second
    // sits exactly at midnight. Both lie on the day boundary.
    return {
        {"qData", 1, 1, 1, 1, At(-1, 23, 59, 59), At(0, 0, 0, 10), At(0, 0, 0, 20), 1},
        {"qData", 2, 2, 1, 1, At(0, 0, 0), At(0, 0, 1), At(0, 0, 2), 1},
        {"qData", 3, 3, 1, 1, At(0, 9, 0), At(0, 9, 2, 30), At(0, 9, 10), 1},
        {"qData", 4, 4, 2, 2, At(0, 10, 0), At(0, 10, 5), At(0, 10, 7), 2},
        {"rData", 5, 5, 1, 2, At(0, 11, 0), At(0, 11, 1), At(0, 11, 3), 3},
        {"rData", 6, 6, 2, 1, At(0, 12, 0), At(0, 13, 10), At(0, 13, 15), QVariant()},
        {"rData", 7, 7, 1, 1, At(0, 13, 0), At(0, 13, 5), none, 1},
        {"rData", 8, 8, 2, 2, At(1, 0, 0), At(1, 0, 1), At(1, 0, 2), 2},
        {"rData", 9, 9, 2, 1, At(1, 8, 15), At(1, 8, 20), At(1, 8, 30), 2},
    };
}

std::vector<TicketRow> YearTickets()
{
    const QDateTime none;
    return {
        // Outside 2024 on either side.
        {"qData", 101, 1, 1, 1, At(2023, 12, 31, 23, 59, 59), At(2024, 1, 1, 0, 0, 5), none, {}},
        {"qData", 102, 2, 1, 1, At(2025, 1, 1, 0, 0), At(2025, 1, 1, 0, 1), none, {}},
        // January: service 1 twice (counter 1, counter 2), service 2 at the year's first
        // instant (counter 1); one not served.
        {"qData", 103, 3, 1, 1, At(2024, 1, 10, 9, 0), At(2024, 1, 10, 9, 5), none, {}},
        {"qData", 104, 4, 1, 2, At(2024, 1, 31, 23, 59, 59), At(2024, 2, 1, 0, 0, 9), none, {}},
        {"qData", 105, 5, 2, 1, At(2024, 1, 1, 0, 0), At(2024, 1, 1, 0, 2), none, {}},
        {"qData", 106, 6, 3, 2, At(2024, 1, 15, 9, 0), none, none, {}},
        // February: service 1 at counter 7, from today's table.
        {"rData", 107, 7, 1, 3, At(2024, 2, 1, 0, 0), At(2024, 2, 1, 0, 3), none, {}},
        // December: service 3 at counter 2.
        {"qData", 108, 8, 3, 2, At(2024, 12, 31, 23, 0), At(2024, 12, 31, 23, 30), none, {}},
    };
}

namespace {

std::string Describe(const QVariant &value)
{
    // Each value is described as its type id, a "null" marker when null, then the value. An int 5,
    // for example, gives "2 5".
    std::string text = std::to_string(value.typeId()) + (value.isNull() ? " null " : " ");
    // Times carry milliseconds and their time spec, and byte arrays are shown as hex. Two reads
    // therefore differ in the text whenever their values or types differ.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        text += time.toString(Qt::ISODateWithMs).toStdString() + " spec " +
                std::to_string(int(time.timeSpec()));
    } else if (value.typeId() == QMetaType::QByteArray) {
        text += value.toByteArray().toHex().toStdString();
    } else {
        text += value.toString().toStdString();
    }
    return text;
}

} // namespace

std::vector<std::string> RowLines(const ReportRows &rows)
{
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        std::string line;
        // Values are taken by column index, so each line follows the order of rows.columns.
        for (int c = 0; c < int(rows.columns.size()); ++c)
            line += rows.columns.at(c).toStdString() + "=" + Describe(rows.rows[r].value(c)) + "|";
        lines.push_back(line);
    }
    return lines;
}

} // namespace hall::test
