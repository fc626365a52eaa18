// The main-display direction matrix.
#include "setup/directionmatrix.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/loaders.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectreload.h"
#include "engine/queue/halltables.h"
#include "engine/queue/queueobject.h"
#include "engine/queue/tablelookups.h"

namespace hall {

namespace {

QVariant Value(const QSqlRecord &row, const char *name)
{
    return row.value(QString::fromLatin1(name));
}

// Whether the row's d_Type is one of `kind` (a null or unknown type is none).
bool IsOfKind(const QSqlRecord &row, bool (*kind)(DeviceType))
{
    // A null or unreadable d_Type gives the fallback -1, which fails the range test and so matches
    // no kind. Values above 0xFF are refused before the cast.
    const int32_t type = ValueInt(Value(row, col::d_Type), -1);
    return type >= 0 && type <= 0xFF && kind(static_cast<DeviceType>(type));
}

bool IsBusCounter(DeviceType type)
{
    return type == DeviceType::BusCounter;
}

bool IsBusMainDisplay(DeviceType type)
{
    return type == DeviceType::BusMainDisplay;
}

} // namespace

ValueList DirectionNames()
{
    return {{0, QStringLiteral("None")},
            {1, QStringLiteral("Left")},
            {2, QStringLiteral("Right")},
            {3, QStringLiteral("Up")},
            {4, QStringLiteral("Down")}};
}

bool BuildDirectionMatrix(const std::vector<QSqlRecord> &devices, const HallTables &tables,
                          DirectionMatrix &matrix, bool busOnly)
{
    // With no devices, `matrix` is left untouched and the result is false.
    if (devices.empty())
        return false;
    // With `busOnly`, only the bus counter and bus main display types count; otherwise the wider
    // type tests are used.
    bool (*const isCounter)(DeviceType) = busOnly ? IsBusCounter : IsCounterType;
    bool (*const isDisplay)(DeviceType) = busOnly ? IsBusMainDisplay : IsMainDisplayType;
    // The matrix is built in a local and moved into `matrix` only once it is complete.
    DirectionMatrix built;
    // Counters first, then displays, each pass in the order of the list.
    for (const QSqlRecord &row : devices) {
        if (IsOfKind(row, isCounter)) {
            built.counterIds.push_back(ValueInt(Value(row, col::d_Id), 0));
            built.counterNames.push_back(ValueBytes(Value(row, col::d_name)));
        }
    }
    for (const QSqlRecord &row : devices) {
        if (IsOfKind(row, isDisplay)) {
            built.displayIds.push_back(ValueInt(Value(row, col::d_Id), 0));
            built.rowNames.push_back(ValueBytes(Value(row, col::d_name)));
        }
    }
    // The closing row comes after every display and gets its cells like any display row.
    built.displayIds.push_back(kClosingRowId);
    built.rowNames.push_back(kClosingRowName);
    // cells[r][c] pairs displayIds[r] with counterIds[c]. For example, 2 counters and 3 displays
    // give 4 rows of 2 cells each.
    for (const int32_t displayId : built.displayIds) {
        std::vector<int16_t> cells;
        cells.reserve(built.counterIds.size());
        for (const int32_t counterId : built.counterIds)
            cells.push_back(FindInfoDirection(tables, displayId, counterId));
        built.cells.push_back(std::move(cells));
    }
    matrix = std::move(built);
    return true;
}

std::vector<InfoDirectionEntry> DirectionEntries(const DirectionMatrix &matrix)
{
    std::vector<InfoDirectionEntry> entries;
    // Both sizes are checked, so vectors of unequal length yield only cells that exist. The
    // closing row is never saved.
    for (size_t r = 0; r < matrix.displayIds.size() && r < matrix.cells.size(); ++r) {
        if (matrix.displayIds[r] == kClosingRowId)
            continue;
        for (size_t c = 0; c < matrix.counterIds.size() && c < matrix.cells[r].size(); ++c)
            entries.push_back({matrix.displayIds[r], matrix.counterIds[c], matrix.cells[r][c]});
    }
    return entries;
}

DirectionSaveResult UpdateDataDir(QueueEngine &e, const DirectionMatrix &matrix)
{
    // When the save fails, nothing is reloaded. The count is stored only after a successful load.
    if (!ReplaceInfoDirection(e.db, DirectionEntries(matrix)))
        return DirectionSaveResult::SaveFailed;
    int16_t count = 0;
    if (!LoadInfoDirection(e.db, e.tables, count))
        return DirectionSaveResult::EngineNotReloaded;
    e.tables.InfoDirectionCount = count;
    return DirectionSaveResult::Done;
}

QString DirectionSaveText(DirectionSaveResult result)
{
    // EngineNotReloaded, and any value not listed, gives the engine-not-reloaded text.
    switch (result) {
    case DirectionSaveResult::Done:
        return directiontext::kUpdateDone;
    case DirectionSaveResult::SaveFailed:
        return directiontext::kSaveFailed;
    case DirectionSaveResult::EngineNotReloaded:
        break;
    }
    return directiontext::kEngineNotReloaded;
}

bool ReloadDirectionsAndObjects(QueueEngine &e)
{
    // The directions first: the hook the object reload fires ends the refresh.
    int16_t count = 0;
    const bool directions = LoadInfoDirection(e.db, e.tables, count);
    if (directions)
        e.tables.InfoDirectionCount = count;
    // Objects are reloaded even when the directions failed; the result is true only when both
    // loads succeed.
    const bool objects = ReloadQObjects(e);
    return directions && objects;
}

} // namespace hall
