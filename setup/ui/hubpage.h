// The "HUB Assignment" tab of the queue configuration window: the hubs, the objects behind
// no hub, and the objects behind the selected hub, with "&Add" (or a drag from the
// available list onto the hub's list), "&Remove" and "&Remove All". The rules live in
// setup/hubassignment.h; no statement is written here. Nothing here reaches the running
// engine: it takes the membership when it next builds its tables.
#pragma once

#include "setup/ui/setuptabpage.h"

#include <cstdint>

class QTableView;

namespace Ui {
class HubPage;
}

namespace hall {

class Database;
class GridProxy;
class RecordsModel;
struct UniVniTable;

class HubPage : public SetupTabPage
{
    Q_OBJECT

public:
    // `db` and `uniVni` must outlive the page. With `busHubsOnly` (the configuration
    // program) the page lists bus hubs only, as available the objects whose d_HubId is 0,
    // and shows their d_Id.
    HubPage(Database &db, const UniVniTable &uniVni, bool busHubsOnly = false,
            QWidget *parent = nullptr);
    ~HubPage() override;

    // Reads the hub list, the available list and the selected hub's list again, keeping the
    // selected hub.
    void Reload() override;

    // LoadHubCounter: the hub list and the available list.
    void LoadHubCounter();
    // LoadHubCounters: the objects behind hub `hubId`, under its name.
    void LoadHubCounters(const QString &hubName, int32_t hubId);

    // The type of a drag that carries an object's d_Id onto the hub's list.
    static QString ObjectMimeType();

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    // AddHubCounter: the available list's current object behind the hub list's current hub;
    // `askSelection` shows the message when either is missing.
    void AddHubCounter(bool askSelection);
    void OnRemove();
    void OnRemoveAll();
    void OnHubRowChanged();
    void LoadAvailable();
    void ReloadMembers();
    void ReadFailed();
    int32_t CurrentHubId() const;
    QString CurrentHubName() const;

    Ui::HubPage *m_ui = nullptr;
    Database &m_db;
    RecordsModel *m_hubs = nullptr;
    RecordsModel *m_available = nullptr;
    RecordsModel *m_members = nullptr;
    GridProxy *m_hubsProxy = nullptr;
    GridProxy *m_availableProxy = nullptr;
    GridProxy *m_membersProxy = nullptr;
    bool m_busHubsOnly = false;
    bool m_readFailureShown = false;
    bool m_loadingHubs = false;
};

} // namespace hall
