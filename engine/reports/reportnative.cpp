// The detail's tickets through sqlite3 and libpq on the QtSql connection's own handle, and
// the cancel of a report worker's query through the same handles.
//
// Each value is handed on as the driver would have given it (reportnative.h), so the rows
// are those of the driver's read, type for type: QSQLITE gives an integer as a qlonglong,
// a null as a null QString, a real as a double, a text as the UTF-16 SQLite makes of it and
// a blob as bytes; QPSQL gives an integer column as an int and binds a QDateTime as a time
// with time zone of its UTC text. Times are taken from their bytes: on SQLite the ISO text
// the program writes, on PostgreSQL the binary timestamp (microseconds from 2000-01-01).
//
// On PostgreSQL the rows come one by one (single-row mode): the whole result of a year
// held by libpq at once would be a quarter of a gigabyte beside the rows' own store.
#include "engine/reports/reportnative.h"

#include "engine/db/dbnames.h"
#include "engine/reports/reportrows.h"

#include <QLocale>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace hall {

namespace {

bool IsTimeColumn(int column)
{
    return column == kDateTime || column == kDateTimeServ || column == kDateTimeFinish;
}

// The packed fields of `text` (`size` bytes) when it is exactly "yyyy-MM-ddTHH:mm:ss.zzz",
// as PackIsoTime reads the same text as a QString: its shape is ASCII, so a text of other
// characters fails both.
bool PackIsoBytes(const unsigned char *text, int size, qint64 &packed)
{
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    constexpr int kLength = sizeof(kShape) - 1;
    int digits[17];
    if (size != kLength || !ReadTimeShape(
                               kShape, kLength, [text](int i) { return text[i]; }, digits))
        return false;
    packed = PackTimeDigits(digits, digits[14] * 100 + digits[15] * 10 + digits[16]);
    return true;
}

template <typename T> T *HandleOf(const QSqlDatabase &conn, const char *name, const char *other)
{
    const QSqlDriver *driver = conn.driver();
    if (!driver || !conn.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), name) != 0 &&
                              (!other || qstrcmp(handle.typeName(), other) != 0)))
        return nullptr;
    return *static_cast<T *const *>(handle.constData());
}

// --- SQLite ---

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// One column of the current row. Read through its sqlite3_value, which is one call to
// the statement per column instead of two or three (a tenth of a second over a year's
// rows); the connection is used on one thread only, as sqlite3_column_value asks.
void SqliteValue(sqlite3_stmt *statement, int column, TicketValue &value)
{
    sqlite3_value *cell = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        value.kind = TicketValue::Kind::LongLong;
        value.number = sqlite3_value_int64(cell);
        return;
    case SQLITE_NULL:
        value.kind = TicketValue::Kind::Null;
        value.number = QMetaType::QString;
        return;
    case SQLITE_FLOAT:
        value.kind = TicketValue::Kind::Other;
        value.other = sqlite3_value_double(cell);
        return;
    case SQLITE_BLOB:
        value.kind = TicketValue::Kind::Other;
        value.other = QByteArray(static_cast<const char *>(sqlite3_value_blob(cell)),
                                 sqlite3_value_bytes(cell));
        return;
    default:
        break;
    }
    if (IsTimeColumn(column) &&
        PackIsoBytes(sqlite3_value_text(cell), sqlite3_value_bytes(cell), value.number)) {
        value.kind = TicketValue::Kind::Time;
        return;
    }
    value.kind = TicketValue::Kind::Other;
    value.other = QString(static_cast<const QChar *>(sqlite3_value_text16(cell)),
                          sqlite3_value_bytes16(cell) / int(sizeof(QChar)));
}

NativeRead ReadSqlite(sqlite3 *db, const QDateTime &after, const QDateTime &before,
                      const TicketSink &sink, QString &error)
{
    const QByteArray sql = TicketsSql(SqlDialect::Sqlite, false, false).toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(raw);
        return NativeRead::Failed;
    }
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(raw);
    // A time is bound as QSQLITE binds it: its ISO text with milliseconds.
    const QByteArray bounds[] = {after.toString(Qt::ISODateWithMs).toUtf8(),
                                 before.toString(Qt::ISODateWithMs).toUtf8()};
    for (int i = 0; i < 2; ++i) {
        if (sqlite3_bind_text(raw, i + 1, bounds[i].constData(), int(bounds[i].size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return NativeRead::Failed;
        }
    }
    std::array<TicketValue, kTicketColumns> row;
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            return NativeRead::Done;
        if (step != SQLITE_ROW) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return NativeRead::Failed;
        }
        for (int c = 0; c < kTicketColumns; ++c)
            SqliteValue(raw, c, row[std::size_t(c)]);
        if (!sink(row.data()))
            return NativeRead::Stopped;
    }
}

