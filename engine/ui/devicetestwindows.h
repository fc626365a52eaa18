// The technician's windows as a main window opens them: the device test window "Test"
// (its button and Shift with a left click on the PC picture) and the two simulators
// "Printer" and "OU" (Ctrl with a left click on the PC picture), each made on first use,
// shown modeless, and unloaded when this object goes.
#pragma once

#include "engine/ui/frmtest.h"

#include <QPointer>

class QWidget;

namespace hall {

struct CommSettings;
struct QueueEngine;
struct UniVniTable;
class frmSIMOU;
class frmSIMTD;

class DeviceTestWindows
{
public:
    // `engine`, `comm` (the bus port settings, which the test window shows as they are
    // when it loads) and `uniVni` must outlive this object. `parent` only keeps the
    // windows above it; they are owned here. `testProfile` is the program's test window.
    DeviceTestWindows(QueueEngine &engine, const CommSettings &comm, const UniVniTable &uniVni,
                      QWidget *parent = nullptr, TestWindowProfile testProfile = {});
    ~DeviceTestWindows();
    DeviceTestWindows(const DeviceTestWindows &) = delete;
    DeviceTestWindows &operator=(const DeviceTestWindows &) = delete;

    // Shows the device test window (loading it when it is not loaded) and raises it.
    void ShowTestWindow();
    // Shows both simulators and raises them.
    void ShowSimulators();
    // Unloads both simulators (hidden now, deleted from the event loop).
    void CloseSimulators();

    // Null until first shown.
    frmTest *TestWindow() const;
    frmSIMTD *TicketSimulator() const;
    frmSIMOU *KeypadSimulator() const;

private:
    QueueEngine &m_engine;
    const CommSettings &m_comm;
    const UniVniTable &m_uniVni;
    QWidget *m_parent = nullptr;
    TestWindowProfile m_testProfile;
    QPointer<frmTest> m_test;
    QPointer<frmSIMTD> m_ticket;
    QPointer<frmSIMOU> m_keypad;
};

} // namespace hall
