// The rules of the queue tiles window.
#include "setup/queuetiles.h"

#include "engine/db/serviceedits.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ticketring.h"
#include "engine/shared/convert.h"
#include "engine/vni/univni.h"

#include <algorithm>

namespace hall {

namespace {

// The disc stays 30 twips inside each edge, so a 915-twip tile gets a radius of 915 / 2 - 30 =
// 427.5.
constexpr double kDiscMargin = 30.0; // twips between the disc and the tile's edge
constexpr double kPitchFactor = 1.5;
const QColor kWaitingFill(0, 255, 0);
const QColor kEmptyFill(192, 192, 192);

// An index counts as loaded only when it is non-negative and below both the tables' service count
// and the fixed number of service slots.
bool IsLoadedService(const HallTables &tables, int s)
{
    return s >= 0 && s < tables.ServiceCount && s < kServiceSlots;
}

} // namespace

QString MoveQuestion(const QString &from, const QString &to)
{
    return QStringLiteral("Are you sure you want to move all ticket from '%1' to '%2' ?")
        .arg(from, to);
}

QString MoveTooManyText(const QString &from, const QString &to)
{
    return QStringLiteral("Can't move the tickets of '%1' to '%2': a queue holds at most %3 "
                          "tickets. Nothing was moved.")
        .arg(from, to)
        .arg(kRingCapacity);
}

TileLayout LayoutTiles(int count, double tileWidth, double areaWidth)
{
    TileLayout layout;
    layout.size = tileWidth;
    layout.radius = tileWidth / 2 - kDiscMargin;
    layout.pitch = tileWidth * kPitchFactor;
    int32_t step = 0;
    // The pitch is rounded to whole twips only to count columns. A pitch that cannot be rounded,
    // or rounds to zero or less, returns a layout with no columns and no positions.
    if (!RoundToInt32(layout.pitch, step) || step <= 0)
        return layout;
    // With the defaults, 915 * 1.5 = 1372.5 rounds to 1372, and 8310 / 1372 = 6.05 gives 6
    // columns.
    layout.columns = static_cast<int>(areaWidth / step);
    if (layout.columns < 1) {
        layout.columns = 0;
        return layout;
    }
    // A negative count lays out no tiles.
    count = std::max(count, 0);
    // This is a ceiling division: 13 tiles in 6 columns take 2 full rows plus 1, so 3 rows.
    layout.rows = count / layout.columns + (count % layout.columns != 0 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int column = i % layout.columns;
        const int row = i / layout.columns;
        // Positions use the unrounded pitch: tile 7 sits at column 1, row 1, so at (1372.5,
        // 1372.5).
        layout.positions.emplace_back(column * layout.pitch, row * layout.pitch);
    }
    return layout;
}

QColor TileFill(int waiting)
{
    return waiting > 0 ? kWaitingFill : kEmptyFill;
}

TileLook LookOfService(const HallTables &tables, const UniVniTable &uniVni, int16_t s)
{
    // The caller must pass an index that names a loaded service, because nothing is bounds-checked
    // here.
    const QService &service = tables.QServices[s];
    TileLook look;
    look.number = QString::number(service.q_Number);
    look.name = VniToUnicode(uniVni, service.q_Name);
    look.waiting = service.NormalQ.Count + service.EmergencyQ.Count;
    look.refusing = !service.IssueEnabled;
    look.fill = TileFill(look.waiting);
    return look;
}

TileMove CheckTileMove(const HallTables &tables, int s, int d)
{
    if (!IsLoadedService(tables, s) || !IsLoadedService(tables, d) || s == d)
        return TileMove::Ignore;
    const QService &from = tables.QServices[s];
    const QService &into = tables.QServices[d];
    // Each ring is checked on its own, because normal tickets merge into the normal ring and
    // emergency tickets into the emergency ring. For example, 300 normal tickets dropped onto 250
    // are refused even if both emergency rings are empty.
    if (from.NormalQ.Count + into.NormalQ.Count > kRingCapacity ||
        from.EmergencyQ.Count + into.EmergencyQ.Count > kRingCapacity)
        return TileMove::TooMany;
    return TileMove::Move;
}

bool ToggleNewTickets(HallTables &tables, Database &db, int16_t s)
{
    if (!IsLoadedService(tables, s))
        return false;
    QService &service = tables.QServices[s];
    // The switch is flipped before the write, so the database stores the new state. If the write
    // fails, it is flipped back, and the running tables keep matching the row.
    service.IssueEnabled = !service.IssueEnabled;
    if (SetServiceIssueEnabled(db, service.q_Id, service.IssueEnabled))
        return true;
    service.IssueEnabled = !service.IssueEnabled;
    return false;
}

} // namespace hall
