// The "Main Display" tab: the direction matrix grid and its buttons.
#include "setup/ui/maindisplaypage.h"

#include "ui_maindisplaypage.h"

#include "engine/db/setuplists.h"
#include "engine/qman/engine.h"
#include "setup/directionmatrix.h"
#include "setup/directionmodel.h"
#include "setup/gridproxy.h"
#include "setup/queuesetup.h"
#include "setup/ui/griddelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace hall {

namespace {

// The columns' widths of the page's layout, 2000 and 1200 twips, at 15 twips a pixel.
constexpr int kNameColumnWidth = 2000 / 15;
constexpr int kCounterColumnWidth = 1200 / 15;

} // namespace

MainDisplayPage::MainDisplayPage(QueueEngine &engine, const UniVniTable &uniVni, bool busOnly,
                                 QWidget *parent)
    : SetupTabPage(parent), m_ui(new Ui::MainDisplayPage), m_engine(engine), m_uniVni(uniVni),
      m_busOnly(busOnly)
{
    m_ui->setupUi(this);
    m_model = new DirectionMatrixModel(this);
    m_proxy = new GridProxy(uniVni, this);
    m_proxy->setSourceModel(m_model);
    QTableView *grid = m_ui->TDBGrid1;
    grid->setModel(m_proxy);
    grid->setItemDelegate(new GridDelegate(grid));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setHighlightSections(false);
    connect(m_ui->cmdUpdate, &QPushButton::clicked, this, &MainDisplayPage::OnUpdate);
    connect(m_ui->cmdReloadDir, &QPushButton::clicked, this, &MainDisplayPage::OnRefresh);
}

MainDisplayPage::~MainDisplayPage()
{
    delete m_ui;
}

void MainDisplayPage::Reload()
{
    LoadDirectionGrid();
}

void MainDisplayPage::LoadDirectionGrid()
{
    std::vector<QSqlRecord> devices;
    if (!ReadDeviceList(m_engine.db, devices)) {
        // Shown once the caller (a window being shown, a tab change) has finished.
        QTimer::singleShot(0, this, [this] {
            QMessageBox::warning(this, setuptext::kCaption, setuptext::kLoadFailed);
        });
        return;
    }
    DirectionMatrix matrix;
    if (!BuildDirectionMatrix(devices, m_engine.tables, matrix, m_busOnly))
        return;
    // The reset closes an open editor without its choice.
    m_model->SetMatrix(std::move(matrix));
    DescribeDirectionGrid(*m_proxy, *m_model, m_uniVni);
    QTableView *grid = m_ui->TDBGrid1;
    grid->resizeColumnsToContents();
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        grid->setColumnWidth(
            c, std::max(grid->columnWidth(c), c == 0 ? kNameColumnWidth : kCounterColumnWidth));
}

void MainDisplayPage::CommitEditor()
{
    QTableView *grid = m_ui->TDBGrid1;
    if (QWidget *editor = grid->indexWidget(grid->currentIndex())) {
        emit grid->itemDelegate()->commitData(editor);
        emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void MainDisplayPage::OnUpdate()
{
    CommitEditor();
    // The save runs to its end without returning to the event loop: no tab change,
    // refresh or second save can come in its middle.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DirectionSaveResult result = UpdateDataDir(m_engine, m_model->Matrix());
    QApplication::restoreOverrideCursor();
    if (result != DirectionSaveResult::Done) {
        QMessageBox::critical(this, setuptext::kCaption, DirectionSaveText(result));
        return;
    }
    QMessageBox done(QMessageBox::NoIcon, setuptext::kCaption, DirectionSaveText(result),
                     QMessageBox::Ok, this);
    done.exec();
}

void MainDisplayPage::OnRefresh()
{
    if (!ReloadDirectionsAndObjects(m_engine))
        QMessageBox::critical(this, setuptext::kCaption, directiontext::kRefreshFailed);
    LoadDirectionGrid();
}

} // namespace hall
