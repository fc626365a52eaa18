// The small tables the running hall answers from memory: the counters' message texts, the
// operators' row IDs, the counters linked to each service and the kiosks' screen layouts.
// Loaded whole with the start's tables (InitQman) and by the reload, and, after the main
// program's own edits of them, on a worker (LookupsReader), so no key, unit reply, client
// request, view or window's close reads the database on the hall's thread.
#pragma once

#include "engine/db/printeritems.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QThread;

namespace hall {

class Database;
class StatementCancel;

struct HallLookups
{
    // Message: MsgText by ID, as stored (VNI).
    std::map<int16_t, QByteArray> messages;
    // Users: the lowest DbId of each UserId.
    std::map<int16_t, int32_t> userDbIds;
    // Queue-Display joined with Display, in the links' own order (their ID); links to an
    // object without a number are left out.
    struct DisplayLink
    {
        int32_t qId = 0;
        int32_t number = 0; // d_Number
        int32_t type = -1;  // d_Type; -1 when null
    };
    std::vector<DisplayLink> displayLinks;
    // Printer: the layout rows of each PrinterID, in the order of their ID.
    std::map<int32_t, std::vector<PrinterItemRow>> printerItems;
};

// Reads the four tables in one transaction. False (logged) when any read fails; `lookups`
// is then left as it was.
bool LoadHallLookups(Database &db, HallLookups &lookups);

// The message text of `id`; empty when there is none.
QByteArray MessageTextOf(const HallLookups &lookups, int16_t id);
// The DbId of the operator whose UserId is `userId`; 0 when there is none.
int32_t UserDbIdOf(const HallLookups &lookups, int16_t userId);
// As GetServiceDisplays (lookups.h) gives them from the database: the numbers of the
// counter units and software counters (d_Type 0 or 6; with `allTypes` every object) linked
// to service `qId`, in link order, as "3, 12"; empty when none.
QByteArray ServiceDisplaysOf(const HallLookups &lookups, int32_t qId, bool allTypes = false);
// The layout rows of kiosk `printerId`; empty when it has none.
const std::vector<PrinterItemRow> &PrinterItemsOf(const HallLookups &lookups, int32_t printerId);

// Reads the lookups again on a worker thread with a connection of its own to the hall's
// database (made from the hall's connection's settings, Database::OpenForWorker, used and
// closed on that thread), so the hall goes on serving its bus and peers while the read
// waits on the database, however long its bounds let it. Each read's lookups are handed to
// `apply` on the owner's thread when they arrive; a read that fails is logged and changes
// nothing. A read asked while one runs follows it (one for any number of asks), so the
// last lookups applied were read after the last ask: an edit's own ask comes after its
// commit. The owner's end (Stop) cancels a read under way (statementcancel.h) and waits for
// it until the end's deadline, its result unread; one still in a call no cancel ends (a
// connect) is logged and joined as the application object goes.
class LookupsReader
{
public:
    // `db` (the hall's database) must outlive this.
    LookupsReader(Database &db, std::function<void(HallLookups)> apply);
    ~LookupsReader();
    LookupsReader(const LookupsReader &) = delete;
    LookupsReader &operator=(const LookupsReader &) = delete;

    // Starts a read, or one after the read under way. False, logged, when the hall's
    // connection is closed (no settings to copy): the lookups stay as they are.
    bool Start();
    // A read runs or waits to run.
    bool Busy() const { return m_thread != nullptr; }
    // The end: no read follows; the one under way is cancelled and waited for until `end`.
    // The destructor does it with kWorkerStopWait when not done.
    void Stop(QDeadlineTimer end);

private:
    struct Result;
    bool Launch();
    void Ended();

    Database &m_db;
    std::function<void(HallLookups)> m_apply;
    std::unique_ptr<::QObject> m_context; // on the owner's thread: the worker's end lands here
    QThread *m_thread = nullptr;
    std::shared_ptr<Result> m_result;
    std::shared_ptr<StatementCancel> m_cancel; // the read under way's
    bool m_again = false;
    // Counts the reads launched: a read's end that comes after a stop (already queued when
    // the stop let go of its thread) is of no read under way and is dropped.
    quint64 m_launches = 0;
};

} // namespace hall
