// The rules of the queue tiles window "Queue Managing": where the tiles of the loaded
// services lie (in twips, 15 to a pixel), what each one shows, whether a tile dropped on
// another moves the tickets, and the new-ticket switch of a double click. No window here.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

namespace hall {

class Database;
struct HallTables;
struct UniVniTable;

namespace tilestext {
inline const QString kCaption = QStringLiteral("Queue Managing");
inline const QString kTooSmall = QStringLiteral("Frame1.Width too small!");
inline const QString kDone = QStringLiteral("Done.");
inline const QString kToggleFailed =
    QStringLiteral("The service's ticket printing could not be saved. Nothing was changed.");
} // namespace tilestext

// "Are you sure you want to move all ticket from '<from>' to '<to>' ?"
QString MoveQuestion(const QString &from, const QString &to);
// The warning of a move whose merged queue would pass a ring's 512 tickets.
QString MoveTooManyText(const QString &from, const QString &to);

// The window's measures, in twips.
inline constexpr double kTwipsPerPixel = 15.0;
inline constexpr double kTileAreaWidth = 8310.0;
inline constexpr double kTileAreaHeight = 6750.0;
inline constexpr double kTemplateTileWidth = 915.0;

struct TileLayout
{
    int columns = 0; // 0: no column fits, and no tile is laid out
    int rows = 0;
    double size = 0;                // tiles are square
    double radius = 0;              // of the disc, centred at (radius, radius) in the tile
    double pitch = 0;               // from one tile to the next, both ways
    std::vector<QPointF> positions; // each tile's top-left corner in the tile area
};

// `count` square tiles `tileWidth` wide, row by row in an area `areaWidth` wide: the disc's
// radius is w / 2 - 30, the columns the whole part of the area's width over 1.5 w taken
// to the nearest whole twip (halves to even), tile i at column i mod columns and row
// i div columns, 1.5 w apart both ways from the area's top-left corner.
TileLayout LayoutTiles(int count, double tileWidth = kTemplateTileWidth,
                       double areaWidth = kTileAreaWidth);

// What tile `s` shows of its service.
struct TileLook
{
    QString number;        // q_Number in decimal
    QString name;          // q_Name as Unicode
    int waiting = 0;       // tickets in the normal and the emergency ring
    bool refusing = false; // the service takes no new tickets: the crossed-printer mark
    QColor fill;           // green while tickets wait, grey when none do
};
TileLook LookOfService(const HallTables &tables, const UniVniTable &uniVni, int16_t s);
QColor TileFill(int waiting);

enum class TileMove {
    Move,    // ask, then move
    Ignore,  // a tile on itself, or an index that names no loaded service: nothing happens
    TooMany, // a merged ring would pass 512 tickets: refused with a warning
};
// Whether dropping tile `s` on tile `d` moves the tickets. Checked again after the question,
// since the hall runs on while it is open.
TileMove CheckTileMove(const HallTables &tables, int s, int d);

// The double click on tile `s`: its service's new-ticket switch turned over in the running
// tables (the next dispenser poll follows it) and written to its Queue row. False when the
// row cannot be written: the switch is then put back.
bool ToggleNewTickets(HallTables &tables, Database &db, int16_t s);

} // namespace hall
