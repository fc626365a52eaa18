// Tickets and a small hall for the statistics tests, written straight into the tables on
// either engine (or into a configuration database file of the tests' own).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace hall {
struct ReportRows;
}

namespace hall::test {

// A time of 2024, the year the report tests' tickets are in.
inline QDateTime On(int month, int day, int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(h, m, s, ms));
}

struct TicketRow
{
    const char *table; // "rData" or "qData"
    int id;
    int ticketNo;
    int serviceId;
    int displayId;
    QDateTime issued;
    QDateTime served;   // invalid: null
    QDateTime finished; // invalid: null
    QVariant vote;      // null: no rating
};

// Service names in VNI bytes: two services share a name.
inline const QByteArray kDeposit = "G\xF6\xFBi tie\xE0n"; // "Gửi tiền"
inline const QByteArray kWithdraw = "Ru\xF9t tie\xE0n";   // "Rút tiền"

// Services 1 and 2 named kDeposit (2 described "VIP"), 3 kWithdraw;
// counters d_Id 1, 2 numbered 1, 2 and named "Quầy 1", "Quầy 2" (VNI), d_Id 3 numbered 7.
// False (with the driver's text) when a statement fails.
bool InsertHall(const QSqlDatabase &conn, QString &error);
bool InsertTickets(const QSqlDatabase &conn, const std::vector<TicketRow> &rows, QString &error);

// The first day of the day fixture, 5 March 2024.
QDate FixtureDay();
// Day d (FixtureDay) and the day after: finished tickets at d 00:00:00 and 09:00, 10:00,
// 11:00, 12:00 (votes 1, 2, 3, none from 09:00 on), one unfinished at 13:00, one the day
// before at 23:59:59, and at d+1 00:00:00 and 08:15; some in rData, some in qData.
std::vector<TicketRow> DayTickets();
// Served and unserved tickets around the year 2024 for the monthly counts.
std::vector<TicketRow> YearTickets();

// Each row as one line of "column=type [null] value|" (a time with its time spec), for
// comparing two reads value for value and type for type.
std::vector<std::string> RowLines(const ReportRows &rows);

} // namespace hall::test
