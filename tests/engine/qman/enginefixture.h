// The engine on the seeded hall: the test's own database, the bus on a pseudo-terminal
// with emulated units at the other end, a fake clock (Sunday 5 April 2026, 08:30:15), and
// seams that record what the engine showed, sent to the network and dispatched. Units
// answer only when the test adds them to the emulator.
#pragma once

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "tests/engine/db/seededhallfixture.h"
#include "tests/support/busemulator.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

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
    // "k" and "N" (issuing inhibited) or "Y", as every kiosk receives it.
    void SendTDTXSchedulers() override
    {
        net.append({0, run && run->IssuingInhibited ? QByteArray("kN") : QByteArray("kY")});
    }
    void DispatchAnnouncements() override { ++dispatches; }

    QList<View> views;
    QList<Drawn> drawn;
    QList<NetMessage> net;
    bool clientsAnswer = true;
    int dispatches = 0;
    const RunState *run = nullptr; // the kiosks' message says what it holds
};

// A ticket as one line of a failure message: "#number id=row svc=index" and what else it
// carries that is not zero.
std::string Describe(const TicketItem &t);
// The live items of a ring, oldest first, described.
std::vector<std::string> Describe(const TicketRing &ring);
// The numbers of a ring's live items, oldest first.
std::vector<int> RingNumbers(const TicketRing &ring);

// The seeded hall run by an engine. Tests are TEST_P, instantiated on the engines they
// need (the exchanges do not depend on the engine; the key's transaction does).
class EngineFixture : public SeededHallFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The unit at `address` answers from now on (idle answers unless scripted).
    EmulatedUnit &AddUnit(int address, UnitKind kind);
    // Every unit of the seeded hall answers, those behind the hub through it; the hub.
    EmulatedUnit &AnswerEverywhere();
    // Every loaded unit is dead (not exchanged with, it only takes its turn) but `alive`.
    void KeepOnly(std::initializer_list<int16_t> alive);
    void Wake(int16_t q) { Object(q).Active = true; }
    // Each frame the units heard, as "<address>:<letter><data>".
    QList<QByteArray> Heard() const;
    // Everything unit `address` received with this letter.
    QList<ReceivedCommand> Received(int address, char letter) const;
    // A ticket issued for service `s` as a dispenser would report it, in its ring.
    TicketItem Issue(int16_t s, int16_t number, float issueTime, bool emergency = false);
    // The first column of the first row.
    QVariant Scalar(const char *sql, const QVariantList &values = {});
    using DbFixture::Scalar;
    hall::QObject &Object(int16_t q) { return tables->QObjects[q]; }
    QService &Service(int16_t s) { return tables->QServices[s]; }
    // An rData row with an ID of its own, written as the engine writes one, today at `at`.
    void AddRow(int32_t id, int16_t ticketNo, int32_t serviceId, int32_t displayId, int16_t flags,
                bool emergency, const char *chain, int announced = 0, QTime at = QTime(8, 0),
                int16_t call = 0);
    // The program started again on this database: fresh tables built as the start routine
    // builds them (InitQman, RestoreTickets into GlobalTicketNo, each counter's current
    // ticket from RestoreCounterTicket), with the same bus, seams and profile.
    QueueEngine &Restart();
    // The same on another connection (a program started again after a crash);
    // `beforeRestore` runs between InitQman and RestoreTickets.
    QueueEngine &Restart(Database &db, const std::function<void()> &beforeRestore = {});
    // The same as the main program's start builds it: the hall read as one set (LoadHall:
    // a renew that waits for the database already gives the new day), then each counter's
    // current ticket.
    QueueEngine &StartProgram(Database &db);

    BusEmulator emulator;
    BusPort port;
    Bus bus{port};
    RunState run;
    RecordingSeams seams;
    hall::QueueEngine engine{*tables, run, options, bus, m_db, m_clock, nullptr, {}};

    std::unique_ptr<HallTables> restartedTables;
    RunState restartedRun;
    std::unique_ptr<QueueEngine> restarted;

private:
    // A fresh engine over `db` with this fixture's bus, seams and profile (`restarted`).
    QueueEngine &NewEngine(Database &db);
    void RestoreCounters(QueueEngine &e);
};

} // namespace hall::test
