// Reading the configuration tables into the hall's tables.
#include "engine/db/loaders.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/resultrow.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"

#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace hall {

namespace {

constexpr int32_t kNoLimit = 9999;

static_assert(
    ProgramProfile{}.ServiceSlots() == kUnknownServiceIdx &&
        ProgramProfile{}.NoServiceSlot() == kUnknownServiceIdx &&
        [] {
            ProgramProfile profile;
            profile.unknownService = false;
            return profile.ServiceSlots();
        }() == kServiceSlots,
    "the profile's service slots are those of the service table");
constexpr int kMaxPriority = 63;

using Row = QSqlRecord;

// Every row of a query, read before the loader works on them, inside the loader's one
// transaction (so every read of a load sees the same moment).
bool ReadRows(DbWork &work, const QString &sql, std::vector<Row> &rows)
{
    rows.clear();
    if (!work.Exec(sql))
        return false;
    while (work.Query().next())
        rows.push_back(ResultRow(work.Query()));
    return true;
}

QVariant Col(const Row &row, const char *name)
{
    return row.value(QString::fromLatin1(name));
}

bool IsOn(const Row &row, const char *name)
{
    return ValueInt(Col(row, name), 0) != 0;
}

// A whole-number column within [lo, hi]; nothing when null or outside.
std::optional<int32_t> Ranged(const Row &row, const char *name, int32_t lo, int32_t hi)
{
    const QVariant value = Col(row, name);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

int16_t Int16Or(const Row &row, const char *name, int16_t ifNull)
{
    return static_cast<int16_t>(
        Ranged(row, name, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max())
            .value_or(ifNull));
}

int32_t Int32Or(const Row &row, const char *name, int32_t ifNull)
{
    return ValueInt(Col(row, name), ifNull);
}

std::optional<int32_t> Key16(const Row &row, const char *name)
{
    return Ranged(row, name, std::numeric_limits<int16_t>::min(),
                  std::numeric_limits<int16_t>::max());
}

// Every service-counter link, each object's by q_priority, or in stored order for the
// configuration program.
QString LinksQuery(const ProgramProfile &profile)
{
    return QStringLiteral(R"(SELECT "d_Id", "q_Id", "q_priority" FROM "Queue-Display"
                             ORDER BY "d_Id", )") +
           (profile.storedOrder ? QStringLiteral(R"("ID")")
                                : QStringLiteral(R"("q_priority" NULLS FIRST, "ID")"));
}

// The services `object` serves, from the rows of LinksQuery naming its d_Id, in the
// query's order: links to services not loaded are left out, but the first link still
// names the object's own service (ServiceId; -1 without links); a 65th link is dropped and
// logged.
void FillServiceLinks(const HallTables &tables, const ProgramProfile &profile,
                      hall::QObject &object, const std::vector<Row> &links)
{
    object.ServiceId = -1;
    int16_t k = 0;
    bool first = true;
    for (const Row &link : links) {
        if (ValueInt(Col(link, "d_Id"), 0) != object.d_id)
            continue;
        const QVariant qId = Col(link, "q_Id");
        if (first)
            object.ServiceId = ValueInt(qId, -1);
        first = false;
        if (qId.isNull())
            continue;
        if (k == kMaxServiceLinks) {
            AddLog("Load database: display counter '" + object.d_name + "' has more than " +
                       QByteArray::number(kMaxServiceLinks) + " service links; service " +
                       QByteArray::number(ValueInt(qId, 0)) + " is left out.",
                   LogStyle::Warning);
            continue;
        }
        const int priority = std::clamp(ValueInt(Col(link, "q_priority"), 1), 0, kMaxPriority);
        for (int16_t s = 0; s < tables.ServiceCount && s < profile.ServiceSlots(); ++s) {
            if (tables.QServices[s].q_Id == ValueInt(qId, 0)) {
                object.SvcList[k] = static_cast<uint8_t>(s);
                object.SvcPriority[k] = static_cast<uint8_t>(priority);
                ++k;
                break;
            }
        }
    }
    object.SvcCount = k;
}

// The settings of a Queue row that LoadServices and ReloadServices share.
void FillServiceSettings(QService &service, const Row &row)
{
    service.q_Name = ValueBytes(Col(row, "q_Name"));
    service.q_Description = ValueBytes(Col(row, "q_Description"));
    service.q_Notes = ValueBytes(Col(row, "q_Notes"));
    service.q_Button = static_cast<uint8_t>(Ranged(row, "q_Button", 0, 255).value_or(0));
    service.q_Number = Int16Or(row, "q_Number", 0);
    service.q_route = Int16Or(row, "q_route", 0);
    service.q_Series = Int32Or(row, "q_Series", 1);
    service.q_Limit = Int32Or(row, "q_Limit", kNoLimit);
    if (service.q_Limit == 0)
        service.q_Limit = kNoLimit;
    service.q_Next = FormatServiceList(ValueBytes(Col(row, "q_Next")));
}

// Every ORDER BY here names where nulls go (first, as SQLite puts them; PostgreSQL alone
// would put them last) and ends on the row's ID, so both engines fill the same slots. The
// stored order is the order of the IDs: on SQLite they are the row ids, on PostgreSQL the
// identity gives them in the order the rows were added.
QString ServicesSql(const ProgramProfile &profile)
{
    return QStringLiteral(
               R"(SELECT "q_Id", "q_Number", "q_Series", "q_Limit", "q_Next", "q_route", "q_On",
                         "q_Name", "q_Description", "q_Notes", "q_Button", "q_disablenewticket",
                         "q_Delay", "q_Weight" FROM "Queue" ORDER BY )") +
           (profile.storedOrder ? QStringLiteral(R"("q_Id")")
                                : QStringLiteral(R"("q_Number" NULLS FIRST, "q_Id")"));
}

// Today's figures of every service in one grouped read, per service and kind of row
// (Flags): the tickets and how many of them were called, counted where CountingService
// says; the issued ones (Flags 0, as GetTicketCount counts them) and their highest number
// (as GetMaxTicket).
const QString kServiceDaySql = QStringLiteral(
    R"(SELECT "ServiceId", "Flags", COUNT("TicketNo"),
              SUM(CASE WHEN "DateTimeServ" IS NOT NULL THEN 1 ELSE 0 END), MAX("TicketNo")
       FROM "rData" GROUP BY "ServiceId", "Flags")");

struct ServiceDay
{
    int32_t issued = 0;  // IssuedCount
    int32_t highest = 0; // 0 when none was issued
};

} // namespace

int32_t FirstTicketNo(const QService &service, const SystemOptions &options,
                      const ProgramProfile &profile)
{
    if (profile.routedSeriesFromOne && options.RoutedSeries && service.q_route > 0)
        return 1;
    return service.q_Series + 1;
}

bool LoadServices(Database &db, HallTables &tables, const SystemOptions &options,
                  const ProgramProfile &profile, int16_t &count)
{
    std::vector<Row> services;
    std::vector<Row> days;
    {
        DbWork work(db, "LoadServices");
        ReadRows(work, ServicesSql(profile), services);
        ReadRows(work, kServiceDaySql, days);
        if (!work.Commit())
            return false;
    }
    constexpr int16_t kFlagsIssued = 0;
    std::map<int32_t, ServiceDay> today; // by ServiceId
    for (const Row &row : days)
        if (!row.value(1).isNull() && ValueInt(row.value(1), -1) == kFlagsIssued)
            today[ValueInt(row.value(0), 0)] = {ValueInt(row.value(2), 0),
                                                ValueInt(row.value(4), 0)};

    const int16_t slotCount = profile.ServiceSlots();
    int16_t n = 0;
    for (const Row &row : services) {
        if (!IsOn(row, "q_On"))
            continue;
        const std::optional<int32_t> qId = Key16(row, "q_Id");
        if (!qId) {
            AddLog("Load database: a Queue row without a usable q_Id is skipped.",
                   LogStyle::Warning);
            continue;
        }
        if (n == slotCount) {
            AddLog("Load database:Invalid Service Count.", LogStyle::Error);
            break;
        }
        const auto it = today.find(*qId);
        const ServiceDay day = it == today.end() ? ServiceDay{} : it->second;
        QService &service = tables.QServices[n];
        service.q_Id = *qId;
        FillServiceSettings(service, row);
        service.IssuedCount = day.issued;
        service.CountTicket = 0;
        service.CountTicketServ = 0;
        service.IssueEnabled = !Col(row, "q_disablenewticket").isNull() &&
                               ValueInt(Col(row, "q_disablenewticket"), 1) == 0;
        service.SeriesIdx = 0;
        service.NextTicketNo =
            day.highest != 0 ? day.highest + 1 : FirstTicketNo(service, options, profile);
        RingInit(service.NormalQ);
        RingInit(service.EmergencyQ);
        // Without a pseudo-service the table's being full is itself the line's reason.
        if (++n == slotCount && !profile.unknownService) {
            AddLog("Load database:Invalid Service Count.", LogStyle::Error);
            break;
        }
    }
    count = n;
    // The rows count in the services whose queues they joined, which the routes of every
    // loaded service tell.
    tables.ServiceCount = n;
    for (const Row &row : days) {
        const int16_t s =
            CountingService(tables, FindServiceById(tables, ValueInt(row.value(0), 0)),
                            static_cast<int16_t>(ValueInt(row.value(1), -1)));
        if (s < 0)
            continue;
        QService &service = tables.QServices[s];
        service.CountTicket = static_cast<int16_t>(service.CountTicket + ValueInt(row.value(2), 0));
        service.CountTicketServ =
            static_cast<int16_t>(service.CountTicketServ + ValueInt(row.value(3), 0));
    }
    return true;
}

bool ReloadServices(Database &db, HallTables &tables, const SystemOptions &options,
                    const ProgramProfile &profile, int16_t *unknownRows)
{
    std::vector<Row> services;
    {
        DbWork work(db, "ReloadServices");
        ReadRows(work, ServicesSql(profile), services);
        if (!work.Commit())
            return false;
    }
    int16_t unknown = 0;
    for (const Row &row : services) {
        const std::optional<int32_t> qId = Key16(row, "q_Id");
        if (!IsOn(row, "q_On") || !qId)
            continue;
        bool found = false;
        for (int16_t i = 0; i < tables.ServiceCount && i < profile.ServiceSlots(); ++i) {
            if (tables.QServices[i].q_Id == *qId) {
                FillServiceSettings(tables.QServices[i], row);
                found = true;
                break;
            }
        }
        if (!found)
            ++unknown;
    }
    if (unknownRows != nullptr)
        *unknownRows = unknown;
    AssignTicketSeries(tables, tables.ServiceCount, options.RoutedSeries);
    return true;
}

namespace {

// One "Display" row as a fresh object in `object`, or false (with its log line) when the
// row is skipped: no usable key, a d_Number past a byte where numbers are bytes, or an
// address one of the `loaded` objects before it holds. Service links and counts come later.
bool CounterFromRow(const Row &row, const HallTables &tables, int16_t loaded,
                    const SystemOptions &options, const ProgramProfile &profile,
                    hall::QObject &object)
{
    const QByteArray name = ValueBytes(Col(row, "d_name"));
    // The ticket routines take a counter's d_Id as a 16-bit value: a larger one is not
    // usable, as a q_Id above 32767 is not. The configuration program calls no ticket
    // routine.
    const std::optional<int32_t> dId =
        Ranged(row, "d_Id", 1,
               profile.unknownService ? std::numeric_limits<int16_t>::max()
                                      : std::numeric_limits<int32_t>::max());
    const std::optional<int32_t> number = Key16(row, "d_Number");
    const std::optional<int32_t> address = Ranged(row, "d_Address", 0, 255);
    if (!dId || !number || !address) {
        AddLog("Load database: display counter '" + name +
                   "' without a usable d_Id, d_Number or d_Address is skipped.",
               LogStyle::Warning);
        return false;
    }
    if (profile.byteObjectNumbers && (*number < 0 || *number > 255)) {
        AddLog("Load database: display counter '" + name + "' has d_Number " +
                   QByteArray::number(*number) + ", outside 0..255, and is skipped.",
               LogStyle::Warning);
        return false;
    }
    if (!IsAddressFree(tables, static_cast<int16_t>(loaded - 1), static_cast<uint8_t>(*address))) {
        AddLog("Duplicate Address on display counter '" + name + "'", LogStyle::Warning);
        return false;
    }
    // A fresh record: its run-time fields (rings, hub, current ticket, status, client,
    // operator) start at their defaults, whatever object held the slot before.
    object = hall::QObject();
    object.d_id = *dId;
    object.d_Number = static_cast<int16_t>(*number);
    object.d_name = name;
    object.d_Address = static_cast<uint8_t>(*address);
    object.d_VoiceLocal = Col(row, "d_VoiceLocal").isNull() || IsOn(row, "d_VoiceLocal");
    object.d_VoicerId = ValueBytes(Col(row, "d_VoicerId")).trimmed().toLower();
    object.d_Type = static_cast<DeviceType>(Ranged(row, "d_Type", 0, 255).value_or(0));
    object.d_Hubid = Int32Or(row, "d_HubId", 0);
    if (object.d_Type == DeviceType::BusMainDisplay ||
        (profile.netDisplayTables && object.d_Type == DeviceType::NetMainDisplay)) {
        // The style is the later build's choice; the main program always has clsInfTbl.
        object.InfTbl = profile.makeInfoTable ? profile.makeInfoTable(options.MainStyle)
                                              : std::make_shared<clsInfTbl>();
        object.InfTbl->Init(options.InfoNumLine);
        object.InfTbl->SetName(name);
    }
    return true;
}

} // namespace

bool LoadCounters(Database &db, HallTables &tables, const SystemOptions &options,
                  const ProgramProfile &profile, int16_t &count,
                  std::map<int32_t, QByteArray> *lastInfos)
{
    std::vector<Row> displays;
    std::vector<Row> links;
    std::vector<Row> served;
    {
        DbWork work(db, "LoadCounters");
        ReadRows(work, QStringLiteral(R"(SELECT * FROM "Display" ORDER BY "d_Id")"), displays);
        ReadRows(work, LinksQuery(profile), links);
        // Called at the counter: marked called, or passed there and waiting again.
        ReadRows(work, QStringLiteral(R"(SELECT "DisplayId", COUNT("TicketNo") FROM "rData"
                                   WHERE "Announced" = 1 OR "Action" IN (2, 6)
                                   GROUP BY "DisplayId")"),
                 served);
        if (!work.Commit())
            return false;
    }
    std::map<int32_t, int32_t> servedToday;
    for (const Row &row : served)
        servedToday[ValueInt(row.value(0), 0)] = ValueInt(row.value(1), 0);
    if (lastInfos != nullptr) {
        lastInfos->clear();
        for (const Row &row : displays)
            (*lastInfos)[ValueInt(Col(row, "d_Id"), 0)] = ValueBytes(Col(row, "LastInfo"));
    }

    int16_t n = 0;
    tables.DispenserCount = 0;
    for (const Row &row : displays) {
        if (!IsOn(row, "d_On"))
            continue;
        hall::QObject &object = tables.QObjects[n];
        if (!CounterFromRow(row, tables, n, options, profile, object))
            continue;
        FillServiceLinks(tables, profile, object, links);
        const auto it = servedToday.find(object.d_id);
        object.CountServed = static_cast<int16_t>(it == servedToday.end() ? 0 : it->second);
        if (IsDispenserType(object.d_Type))
            ++tables.DispenserCount;
        // A full table stops the load, whether or not more rows follow.
        if (++n == kQObjectSlots) {
            AddLog("Load database: Number of counter exceed maximum value.", LogStyle::Error);
            break;
        }
    }
    count = n;
    return true;
}

bool LoadServiceCounterLinks(Database &db, HallTables &tables, const ProgramProfile &profile)
{
    std::vector<Row> links;
    {
        DbWork work(db, "LoadServiceCounterLinks");
        ReadRows(work, LinksQuery(profile), links);
        if (!work.Commit())
            return false;
    }
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i)
        FillServiceLinks(tables, profile, tables.QObjects[i], links);
    MapQObjectServices(tables);
    return true;
}

