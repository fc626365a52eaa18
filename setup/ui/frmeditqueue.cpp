// The queue tiles window.
#include "setup/ui/frmeditqueue.h"

#include "ui_frmeditqueue.h"

#include "engine/qman/engine.h"
#include "engine/qman/queueplaces.h"
#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"
#include "setup/ui/maintenancebox.h"
#include "setup/ui/queuetile.h"
#include "setup/ui/tileslegend.h"

#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace hall {

namespace {

// Rounds to the nearest whole pixel. For example, 1507 twips at 15 twips per pixel give 100.47,
// which becomes 100.
int Pixels(double twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

} // namespace

frmEditQueue::frmEditQueue(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmEditQueue), m_engine(engine), m_uniVni(uniVni)
{
    m_ui->setupUi(this);
    m_tileSize = Pixels(kTemplateTileWidth);
    // The radius keeps its fraction, since it is used for drawing. The radius of an empty layout
    // is given to every tile and to the legend, whatever the service count turns out to be.
    m_radius = LayoutTiles(0).radius / kTwipsPerPixel;

    m_area = new QWidget;
    m_ui->Frame1->setWidget(m_area);
    // The scroll bar's thickness is added to the width, so a vertical bar that appears when the
    // rows overflow does not cover the right edge of the tiles.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_ui->Frame1->setFixedSize(Pixels(kTileAreaWidth) + scrollBar, Pixels(kTileAreaHeight));
    m_ui->legendLayout->insertWidget(0, new TilesLegend(m_tileSize, m_radius, this));
    connect(m_ui->cmdRefresh, &QPushButton::clicked, this, &frmEditQueue::RefreshInfo);

    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed.
    connect(&m_engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this,
            &frmEditQueue::OnTablesRebuilt);
}

frmEditQueue::~frmEditQueue()
{
    delete m_ui;
}

std::vector<QueueTile *> frmEditQueue::Tiles() const
{
    // Only the first m_shown tiles are returned; the tiles after them exist but are hidden.
    return {m_tiles.begin(), m_tiles.begin() + m_shown};
}

void frmEditQueue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        LayTiles();
}

void frmEditQueue::LayTiles()
{
    const HallTables &tables = m_engine.tables;
    // The clamp keeps every tile index a valid service number below kUnknownServiceIdx. A negative
    // ServiceCount gives no tiles, and a larger count is cut to the limit.
    const int count = std::clamp<int>(tables.ServiceCount, 0, kUnknownServiceIdx);
    m_layout = LayoutTiles(count);
    // With no column, not one tile fits. Every tile is hidden and m_shown drops to 0 before the
    // error, so Tiles() returns nothing.
    if (m_layout.columns < 1) {
        for (QueueTile *tile : m_tiles)
            tile->hide();
        m_shown = 0;
        ShowCritical(this, tilestext::kTooSmall);
        return;
    }
    // Tiles are only ever added, never removed; tiles made for an earlier, larger count are reused
    // or hidden.
    while (static_cast<int>(m_tiles.size()) < count) {
        auto *tile = new QueueTile(m_area, m_tileSize, m_radius);
        connect(tile, &QueueTile::DoubleClicked, this, &frmEditQueue::OnTileDoubleClicked);
        connect(tile, &QueueTile::Dropped, this, &frmEditQueue::OnTileDropped);
        m_tiles.push_back(tile);
    }
    m_shown = count;
    const int rowsHeight = Pixels(m_layout.rows * m_layout.pitch);
    // The area is never shorter than the frame, and it grows when the rows need more, which is
    // what makes the frame scroll. For example, 5 rows at a pitch of 1000 twips, at 15 twips per
    // pixel, need 333 pixels.
    m_area->resize(Pixels(kTileAreaWidth), std::max(rowsHeight, Pixels(kTileAreaHeight)));
    for (int i = 0; i < static_cast<int>(m_tiles.size()); ++i) {
        QueueTile *tile = m_tiles[i];
        if (i >= count) {
            tile->hide();
            continue;
        }
        const QPointF at = m_layout.positions[i];
        tile->move(Pixels(at.x()), Pixels(at.y()));
        // The tile's index is the service number it shows and later sends back with a double click
        // or a drop.
        tile->SetService(static_cast<int16_t>(i), LookOfService(tables, m_uniVni, int16_t(i)));
        tile->show();
    }
}

void frmEditQueue::RefreshInfo()
{
    const HallTables &tables = m_engine.tables;
    // The count is clamped as in LayTiles. A change in the count lays the tiles out again rather
    // than redrawing tiles that no longer match; otherwise each shown tile is only redrawn.
    if (m_shown != std::clamp<int>(tables.ServiceCount, 0, kUnknownServiceIdx)) {
        LayTiles();
        return;
    }
    for (int i = 0; i < m_shown; ++i)
        m_tiles[i]->SetService(static_cast<int16_t>(i),
                               LookOfService(tables, m_uniVni, static_cast<int16_t>(i)));
}

void frmEditQueue::OnTablesRebuilt()
{
    // A hidden window is not laid out. Its next show asked for by the program lays the tiles out
    // instead.
    if (isVisible())
        LayTiles();
}

QString frmEditQueue::ServiceName(int16_t s) const
{
    // The service's stored VNI name is turned into Unicode for the question and warning texts.
    return VniToUnicode(m_uniVni, m_engine.tables.QServices[s].q_Name);
}

void frmEditQueue::OnTileDoubleClicked(int16_t service)
{
    // A service number outside the services loaded now is ignored, so the tables are never indexed
    // with it.
    if (service < 0 || service >= m_engine.tables.ServiceCount)
        return;
    // The tiles are redrawn whether or not the row was written, so each tile shows the switch as
    // the tables hold it. The failure box comes after the redraw.
    const bool written = ToggleNewTickets(m_engine.tables, m_engine.db, service);
    RefreshInfo();
    if (!written)
        ShowCritical(this, tilestext::kToggleFailed);
}

void frmEditQueue::OnTileDropped(int16_t from, int16_t onto)
{
    HallTables &tables = m_engine.tables;
    // The first check happens before any question. Ignore returns without a word, and TooMany
    // warns with both service names.
    const TileMove check = CheckTileMove(tables, from, onto);
    if (check == TileMove::Ignore)
        return;
    const QString fromName = ServiceName(from);
    const QString ontoName = ServiceName(onto);
    if (check == TileMove::TooMany) {
        ShowExclamation(this, MoveTooManyText(fromName, ontoName));
        return;
    }
    // The ids are kept to tell, after the question, whether the same two services still sit at
    // these indexes.
    const int32_t fromId = tables.QServices[from].q_Id;
    const int32_t ontoId = tables.QServices[onto].q_Id;
    if (QMessageBox::question(this, kMainProgramTitle, MoveQuestion(fromName, ontoName),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The hall ran on while the question was open: the tables may have been rebuilt and
    // the queues have grown.
    if (CheckTileMove(tables, from, onto) == TileMove::Ignore ||
        tables.QServices[from].q_Id != fromId || tables.QServices[onto].q_Id != ontoId) {
        RefreshInfo();
        return;
    }
    // A refused move is reported with the too-many text, after the tiles are redrawn to show what
    // the tables now hold.
    if (!MoveServiceTickets(m_engine, from, onto)) {
        RefreshInfo();
        ShowExclamation(this, MoveTooManyText(fromName, ontoName));
        return;
    }
    // The tiles are redrawn before the done message, so the moved tickets already show behind it.
    RefreshInfo();
    ShowInformation(this, tilestext::kDone);
}

} // namespace hall
