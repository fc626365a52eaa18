// The window "Connected Clients": the voice server's address, the transport to the common
// announcer, and the grid of connected clients (the main window writes the client server's
// rows, ShowList adds the voice clients). Closing it only hides it.
#pragma once

#include "engine/shared/systemoptions.h"
#include "engine/voice/voiceserver.h"

#include <QDialog>

class QTableWidget;

namespace Ui {
class frmVoiceClient;
}

namespace hall {

class frmVoiceClient : public QDialog
{
    Q_OBJECT

public:
    // `server` must outlive the window.
    frmVoiceClient(VoiceServer &server, VoiceTransport voiceMode, QWidget *parent = nullptr);
    ~frmVoiceClient() override;

    // Starts the voice server and shows its address; when it cannot listen, says so in a
    // box and leaves the program without a voice server.
    void NetInit();
    // Writes one row per registered voice client from `startRow` on (slot, name, "Voicer",
    // empty) and shows the window, not modal.
    void ShowList(int startRow);
    // The grid, which the caller sizes and fills with its own rows before ShowList.
    QTableWidget *ClientGrid() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::frmVoiceClient *m_ui = nullptr;
    VoiceServer &m_server;
};

} // namespace hall