// --- PostgreSQL ---

// Type OIDs of PostgreSQL's catalogue (pg_type.dat), fixed across versions.
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr int kBinary = 1;

// 2000-01-01, where PostgreSQL counts times from, in days after 1970-01-01.
constexpr qint64 kPgEpochDays = 10957;
constexpr qint64 kMicrosPerDay = 86'400'000'000;

// A binary timestamp as PackTime fields, when its ISO text would be one PackTimestampText
// reads: a year of four digits and at most milliseconds (else the text has a longer year,
// "BC", "infinity" or six fraction digits).
bool PackPgTimestamp(qint64 micros, qint64 &packed)
{
    if (micros % 1000 != 0)
        return false;
    qint64 days = micros / kMicrosPerDay;
    qint64 rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    // The civil date of a day count (proleptic Gregorian, eras of 400 years).
    qint64 z = days + kPgEpochDays + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return false;
    const qint64 ms = rest / 1000;
    packed = PackTime(int(year), int(month), int(day), int(ms / 3'600'000), int(ms / 60'000 % 60),
                      int(ms / 1000 % 60), int(ms % 1000));
    return true;
}

qint64 BigEndian(const char *bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    // Sign-extend from `size` bytes.
    const int shift = 64 - 8 * size;
    return qint64(value << shift) >> shift;
}

// True when every column has a type this reader maps as QPSQL does.
bool KnownPgTypes(const PGresult *result)
{
    if (PQnfields(result) != kTicketColumns)
        return false;
    for (int c = 0; c < kTicketColumns; ++c) {
        const Oid type = PQftype(result, c);
        if (PQfformat(result, c) != kBinary)
            return false;
        if (IsTimeColumn(c) ? type != kTimestampOid
                            : type != kInt2Oid && type != kInt4Oid && type != kInt8Oid)
            return false;
    }
    return true;
}

void PgValue(const PGresult *result, int column, TicketValue &value)
{
    const Oid type = PQftype(result, column);
    if (PQgetisnull(result, 0, column)) {
        value.kind = TicketValue::Kind::Null;
        value.number = IsTimeColumn(column) ? QMetaType::QDateTime
                       : type == kInt8Oid   ? QMetaType::LongLong
                                            : QMetaType::Int;
        return;
    }
    const char *bytes = PQgetvalue(result, 0, column);
    const int size = PQgetlength(result, 0, column);
    if (IsTimeColumn(column)) {
        if (size == 8 && PackPgTimestamp(BigEndian(bytes, 8), value.number)) {
            value.kind = TicketValue::Kind::Time;
        } else {
            // Not orderable here: the reader stops and the plain form is read.
            value.kind = TicketValue::Kind::Other;
            value.other = QVariant();
        }
        return;
    }
    value.kind = type == kInt8Oid ? TicketValue::Kind::LongLong : TicketValue::Kind::Int;
    value.number = BigEndian(bytes, size);
}

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

NativeRead ReadPostgresql(PGconn *pg, const QDateTime &after, const QDateTime &before,
                          const TicketSink &sink, QString &error)
{
    if (PQstatus(pg) != CONNECTION_OK || PQisBusy(pg) ||
        qstrcmp(PQparameterStatus(pg, "integer_datetimes"), "on") != 0)
        return NativeRead::Unavailable;
    const QByteArray sql = TicketsSql(SqlDialect::Postgresql, false, true).toUtf8();
    // A QDateTime is bound as QPSQL binds it: a time with time zone, as its UTC text.
    const auto utc = [](const QDateTime &time) {
        return QLocale::c().toString(time.toUTC(), u"yyyy-MM-ddThh:mm:ss.zzz").toLatin1() + 'Z';
    };
    const QByteArray bounds[] = {utc(after), utc(before)};
    const char *values[] = {bounds[0].constData(), bounds[1].constData()};
    const Oid types[] = {kTimestampTzOid, kTimestampTzOid};
    if (!PQsendQueryParams(pg, sql.constData(), 2, types, values, nullptr, nullptr, kBinary)) {
        error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        return NativeRead::Failed;
    }
    PQsetSingleRowMode(pg);
    // Every result is taken, to the last, whatever happens on the way: the connection
    // accepts no other statement until then.
    NativeRead outcome = NativeRead::Done;
    bool checked = false;
    std::array<TicketValue, kTicketColumns> row;
    while (const Result result{PQgetResult(pg)}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            if (outcome != NativeRead::Failed)
                error = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
            outcome = NativeRead::Failed;
            continue;
        }
        if (status != PGRES_SINGLE_TUPLE || outcome != NativeRead::Done)
            continue;
        if (!checked) {
            checked = true;
            if (!KnownPgTypes(result.get())) {
                outcome = NativeRead::Unavailable;
                continue;
            }
        }
        for (int c = 0; c < kTicketColumns; ++c)
            PgValue(result.get(), c, row[std::size_t(c)]);
        if (!sink(row.data()))
            outcome = NativeRead::Stopped;
    }
    if (outcome == NativeRead::Failed && error.isEmpty())
        error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return outcome;
}

} // namespace

