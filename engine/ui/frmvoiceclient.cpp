// The window "Connected Clients".
#include "engine/ui/frmvoiceclient.h"

#include "ui_frmvoiceclient.h"

#include "engine/shared/logwriter.h"
#include "engine/voice/voiceserver.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTableWidgetItem>

namespace hall {

// "Message" only for the WindowMessage transport; any other transport shows as "Net".
frmVoiceClient::frmVoiceClient(VoiceServer &server, VoiceTransport voiceMode, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmVoiceClient), m_server(server)
{
    m_ui->setupUi(this);
    m_ui->lblVoiceType->setText(voiceMode == VoiceTransport::WindowMessage
                                    ? QStringLiteral("Message")
                                    : QStringLiteral("Net"));
    // close() goes through closeEvent, so this button only hides the window.
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

frmVoiceClient::~frmVoiceClient()
{
    delete m_ui;
}

void frmVoiceClient::NetInit()
{
    // When the server cannot listen, the address label is left unchanged.
    if (!m_server.NetInit()) {
        // Said in the log too: the box alone waits unseen on a hall without a screen.
        AddLog("Voice server cannot listen: " + m_server.ListenErrorText().toLocal8Bit(),
               LogStyle::Error);
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kServerBusyText));
        return;
    }
    m_ui->lblServer->setText(m_server.ServerText());
}

void frmVoiceClient::ShowList(int startRow)
{
    QTableWidget *grid = m_ui->MSFlexGrid1;
    int row = startRow;
    // Slots are numbered from 1, and unregistered slots leave no gap. Example: startRow 2 with
    // slots 1 and 4 registered writes rows 2 and 3.
    for (int slot = 1; slot <= kVoiceClientSlots; ++slot) {
        const VoiceClientSlot &client = m_server.Client(slot);
        if (!client.Registered)
            continue;
        // The grid grows only when a row is missing; it is never shrunk here.
        if (grid->rowCount() <= row)
            grid->setRowCount(row + 1);
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(slot)));
        grid->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(client.Name)));
        grid->setItem(row, 2, new QTableWidgetItem(QStringLiteral("Voicer")));
        grid->setItem(row, 3, new QTableWidgetItem(QString()));
        ++row;
    }
    show();
}

QTableWidget *frmVoiceClient::ClientGrid() const
{
    return m_ui->MSFlexGrid1;
}

void frmVoiceClient::closeEvent(QCloseEvent *event)
{
    // The window and the server it shows live until the program ends.
    event->ignore();
    hide();
}

} // namespace hall
