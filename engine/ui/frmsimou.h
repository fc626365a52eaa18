// The window "OU": a counter keypad simulated on the PC. The digit keys fill the number
// field; each action key goes to the engine as the chosen counter's key, where its keypad's
// reply would (SimulateKey), and the window shows the ticket it gave and the counter's
// waiting count.
#pragma once

#include <QWidget>

namespace Ui {
class frmSIMOU;
}

namespace hall {

struct QueueEngine;
struct UniVniTable;

class frmSIMOU : public QWidget
{
    Q_OBJECT

public:
    // `engine` and `uniVni` must outlive the window. The counter list is filled from the
    // tables when the window loads (its first show, or the first after its close box) and
    // again after every rebuild of the tables while it is loaded.
    frmSIMOU(QueueEngine &engine, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmSIMOU() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FillCounters();
    void OnDigit(int key);
    void OnAction(int button);

    Ui::frmSIMOU *m_ui = nullptr;
    QueueEngine &m_engine;
    const UniVniTable &m_uniVni;
    bool m_loaded = false;
};

} // namespace hall
