// The window "Queue Managing": the running hall's services as tiles. A double click turns
// a service's new-ticket switch over (in the tables at once, then in its Queue row); a
// tile dropped on another moves every waiting ticket of the first service into the
// second, after a question. The view is a snapshot: it is drawn when the window opens and
// again by "Refresh", a double click or a move; a rebuild of the tables (the daily renew,
// a configuration reload) lays the tiles out again. Modeless: the hall runs on while it is
// open. Tiles below the area are reached by scrolling.
#pragma once

#include "setup/queuetiles.h"

#include <QDialog>

#include <cstdint>
#include <vector>

namespace Ui {
class frmEditQueue;
}

namespace hall {

class QueueTile;
struct QueueEngine;
struct UniVniTable;

class frmEditQueue : public QDialog
{
    Q_OBJECT

public:
    // `engine` and `uniVni` must outlive the window; it listens to the engine's "tables
    // rebuilt" hook for as long as it lives.
    frmEditQueue(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmEditQueue() override;

    // Draws every tile again from the tables; lays them out again first when the number of
    // services no longer matches the tiles.
    void RefreshInfo();

    // The tiles shown, tile i showing service i.
    std::vector<QueueTile *> Tiles() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Lays out one tile per loaded service and draws them.
    void LayTiles();
    void OnTablesRebuilt();
    void OnTileDoubleClicked(int16_t service);
    void OnTileDropped(int16_t from, int16_t onto);
    QString ServiceName(int16_t s) const;

    Ui::frmEditQueue *m_ui = nullptr;
    QueueEngine &m_engine;
    const UniVniTable &m_uniVni;
    QWidget *m_area = nullptr;
    TileLayout m_layout;
    int m_tileSize = 0;
    double m_radius = 0;
    // Made as needed and never deleted while the window lives (a tile's own event may be
    // running when the tables are rebuilt); those past the services are hidden.
    std::vector<QueueTile *> m_tiles;
    int m_shown = 0;
};

} // namespace hall
