// The "HUB Assignment" tab: its three lists, the buttons and the drop onto the hub's list.
#include "setup/ui/hubpage.h"

#include "ui_hubpage.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/setupedits.h"
#include "engine/db/setuplists.h"
#include "setup/gridproxy.h"
#include "setup/hubassignment.h"
#include "setup/queuegrids.h"
#include "setup/queuesetup.h"
#include "setup/recordsmodel.h"
#include "setup/ui/griddelegate.h"
#include "setup/ui/gridview.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <algorithm>

namespace hall {

namespace {

// Each grid gets its own GridDelegate owned by the view. Rows are the font height plus 8 pixels
// tall.
void SetUpGrid(QTableView *view, GridProxy *proxy, const ShownColumns &shown)
{
    view->setModel(proxy);
    view->setItemDelegate(new GridDelegate(view));
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    ShowColumns(view, shown);
}

// The row of `model` holding object `dId`; -1 when none.
int RowOf(const RecordsModel &model, int32_t dId)
{
    // Scans in row order, and the first row with a matching id wins.
    for (int r = 0; r < model.rowCount(); ++r) {
        if (ValueInt(model.Value(r, Field(col::d_Id)), 0) == dId)
            return r;
    }
    return -1;
}

bool AskYesNo(QWidget *parent, const QString &question)
{
    // Has no icon and only Yes/No buttons. Any result other than Yes, Escape included, counts as
    // no.
    QMessageBox box(QMessageBox::NoIcon, setuptext::kCaption, question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

QString HubPage::ObjectMimeType()
{
    // The drag source and eventFilter must use the same type. A drag without it goes to the
    // viewport's default handling.
    return QStringLiteral("application/x-hall-hub-object-id");
}

HubPage::HubPage(Database &db, const UniVniTable &uniVni, bool busHubsOnly, QWidget *parent)
    : SetupTabPage(parent), m_ui(new Ui::HubPage), m_db(db), m_busHubsOnly(busHubsOnly)
{
    m_ui->setupUi(this);
    // The three models and their proxies are parented to the page, and each list shows its model
    // through its own proxy.
    m_hubs = MakeHubListModel(this);
    m_available = MakeHubFreeObjectsModel(this);
    m_members = MakeHubMembersModel(this);
    m_hubsProxy = new GridProxy(uniVni, this);
    m_availableProxy = new GridProxy(uniVni, this);
    m_membersProxy = new GridProxy(uniVni, this);
    m_hubsProxy->setSourceModel(m_hubs);
    m_availableProxy->setSourceModel(m_available);
    m_membersProxy->setSourceModel(m_members);
    SetUpGrid(m_ui->TDBGridHUB, m_hubsProxy, DescribeHubListGrid(*m_hubsProxy, *m_hubs));
    SetUpGrid(m_ui->TDBGridCounters, m_availableProxy,
              DescribeHubFreeObjectsGrid(*m_availableProxy, *m_available, busHubsOnly));
    // Its shown d_Id is narrow: stretched, it would push the list past its width.
    m_ui->TDBGridCounters->horizontalHeader()->setStretchLastSection(!busHubsOnly);
    SetUpGrid(m_ui->TDBGridHubCounters, m_membersProxy,
              DescribeHubMembersGrid(*m_membersProxy, *m_members));
    // The available list drags the value of its d_Id column under ObjectMimeType, and eventFilter
    // reads it back as an integer.
    m_availableProxy->SetDragSource(ObjectMimeType(), m_available->fieldIndex(Field(col::d_Id)));
    // The filter sits on the viewport because drag and drop events are delivered there, not to the
    // view.
    m_ui->TDBGridHubCounters->viewport()->installEventFilter(this);

    connect(m_ui->TDBGridHUB->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HubPage::OnHubRowChanged);
    // The button passes true so an empty selection is reported, while a drop passes false.
    connect(m_ui->cmdAddCounterToHub, &QPushButton::clicked, this, [this] { AddHubCounter(true); });
    connect(m_ui->cmdRemCounterFromHub, &QPushButton::clicked, this, &HubPage::OnRemove);
    connect(m_ui->cmdRemAll, &QPushButton::clicked, this, &HubPage::OnRemoveAll);
}

HubPage::~HubPage()
{
    delete m_ui;
}

void HubPage::ReadFailed()
{
    // Several failed reads in one reload show one message, because the flag stays set until the
    // queued message runs.
    if (m_readFailureShown)
        return;
    m_readFailureShown = true;
    // Shown once the caller (a window being shown, a button's handler) has finished.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the modal box opens, so a failure during its event loop can queue another
        // message.
        m_readFailureShown = false;
        QMessageBox::critical(this, setuptext::kCaption, hubtext::kReadFailed);
    });
}

void HubPage::Reload()
{
    LoadHubCounter();
}

void HubPage::LoadHubCounter()
{
    // Read before the rows are replaced, so the same hub stays current after the reload.
    const int32_t hubId = CurrentHubId();
    std::vector<QSqlRecord> rows;
    // On a failed read the message is queued, and the list is still replaced with what ReadHubList
    // left in rows.
    if (!ReadHubList(m_db, rows, m_busHubsOnly))
        ReadFailed();
    // The member list follows the hub made current here once, below.
    m_loadingHubs = true;
    m_hubs->SetRows(std::move(rows));
    // A hub that has gone gives -1, which max turns into row 0. SelectRow ignores an empty list.
    SelectRow(m_ui->TDBGridHUB, std::max(RowOf(*m_hubs, hubId), 0));
    m_loadingHubs = false;
    m_ui->TDBGridHUB->resizeColumnsToContents();
    LoadAvailable();
    // Members are read once here, not from OnHubRowChanged during the SelectRow above.
    ReloadMembers();
}

void HubPage::LoadAvailable()
{
    const int row = CurrentRow(m_ui->TDBGridCounters);
    std::vector<QSqlRecord> rows;
    if (!ReadHubFreeObjects(m_db, rows, m_busHubsOnly))
        ReadFailed();
    m_available->SetRows(std::move(rows));
    m_ui->TDBGridCounters->resizeColumnsToContents();
    // Keeps the same row position, clamped to the new list. For example, row 5 with 3 rows left
    // selects row 2, and an empty list gives -1, which SelectRow ignores.
    SelectRow(m_ui->TDBGridCounters, std::min(std::max(row, 0), m_available->rowCount() - 1));
}

void HubPage::LoadHubCounters(const QString &hubName, int32_t hubId)
{
    std::vector<QSqlRecord> rows;
    if (!ReadHubMembers(m_db, hubId, rows))
        ReadFailed();
    m_members->SetRows(std::move(rows));
    m_ui->TDBGridHubCounters->resizeColumnsToContents();
    SelectRow(m_ui->TDBGridHubCounters, 0);
    m_ui->lblHub->setText(hubName);
}

void HubPage::ReloadMembers()
{
    // With no hubs, the member list and the hub label are cleared instead of read.
    if (m_hubs->rowCount() == 0) {
        m_members->Clear();
        m_ui->lblHub->clear();
        return;
    }
    LoadHubCounters(CurrentHubName(), CurrentHubId());
}

void HubPage::OnHubRowChanged()
{
    if (!m_loadingHubs)
        ReloadMembers();
}

int32_t HubPage::CurrentHubId() const
{
    return ValueInt(m_hubs->Value(CurrentRow(m_ui->TDBGridHUB), Field(col::d_Id)), 0);
}

QString HubPage::CurrentHubName() const
{
    const int row = CurrentRow(m_ui->TDBGridHUB);
    // Reads the text through the proxy, as the grid shows it, rather than the model's stored
    // value.
    return m_hubsProxy->index(row, m_hubs->fieldIndex(Field(col::d_name))).data().toString();
}

void HubPage::AddHubCounter(bool askSelection)
{
    const int32_t dId =
        ValueInt(m_available->Value(CurrentRow(m_ui->TDBGridCounters), Field(col::d_Id)), 0);
    // The qualified name calls the free function in hall, not this method.
    const HubAddOutcome outcome = hall::AddHubCounter(m_db, CurrentHubId(), dId);
    switch (outcome) {
    case HubAddOutcome::Added:
        LoadAvailable();
        ReloadMembers();
        return;
    case HubAddOutcome::NoSelection:
        // Drops pass false, so an empty selection stays silent for them.
        if (askSelection)
            QMessageBox::warning(this, setuptext::kCaption, HubAddOutcomeText(outcome));
        return;
    case HubAddOutcome::HubFull:
        QMessageBox::warning(this, setuptext::kCaption, HubAddOutcomeText(outcome));
        return;
    case HubAddOutcome::Failed:
        break;
    }
    // Only Failed reaches here: the error is shown and both lists are read again.
    QMessageBox::critical(this, setuptext::kCaption, HubAddOutcomeText(outcome));
    LoadAvailable();
    ReloadMembers();
}

void HubPage::OnRemove()
{
    const int row = CurrentRow(m_ui->TDBGridHubCounters);
    const int32_t dId = ValueInt(m_members->Value(row, Field(col::d_Id)), 0);
    // With no member row selected the id is 0, so nothing is asked.
    if (dId == 0)
        return;
    const QString name =
        m_membersProxy->index(row, m_members->fieldIndex(Field(col::d_name))).data().toString();
    if (!AskYesNo(this, RemoveCounterQuestion(name)))
        return;
    // The lists are read again whether or not the removal succeeded.
    if (!RemoveFromHub(m_db, dId))
        QMessageBox::critical(this, setuptext::kCaption, hubtext::kRemoveFailed);
    ReloadMembers();
    LoadAvailable();
}

void HubPage::OnRemoveAll()
{
    const int32_t hubId = CurrentHubId();
    // With no current hub the id is 0, and nothing is asked.
    if (hubId == 0)
        return;
    if (!AskYesNo(this, setuptext::kRemoveAllQuestion))
        return;
    if (!RemoveAllFromHub(m_db, hubId))
        QMessageBox::critical(this, setuptext::kCaption, hubtext::kRemoveFailed);
    ReloadMembers();
    LoadAvailable();
}

bool HubPage::eventFilter(::QObject *watched, QEvent *event)
{
    if (watched != m_ui->TDBGridHubCounters->viewport())
        return SetupTabPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Only drags carrying an object id are accepted; others return false and get the
        // viewport's own handling.
        if (!drag->mimeData()->hasFormat(ObjectMimeType()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasFormat(ObjectMimeType()))
            return false;
        drop->acceptProposedAction();
        bool ok = false;
        // A payload that does not parse as a number is still taken as handled, but adds nothing.
        const int32_t dId = drop->mimeData()->data(ObjectMimeType()).toInt(&ok);
        if (!ok)
            return true;
        // The dragged object becomes the available list's current row, as a press does.
        const int row = RowOf(*m_available, dId);
        // An id no longer in the available list adds nothing.
        if (row >= 0) {
            SelectRow(m_ui->TDBGridCounters, row);
            AddHubCounter(false);
        }
        return true;
    }
    default:
        return SetupTabPage::eventFilter(watched, event);
    }
}

} // namespace hall
