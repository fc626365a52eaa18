// The window "Printer": a ticket dispenser simulated on the PC. A click on a service key
// issues the next number of that service as a ticket of the chosen dispenser, an
// emergency ticket with Shift held ("Fast queue"). No bus: the ticket enters the engine
// where a dispenser's reply would (SimulateTicket).
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;

namespace Ui {
class frmSIMTD;
}

namespace hall {

struct QueueEngine;
struct UniVniTable;
class ServiceKey;

class frmSIMTD : public QWidget
{
    Q_OBJECT

public:
    // `engine` and `uniVni` must outlive the window. The keys and the dispenser list are
    // filled from the tables when the window loads (its first show, or the first after its
    // close box) and again after every rebuild of the tables while it is loaded.
    frmSIMTD(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmSIMTD() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Fill();
    void OnKey(int slot, Qt::KeyboardModifiers modifiers);

    Ui::frmSIMTD *m_ui = nullptr;
    QueueEngine &m_engine;
    const UniVniTable &m_uniVni;
    bool m_loaded = false;
    std::array<ServiceKey *, 16> m_keys{};
    std::array<QLabel *, 16> m_names{};
};

} // namespace hall
