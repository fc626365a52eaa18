// The later tabs of the queue configuration window.
#include "setup/ui/queuetabs.h"

#include "engine/qman/engine.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/hubpage.h"
#include "setup/ui/maindisplaypage.h"

namespace hall {

// The directions page takes the whole engine, and the hub page takes only its database. Each page
// gets its own bus-only flag from the window's rules.
void InstallQueueTabs(frmQueue &window, QueueEngine &engine, const UniVniTable &uniVni)
{
    const QueueWindowRules &rules = window.Rules();
    window.SetMainDisplayPage(new MainDisplayPage(engine, uniVni, rules.busDirectionsOnly));
    window.SetHubPage(new HubPage(engine.db, uniVni, rules.busHubsOnly));
}

} // namespace hall
