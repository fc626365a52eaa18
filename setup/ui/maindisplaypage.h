// The "Main Display" tab of the queue configuration window: for every main display and
// every counter the direction in which the display shows the counter's calls, saved with
// "&Update" into Info-Direction and the running engine's copy. The matrix's rules live in
// setup/directionmatrix.h; no statement is written here.
#pragma once

#include "setup/ui/setuptabpage.h"

namespace Ui {
class MainDisplayPage;
}

namespace hall {

class DirectionMatrixModel;
class GridProxy;
struct QueueEngine;
struct UniVniTable;

class MainDisplayPage : public SetupTabPage
{
    Q_OBJECT

public:
    // `engine` (its database, tables and options) and `uniVni` must outlive the page. With
    // `busOnly` (the configuration program) only counter units and bus main displays.
    MainDisplayPage(QueueEngine &engine, const UniVniTable &uniVni, bool busOnly = false,
                    QWidget *parent = nullptr);
    ~MainDisplayPage() override;

    // LoadDirectionGrid: the matrix built afresh from the devices and the engine's copy;
    // edits not saved are dropped. No device at all leaves the grid as it was.
    void Reload() override;

private:
    void LoadDirectionGrid();
    void OnUpdate();
    void OnRefresh();
    // The grid's open editor gives its choice to the matrix.
    void CommitEditor();

    Ui::MainDisplayPage *m_ui = nullptr;
    QueueEngine &m_engine;
    const UniVniTable &m_uniVni;
    bool m_busOnly = false;
    DirectionMatrixModel *m_model = nullptr;
    GridProxy *m_proxy = nullptr;
};

} // namespace hall