bool LoadScanPlan(Database &db, HallTables &tables, const ProgramProfile &profile, int16_t &count)
{
    std::vector<Row> rows;
    {
        DbWork work(db, "LoadScanPlan");
        ReadRows(
            work,
            QStringLiteral(R"(SELECT "d_Id" FROM "ScanPlan")") +
                (profile.planBehindHubs ? QString() : QStringLiteral(R"( WHERE "d_HubId" = 0)")) +
                QStringLiteral(R"( ORDER BY "Order" NULLS FIRST, "ID")"),
            rows);
        if (!work.Commit())
            return false;
    }
    if (rows.empty()) {
        AddLog("Scan Plan not built", LogStyle::Warning);
        count = 0;
        return true;
    }
    int16_t k = 0;
    for (const Row &row : rows) {
        const QVariant id = row.value(0);
        const int16_t i = id.isNull() ? int16_t{-1} : FindQObjectById(tables, ValueInt(id, 0));
        if (i == -1) {
            AddLog("Error in Scan Plan Table", LogStyle::Warning);
            continue;
        }
        if (static_cast<qsizetype>(tables.ScanPlan.size()) < k + 1)
            tables.ScanPlan.resize(k + 1);
        tables.ScanPlan[k++] = i;
    }
    count = k;
    return true;
}

