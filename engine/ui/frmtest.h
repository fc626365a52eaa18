// The window "Test": the technician's console for the bus. Each button runs one command of
// DeviceTest on the program's one bus, next to the running scan, and shows its message;
// the continuous ticket poll runs until "Stop". While the window is loaded it shows every
// frame sent (">>>") and the bytes received, in place of the main window's traffic pane.
// The configuration program's window is this one with its own buttons (TestWindowProfile).
#pragma once

#include "engine/bus/rawtraffic.h"
#include "engine/qman/devicetest.h"

#include <QWidget>

#include <chrono>
#include <functional>

class QStatusBar;

namespace Ui {
class frmTest;
}

namespace hall {

struct CommSettings;
struct QueueEngine;
struct UniVniTable;
class TicketPoll;

// The log box is emptied before a byte once it holds more than this many characters.
inline constexpr qsizetype kTestLogLimit = 6000;

// What a program's test window has beyond the main program's.
struct TestWindowProfile
{
    // The configuration program's window: the buttons "U", "W", "Qury Sub", "command H",
    // "Command Q", the code prompt "Danger!!!" and the inert "Update Tovu"; the hub address
    // and value boxes; its labels ("TD adr", "OU adr", "INF adr", "Addr", "Sub"),
    // "Cancel Pool" (cmdCancelP) for "Stop", "Test Hub" and "TestSub"; "Display" sends
    // kConfigDisplayData; the dispenser buttons go straight to the address (no "Used HUB"); the
    // sub-unit list ends at 31; and the bus traffic reaches the window besides the view the program
    // keeps, not in its place.
    bool configProgram = false;
    // "Command Q"'s data for the hub of the list (its QObjects index); null: no data.
    QByteArray (*hubQueryData)(int16_t hub) = nullptr;
};

class frmTest : public QWidget
{
    Q_OBJECT

public:
    // `engine`, `comm` and `uniVni` must outlive the window; `comm` is the bus port setting
    // the connection frame shows, read each time the window loads. Made once and shown modeless;
    // "&Close" only hides it, its own close box unloads it (a later show loads it again).
    frmTest(QueueEngine &engine, const CommSettings &comm, const UniVniTable &uniVni,
            QWidget *parent = nullptr, TestWindowProfile profile = {});
    ~frmTest() override;

    // Loaded from its first show until its close box: it holds RunState::TestWindowOpen
    // and the bus's traffic views.
    bool IsLoaded() const { return m_loaded; }
    // The spacing of the continuous ticket poll (tests shorten it).
    void SetTicketPollInterval(std::chrono::milliseconds interval);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    void Load();
    void Unload();
    void FillPortLists();
    void FillHubs();
    HubChoice ChosenRoute() const;
    int16_t ChosenHub() const;
    void Show(const TestMessage &message);
    void OnRawTraffic(const QByteArray &bytes);
    void OnFrameSent(const QByteArray &frame);
    void ClearLog();
    void OnQueryTicket();
    void OnStartPoll();
    void OnStopPoll();
    void ConnectButtons();
    void ApplyProfile();
    void AskTestCode();

    Ui::frmTest *m_ui = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QueueEngine &m_engine;
    const UniVniTable &m_uniVni;
    const CommSettings &m_comm;
    TestWindowProfile m_profile;
    DeviceTest m_test;
    TicketPoll *m_poll = nullptr;
    RawTrafficLog m_log{kTestLogLimit};
    quint64 m_logGeneration = 0;
    qsizetype m_logShown = 0; // characters of the log's text the box holds
    // The traffic view the window took over when it loaded, given back when it unloads.
    std::function<void(const QByteArray &)> m_otherTrafficView;
    bool m_loaded = false;
};

} // namespace hall
