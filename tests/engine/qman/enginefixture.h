// The engine on the seeded hall: a SQLite database of its own, the bus on a pseudo-
// terminal with emulated units at the other end, a fake clock, and seams that record what
// the engine showed, sent to the network and dispatched. Units answer only when the test
// adds them to the emulator.
#pragma once

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/seededhall.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace hall::test {

// Every call of the seams, in order.
class RecordingSeams final : public ObjectMapView, public NetworkLink, public AnnouncementSink
{
public:
    struct View
    {
        int16_t index;
        int16_t ticket;
        QByteArray text;
    };
    struct Drawn
    {
        int16_t index;
        bool alive;
        bool changed;
        uint8_t status;
    };
    struct NetMessage
    {
        int16_t workstation;
        QByteArray message; // letters + data
    };

    void UpdateQObjectView(int16_t index, DeviceType, int16_t ticket,
                           const QByteArray &text) override
    {
        views.append({index, ticket, text});
    }
    void DrawQObjectStatus(int16_t index, DeviceType, bool alive, bool changed,
                           uint8_t status) override
    {
        drawn.append({index, alive, changed, status});
    }
    bool NetSendCommand(int16_t workstation, const QByteArray &letters,
                        const QByteArray &data) override
    {
        net.append({workstation, letters + data});
        return clientsAnswer;
    }
    bool SendInfoMainLCD(int16_t objectIdx, const QByteArray &text) override
    {
        net.append({objectIdx, "l" + text});
        return clientsAnswer;
    }
    void SendQueueDetailsStatusByWks(int16_t workstation) override
    {
        net.append({workstation, "rS"});
    }
    void RequestHUBStatus(int16_t objectIdx) override { net.append({objectIdx, "I"}); }
    void SendTDTXSchedulers() override {}
    void DispatchAnnouncements() override { ++dispatches; }

    QList<View> views;
    QList<Drawn> drawn;
    QList<NetMessage> net;
    bool clientsAnswer = true;
    int dispatches = 0;
};

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The unit at `address` answers from now on (idle answers unless scripted).
    EmulatedUnit &AddUnit(int address, UnitKind kind);
    // Everything unit `address` received with this letter (a member of the hub: through
    // its hub).
    QList<ReceivedCommand> Received(int address, char letter) const;
    // A ticket issued for service `s` as a dispenser would report it, in its ring.
    TicketItem Issue(int16_t s, int16_t number, float issueTime, bool emergency = false);
    // The first column of the first row.
    QVariant Scalar(const char *sql, const QVariantList &values = {});
    QVariant Scalar(const QString &sql, const QVariantList &values = {});
    QByteArray LogText() const;
    hall::QObject &Object(int16_t q) { return tables->QObjects[q]; }
    QService &Service(int16_t s) { return tables->QServices[s]; }

    TestDir m_dir;
    FakeClock m_clock{QDateTime(QDate(2026, 4, 5), QTime(8, 30, 15))};
    LogWriter m_log{m_dir.Path(), m_clock};
    Database m_db{m_dir.Path(), m_clock};
    BusEmulator emulator;
    BusPort port;
    Bus bus{port};
    std::unique_ptr<HallTables> tables = std::make_unique<HallTables>();
    RunState run;
    SystemOptions options;
    RecordingSeams seams;
    Engine engine{*tables, run, options, bus, m_db, m_clock, nullptr, {}};
};

} // namespace hall::test
