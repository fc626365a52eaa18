// The main-display direction matrix of the queue configuration window, without a window:
// built from the device list and the running engine's directions, saved to Info-Direction
// with the engine's copy reloaded, and the reload behind the tab's refresh.
#pragma once

#include "engine/db/setupedits.h"
#include "setup/gridproxy.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>

#include <cstdint>
#include <vector>

namespace hall {

struct HallTables;
struct QueueEngine;

namespace directiontext {
inline const QString kDirectionLabel = QStringLiteral("Main Display Direction");
inline const QString kNameColumn = QStringLiteral("Display \\ Counter");
inline const QString kUpdateDone = QStringLiteral("Update Done.");
// Failures the tab reports (the routine's log line holds the driver's text).
inline const QString kSaveFailed = QStringLiteral(
    "The main display directions could not be saved. The directions stay as they were.");
inline const QString kEngineNotReloaded =
    QStringLiteral("The directions were saved, but the running queue could not read them "
                   "again. See the log.");
inline const QString kRefreshFailed =
    QStringLiteral("The running queue could not read the configuration again. See the log.");
} // namespace directiontext

// The closing row's display id and name: the row can be edited, but is never saved.
inline constexpr int32_t kClosingRowId = -1;
inline const QByteArray kClosingRowName = QByteArrayLiteral("--------");

// The five direction codes with the names the grid shows: 0 "None" ... 4 "Down".
ValueList DirectionNames();

// The matrix a grid shows: one column per counter, one row per main display and the
// closing row last; cells[row][column] holds a direction code.
struct DirectionMatrix
{
    std::vector<int32_t> counterIds; // d_Id per counter column
    std::vector<QByteArray> counterNames;
    std::vector<int32_t> displayIds; // d_Id per row; the last is kClosingRowId
    std::vector<QByteArray> rowNames;
    std::vector<std::vector<int16_t>> cells;
};

// LoadDirectionGrid's build from `devices` (rows with d_Id, d_name, d_Type, in the order
// given; switched-off ones take part): the counters (d_Type 0 and 6) become columns, the
// main displays (d_Type 2 and 4) rows, then the closing row; each cell is the running
// engine's FindInfoDirection. With `busOnly` only the units on the bus: counters of d_Type
// 0, displays of d_Type 2. False with `matrix` untouched when there is no device at all.
bool BuildDirectionMatrix(const std::vector<QSqlRecord> &devices, const HallTables &tables,
                          DirectionMatrix &matrix, bool busOnly = false);

// What a save writes: every row but the closing one, every counter column left to right.
std::vector<InfoDirectionEntry> DirectionEntries(const DirectionMatrix &matrix);

enum class DirectionSaveResult { Done, SaveFailed, EngineNotReloaded };

// UpdateDataDir: rewrites Info-Direction from the matrix in one transaction, then reloads
// the engine's copy (LoadInfoDirection, its count stored). A failed rewrite changes neither
// the table nor the engine's copy.
DirectionSaveResult UpdateDataDir(QueueEngine &e, const DirectionMatrix &matrix);
// The message of a result: "Update Done." or the failure's text.
QString DirectionSaveText(DirectionSaveResult result);

// The tab's Refresh: the engine's directions (LoadInfoDirection) and its queue objects
// (ReloadQObjects, which keeps their tickets and fires the "tables rebuilt" hook). False
// when either could not be read (logged); what could be read is in.
bool ReloadDirectionsAndObjects(QueueEngine &e);

} // namespace hall
