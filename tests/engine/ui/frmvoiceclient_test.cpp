// The window "Connected Clients" driven offscreen over a real voice server.
#include "engine/ui/frmvoiceclient.h"

#include "engine/voice/voiceserver.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::frmVoiceClient;
using hall::VoiceServer;
using hall::VoiceTransport;
using hall::test::VoiceClient;

namespace {

// Tests the "Connected Clients" window over a live voice server. The server is built with an empty
// allow list and 0, and the window is built over it for a given transport. The first test
// registers three clients, drops one, and checks that ShowList fills the grid below rows the
// caller wrote. It also checks that Close only hides the window. Cell returns an empty string for
// a cell that has no item, so missing rows fail the comparisons instead of crashing.
QString Cell(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TEST(frmVoiceClient, ListsTheRegisteredVoiceClientsAfterTheCallersRows)
{
    VoiceServer server(hall::PeerAllowList{}, 0);
    frmVoiceClient window(server, VoiceTransport::Network);
    window.NetInit();
    auto *lblServer = window.findChild<QLabel *>(QStringLiteral("lblServer"));
    ASSERT_NE(lblServer, nullptr);
    // Whatever port the server reports, the label must end with a colon and that port.
    EXPECT_TRUE(lblServer->text().endsWith(QLatin1Char(':') + QString::number(server.ServerPort())))
        << lblServer->text().toStdString();
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblVoiceType"))->text(),
              QStringLiteral("Net"));

    VoiceClient one(server.ServerPort());
    ASSERT_TRUE(one.Register("local"));
    auto two = std::make_unique<VoiceClient>(server.ServerPort());
    ASSERT_TRUE(two->Register("hall2"));
    VoiceClient three(server.ServerPort());
    ASSERT_TRUE(three.Register("hall3"));
    // Destroying the second client should unregister it. The wait gives the server up to ten
    // seconds to clear slot 2, so the list shows only clients 1 and 3.
    two.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Client(2).Registered; }, 10000));

    // The main window writes the client server's rows first and sizes the grid.
    QTableWidget *grid = window.ClientGrid();
    // Row 0 stands for the caller's own row. ShowList(1) must keep it and write the remaining
    // voice clients into rows 1 and 2.
    grid->setRowCount(3);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Counter 1")));
    window.ShowList(1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Cell(grid, 0, 1), QStringLiteral("Counter 1"));
    EXPECT_EQ(Cell(grid, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(grid, 1, 1), QStringLiteral("local"));
    EXPECT_EQ(Cell(grid, 1, 2), QStringLiteral("Voicer"));
    EXPECT_EQ(Cell(grid, 2, 0), QStringLiteral("3"));
    EXPECT_EQ(Cell(grid, 2, 1), QStringLiteral("hall3"));
    hall::test::SaveScreenshot(&window, QStringLiteral("ConnectedClients"));

    // Close only hides: the window and its server stay.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(server.IsListening());
    window.ShowList(1);
    EXPECT_TRUE(window.isVisible());
}

TEST(frmVoiceClient, TheMessageTransportShowsAsMessage)
{
    VoiceServer server(hall::PeerAllowList{}, 0);
    // Without NetInit, the transport label alone reads "Message" for the window-message transport.
    frmVoiceClient window(server, VoiceTransport::WindowMessage);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblVoiceType"))->text(),
              QStringLiteral("Message"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Connected Clients"));
}