QString TicketsSql(SqlDialect dialect, bool timesAsText, bool numbered)
{
    const auto time = [&](const char *column) {
        return timesAsText && dialect == SqlDialect::Postgresql
                   ? QStringLiteral(R"(CAST("%1" AS TEXT) AS "%1")").arg(QLatin1String(column))
                   : QStringLiteral(R"("%1")").arg(QLatin1String(column));
    };
    return QStringLiteral(R"(SELECT "ServiceId", "DisplayId", %1, %2, %3, "TicketNo", "vote",
                                    "Action", "Flags", "ID" FROM "alldata"
                             WHERE "DateTimeFinish" IS NOT NULL AND "DateTime" > %4
                               AND "DateTime" < %5)")
        .arg(time("DateTime"), time("DateTimeServ"), time("DateTimeFinish"),
             numbered ? QStringLiteral("$1") : QStringLiteral("?"),
             numbered ? QStringLiteral("$2") : QStringLiteral("?"));
}

NativeRead ReadTicketsNative(const QSqlDatabase &conn, SqlDialect dialect, const QDateTime &after,
                             const QDateTime &before, const TicketSink &sink, QString &error)
{
    if (!after.isValid() || !before.isValid())
        return NativeRead::Unavailable;
    QByteArray problem;
    if (!CheckSqlNames(TicketsSql(dialect, false, false), problem)) {
        error = QString::fromUtf8(problem);
        return NativeRead::Failed;
    }
    if (dialect == SqlDialect::Sqlite) {
        sqlite3 *db = HandleOf<sqlite3>(conn, "sqlite3*", nullptr);
        return db ? ReadSqlite(db, after, before, sink, error) : NativeRead::Unavailable;
    }
    // Qt 6 names the handle after libpq's struct tag; older releases after its typedef.
    PGconn *pg = HandleOf<PGconn>(conn, "pg_conn*", "PGconn*");
    return pg ? ReadPostgresql(pg, after, before, sink, error) : NativeRead::Unavailable;
}

namespace {

// Virtual machine steps between two looks at the cancel flag: a few microseconds.
constexpr int kCancelCheckSteps = 1000;

int OnSqliteProgress(void *cancelled)
{
    return static_cast<const std::atomic<bool> *>(cancelled)->load() ? 1 : 0;
}

} // namespace

ReportCancel::~ReportCancel()
{
    Detach();
}

void ReportCancel::Cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled.exchange(true))
        return;
    if (const std::function<void()> stop = std::exchange(m_stopOpen, {}))
        stop();
    if (m_sqlite != nullptr)
        sqlite3_interrupt(m_sqlite);
    if (m_pg) {
        // The request holds its own copy of the cancel key, valid after the worker's
        // connection has closed. Detached: a host that takes the request's connection and
        // never answers holds that thread alone, never an end that waits for threads
        // (Qt's pool is waited for as the application object goes). With no thread to be
        // had the request is dropped: the owner reads nothing of the worker anyway.
        try {
            std::thread([request = m_pg] {
                char reason[256];
                PQcancel(request.get(), reason, int(sizeof(reason)));
            }).detach();
        } catch (const std::system_error &) {
        }
    }
}

bool ReportCancel::WhileOpening(std::function<void()> stop)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled.load())
        return false;
    m_stopOpen = std::move(stop);
    return true;
}

bool ReportCancel::Attach(const QSqlDatabase &conn, SqlDialect dialect)
{
    std::lock_guard lock(m_mutex);
    m_stopOpen = {};
    if (m_cancelled.load())
        return false;
    if (dialect == SqlDialect::Sqlite) {
        m_sqlite = HandleOf<sqlite3>(conn, "sqlite3*", nullptr);
        if (m_sqlite != nullptr)
            sqlite3_progress_handler(m_sqlite, kCancelCheckSteps, OnSqliteProgress, &m_cancelled);
    } else if (PGconn *pg = HandleOf<PGconn>(conn, "pg_conn*", "PGconn*")) {
        if (PGcancel *request = PQgetCancel(pg))
            m_pg.reset(request, PQfreeCancel);
    }
    return true;
}

void ReportCancel::Detach()
{
    std::lock_guard lock(m_mutex);
    if (m_sqlite != nullptr)
        sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
    m_sqlite = nullptr;
    m_pg.reset();
}

} // namespace hall
