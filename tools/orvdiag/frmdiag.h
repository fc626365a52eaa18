// The bus diagnostics window "Zel-Orv200-Diagnostic": one button per test of a unit, a hub
// or the whole bus, through its serial bus control QComm1, whose byte log fills the right
// of the window. The tests themselves are DiagCommands; this window passes its boxes' texts
// and shows the results.
#pragma once

#include "tools/orvdiag/diagcommands.h"
#include "tools/orvdiag/qcomm.h"

#include <QMainWindow>
#include <QPixmap>

#include <functional>

class QLabel;

namespace Ui {
class frmDiag;
}

namespace hall {

class Clock;
class HeldInputFilter;

// The settings of the window's control: the byte log on, the rest the control's defaults.
QCommSettings DiagCommSettings();

class frmDiag : public QMainWindow
{
    Q_OBJECT

public:
    // Corsys.ini is read from `programFolder`; `clock` (which must outlive the window)
    // gives the date and time sent to the units.
    frmDiag(const QString &programFolder, const Clock &clock,
            const QCommSettings &commSettings = DiagCommSettings(), QWidget *parent = nullptr);
    ~frmDiag() override;

    // The start: [Comm] Device and Baud for the control, the port opened, the lists filled.
    // A value that cannot be used is shown and the start goes on.
    void Start();

    // Port name and speed on the status bar (an empty one leaves its panel as it was), and
    // the connected or not-connected picture.
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected);

    QComm &QComm1() { return m_comm; }

    // Where the window's message boxes go; tests read them instead of clicking them away.
    using MessageSink = std::function<void(DiagIcon icon, const QString &text)>;
    void SetMessageSink(MessageSink sink) { m_messages = std::move(sink); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ConnectButtons();
    void FillLists();
    void ShowPortSettings(const QString &port, int speed);
    // Runs one test unless an exchange is under way, then shows its message.
    void Run(const std::function<DiagMessage()> &test);
    void ShowMessage(DiagIcon icon, const QString &text);
    void OnBusyChanged(bool busy);
    int ChosenLines() const;

    Ui::frmDiag *m_ui = nullptr;
    QString m_programFolder;
    const Clock &m_clock;
    QComm m_comm;
    DiagCommands m_commands;
    HeldInputFilter *m_heldInput = nullptr;
    QLabel *m_commStatus = nullptr;
    QLabel *m_baudrate = nullptr;
    QLabel *m_connected = nullptr;
    QLabel *m_timeConnect = nullptr;
    QPixmap m_imgsComm[2]; // connected, not connected
    MessageSink m_messages;
    bool m_closing = false;
};

} // namespace hall
