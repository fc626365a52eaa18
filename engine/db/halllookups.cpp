// The lookup tables the running hall keeps in memory.
#include "engine/db/halllookups.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/droppedthreads.h"
#include "engine/db/statementcancel.h"
#include "engine/shared/logwriter.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSqlQuery>
#include <QThread>

#include <utility>

namespace hall {

namespace {

// The counter units and software counters: what a counter's "$1" and the queue view list.
bool IsCounterType(int32_t type)
{
    return type == 0 || type == 6;
}

} // namespace

bool LoadHallLookups(Database &db, HallLookups &lookups)
{
    // The reads go into a local copy, so `lookups` is replaced only after the commit succeeds.
    // After a failure it stays as it was.
    HallLookups read;
    DbWork work(db, "LoadHallLookups");
    // After a failed Exec the work is spoilt, so the later Execs return false and skip their
    // loops, and Commit returns false.
    if (work.Exec(QStringLiteral(R"(SELECT "ID", "MsgText" FROM "Message" ORDER BY "ID")"))) {
        while (work.Query().next()) {
            // A null ID reads as INT32_MIN. That value, like any ID outside int16 (for example
            // 40000), fails the range check and the row is skipped.
            const int32_t id = ValueInt(work.Query().value(0), INT32_MIN);
            if (id >= INT16_MIN && id <= INT16_MAX)
                read.messages[int16_t(id)] = ValueBytes(work.Query().value(1));
        }
    }
    // Rows come in DbId order, and emplace never overwrites. A UserId met twice keeps its first,
    // lowest DbId.
    if (work.Exec(QStringLiteral(R"(SELECT "UserId", "DbId" FROM "Users" ORDER BY "DbId")"))) {
        while (work.Query().next()) {
            const int32_t user = ValueInt(work.Query().value(0), INT32_MIN);
            if (user >= INT16_MIN && user <= INT16_MAX)
                read.userDbIds.emplace(int16_t(user), ValueInt(work.Query().value(1), 0));
        }
    }
    if (work.Exec(QStringLiteral(
            R"(SELECT "Queue-Display"."q_Id", "Display"."d_Number", "Display"."d_Type"
                 FROM "Queue-Display"
                 INNER JOIN "Display" ON "Queue-Display"."d_Id" = "Display"."d_Id"
                 WHERE "Display"."d_Number" IS NOT NULL ORDER BY "Queue-Display"."ID")"))) {
        // A null d_Type becomes -1, which IsCounterType rejects. Such a link is therefore listed
        // only when `allTypes` is asked.
        while (work.Query().next())
            read.displayLinks.push_back({ValueInt(work.Query().value(0), 0),
                                         ValueInt(work.Query().value(1), 0),
                                         ValueInt(work.Query().value(2), -1)});
    }
    // The printer layout rows are read on the same work, between the other reads and the commit.
    ReadAllPrinterItems(work, read.printerItems);
    if (!work.Commit())
        return false;
    lookups = std::move(read);
    return true;
}

QByteArray MessageTextOf(const HallLookups &lookups, int16_t id)
{
    const auto found = lookups.messages.find(id);
    return found == lookups.messages.end() ? QByteArray() : found->second;
}

int32_t UserDbIdOf(const HallLookups &lookups, int16_t userId)
{
    const auto found = lookups.userDbIds.find(userId);
    return found == lookups.userDbIds.end() ? 0 : found->second;
}

QByteArray ServiceDisplaysOf(const HallLookups &lookups, int32_t qId, bool allTypes)
{
    QByteArray result;
    // The links are scanned in order. For two matching links numbered 3 and 12, the result is "3,
    // 12".
    for (const HallLookups::DisplayLink &link : lookups.displayLinks) {
        if (link.qId != qId || (!allTypes && !IsCounterType(link.type)))
            continue;
        if (!result.isEmpty())
            result += ", ";
        result += QByteArray::number(link.number);
    }
    return result;
}

const std::vector<PrinterItemRow> &PrinterItemsOf(const HallLookups &lookups, int32_t printerId)
{
    // A static empty vector, so the returned reference stays valid when the printer has no rows.
    static const std::vector<PrinterItemRow> kNone;
    const auto found = lookups.printerItems.find(printerId);
    return found == lookups.printerItems.end() ? kNone : found->second;
}

// Written by the worker only, read on the owner's thread only after it ended.
struct LookupsReader::Result
{
    bool ok = false;
    HallLookups lookups;
};

LookupsReader::LookupsReader(Database &db, std::function<void(HallLookups)> apply)
    : m_db(db), m_apply(std::move(apply)), m_context(std::make_unique<::QObject>())
{
}

LookupsReader::~LookupsReader()
{
    Stop(QDeadlineTimer(kWorkerStopWait));
}

void LookupsReader::Stop(QDeadlineTimer end)
{
    // Clearing m_again means no read follows. The bump of m_launches makes a finished signal
    // already queued fail its launch check.
    m_again = false;
    ++m_launches; // a read's end already queued is of no read under way now
    if (m_thread == nullptr)
        return;
    // Nothing it read is applied any more.
    ::QObject::disconnect(m_thread, nullptr, m_context.get(), nullptr);
    // Cancelling ends a statement under way, so the wait below is usually short.
    m_cancel->Cancel();
    if (m_thread->wait(end)) {
        delete std::exchange(m_thread, nullptr);
        return;
    }
    AddLog("LoadHallLookups: a read of the lookups still waits on the database at the end; it "
           "is joined once its call ends",
           LogStyle::Warning);
    // The thread is left to droppedthreads. The worker holds its own copies of the result and the
    // cancel, so it never touches this object again.
    DropThread(std::exchange(m_thread, nullptr));
}

bool LookupsReader::Start()
{
    // A read is under way: one follow-up read is flagged, and any number of asks collapse into it.
    if (m_thread != nullptr) {
        m_again = true;
        return true;
    }
    return Launch();
}

bool LookupsReader::Launch()
{
    const ConnectionSettings settings = m_db.Settings();
    if (!settings.IsValid()) {
        AddLog("LoadHallLookups: the database is not open; the lookups stay as they are",
               LogStyle::Error);
        return false;
    }
    // Each launch gets a fresh Result and cancel. A worker from an earlier launch can only write
    // into its own.
    m_result = std::make_shared<Result>();
    m_cancel = std::make_shared<StatementCancel>();
    m_thread = QThread::create([settings, result = m_result, cancel = m_cancel,
                                &clock = m_db.clock()] {
        // The worker's database stamps nothing: the clock is never read here.
        Database db(QString(), clock);
        db.SetStatementCancel(cancel);
        // A cancel before the open ends the worker without connecting.
        if (cancel->Cancelled())
            return;
        if (db.OpenForWorker(settings))
            result->ok = LoadHallLookups(db, result->lookups);
        else
            AddLog(
                "LoadHallLookups: the database could not be opened; the lookups stay as they are",
                LogStyle::Error);
    });
    ::QObject::connect(m_thread, &QThread::finished, m_context.get(),
                       [this, launch = ++m_launches] {
                           // The captured launch number must still be current. An end from before
                           // a stop, or from a superseded launch, is dropped.
                           if (launch == m_launches && m_thread != nullptr)
                               Ended();
                       });
    m_thread->start();
    return true;
}

void LookupsReader::Ended()
{
    // finished is emitted just before the thread returns, so `wait()` makes sure it has fully
    // ended before the delete.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // m_result is moved out so a relaunch below can set a new one.
    const std::shared_ptr<Result> result = std::move(m_result);
    if (result->ok && m_apply)
        m_apply(std::move(result->lookups));
    // An ask made during the read starts one more read now. This way the last lookups applied were
    // read after the last ask.
    if (m_again) {
        m_again = false;
        Launch();
    }
}

} // namespace hall
