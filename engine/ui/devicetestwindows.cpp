// The technician's windows, made on first use.
#include "engine/ui/devicetestwindows.h"

#include "engine/ui/frmsimou.h"
#include "engine/ui/frmsimtd.h"
#include "engine/ui/frmtest.h"

#include <QWidget>

namespace hall {

namespace {

void ShowAndRaise(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

DeviceTestWindows::DeviceTestWindows(QueueEngine &engine, const CommSettings &comm,
                                     const UniVniTable &uniVni, QWidget *parent,
                                     TestWindowProfile testProfile)
    : m_engine(engine), m_comm(comm), m_uniVni(uniVni), m_parent(parent), m_testProfile(testProfile)
{
}

// The windows unload as they go: the test window gives the bus traffic back.
DeviceTestWindows::~DeviceTestWindows()
{
    delete m_keypad;
    delete m_ticket;
    delete m_test;
}

void DeviceTestWindows::ShowTestWindow()
{
    if (!m_test)
        m_test = new frmTest(m_engine, m_comm, m_uniVni, m_parent, m_testProfile);
    ShowAndRaise(*m_test);
}

void DeviceTestWindows::ShowSimulators()
{
    if (!m_ticket)
        m_ticket = new frmSIMTD(m_engine, m_uniVni, m_parent);
    if (!m_keypad)
        m_keypad = new frmSIMOU(m_engine, m_uniVni, m_parent);
    ShowAndRaise(*m_ticket);
    ShowAndRaise(*m_keypad);
}

void DeviceTestWindows::CloseSimulators()
{
    // Later, from the event loop: a box of a simulator may be open over this call.
    for (QWidget *window : {static_cast<QWidget *>(m_ticket), static_cast<QWidget *>(m_keypad)}) {
        if (!window)
            continue;
        window->hide();
        window->deleteLater();
    }
}

frmTest *DeviceTestWindows::TestWindow() const
{
    return m_test;
}

frmSIMTD *DeviceTestWindows::TicketSimulator() const
{
    return m_ticket;
}

frmSIMOU *DeviceTestWindows::KeypadSimulator() const
{
    return m_keypad;
}

} // namespace hall
