// The logo uploader's window: bitmap files gathered in List1, "Send Logo" turns them into
// the printer's stored-logo block (also written to logo1.bin) and sends it, paced by the
// printer's XON and XOFF, which the lamp Shape1 and the receive log text4 show. The caption
// tells whether the port opened; "Setup" > "COM Port" changes it.
#pragma once

#include "tools/pimbrel/logosender.h"
#include "tools/pimbrel/printerline.h"
#include "tools/pimbrel/printerport.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <functional>

namespace hall {
class Clock;
}

namespace hall::pimbrel {

namespace Ui {
class frmMain;
}

class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Corsys.ini and logo1.bin are in `programFolder`; `clock` (the time of the receive
    // log's lines) must outlive the window.
    frmMain(const QString &programFolder, const Clock &clock, QWidget *parent = nullptr);
    ~frmMain() override;

    // The start: [Comm] Device read, the port opened, the caption and the lamp set.
    void Start();

    // Saves `port` (as the port list writes it) as [Comm] Device and opens it in place of
    // the port in use; a send under way ends.
    void SetPort(const QString &port);

    // The file dialog of "Add Logo Files": returns the chosen path, empty for Cancel.
    // Tests answer it in place of the dialog.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    const QByteArray &LogoDefinitionBlock() const { return m_block; }
    LogoSender &Sender() { return m_sender; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnAddFileClicked();
    void OnSendClicked();
    void OnSetPortTriggered();
    void OpenPort();
    void ShowLamp(bool xon);

    Ui::frmMain *m_ui = nullptr;
    QString m_programFolder;
    PrinterPort m_port;
    LogoSender m_sender;
    PrinterPortName m_portName;
    QByteArray m_block; // LogoDefinitionBlock, kept for the whole run
    FileChooser m_chooseFile;
};

} // namespace hall::pimbrel