bool LoadInfoDirection(Database &db, HallTables &tables, int16_t &count)
{
    std::vector<Row> rows;
    {
        DbWork work(db, "LoadInfoDirection");
        ReadRows(work, QStringLiteral(R"(SELECT "inf_Id", "d_Id", "Dir_Id" FROM "Info-Direction"
                                   ORDER BY "inf_Id", "d_Id", "Dir_Id" NULLS FIRST)"),
                 rows);
        if (!work.Commit())
            return false;
    }
    if (rows.empty()) {
        AddLog("Main Display direction not built.", LogStyle::Warning);
        count = 0;
        return true;
    }
    int16_t k = 0;
    for (const Row &row : rows) {
        const std::optional<int32_t> infId = Key16(row, "inf_Id");
        const std::optional<int32_t> dId = Key16(row, "d_Id");
        if (!infId || !dId) {
            AddLog("Load database: an Info-Direction row without inf_Id or d_Id is skipped.",
                   LogStyle::Warning);
            continue;
        }
        if (static_cast<qsizetype>(tables.InfoDirection.size()) < k + 1)
            tables.InfoDirection.resize(k + 1);
        tables.InfoDirection[k++] = InfoDirectionRow{
            static_cast<int16_t>(*infId), static_cast<int16_t>(*dId), Int16Or(row, "Dir_Id", 0)};
    }
    count = k;
    return true;
}

} // namespace hall
