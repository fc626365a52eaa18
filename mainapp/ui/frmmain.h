// The main window as far as the running program needs it so far: the caption, the start
// button, the progress frame of the units' initialisation with its Cancel, and the port's
// status panels. The object map, the status grids, the menus and the log pane come with
// the window's own work; until then object map updates are not shown.
#pragma once

#include "engine/bus/commstatus.h"
#include "engine/qman/seams.h"

#include <QMainWindow>

class QLabel;

namespace Ui {
class frmMain;
}

namespace hall {

class MainProgram;
struct InitResult;

class frmMain final : public QMainWindow, public CommStatusView, public InitProgressView
{
    Q_OBJECT

public:
    // `program` must outlive the window.
    explicit frmMain(MainProgram &program, QWidget *parent = nullptr);
    ~frmMain() override;

    // CommStatusView: port name, speed, the link and the time connected.
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                       bool connected) override;
    // InitProgressView: the frame "Initialization system ".
    void presetGauge(int16_t first, int16_t last) override;
    void UpdateGauge(int16_t position) override;
    void closeGauge() override;

    // The start button after the units' initialisation, or its own click.
    void ShowQueueState(bool started);
    QString StatusText(int panel) const;
    bool ProgressShown() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnStartClicked();

    Ui::frmMain *m_ui = nullptr;
    MainProgram &m_program;
    QLabel *m_portPanel = nullptr;
    QLabel *m_speedPanel = nullptr;
    QLabel *m_linkPanel = nullptr;
    QLabel *m_timePanel = nullptr;
};

} // namespace hall
