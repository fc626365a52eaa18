// The configuration program's sends on a hall the test lays out by hand: its own program
// folder and database file, the bus on a pseudo-terminal with emulated units, the
// configuration program's engine and runner, and pauses recorded instead of waited (each
// with the number of frames the units had heard by then). Units answer only when the test
// adds them to the emulator.
#pragma once

#include "cfgprog/deviceupload.h"
#include "cfgprog/hubconfig.h"
#include "cfgprog/unitrunner.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/vnitables.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace hall::test {

// What the object map was told, in order.
class RecordingMap final : public ObjectMapView
{
public:
    struct View
    {
        int16_t index;
        int16_t ticket;
        QByteArray text;
    };
    void UpdateQObjectView(int16_t index, DeviceType, int16_t ticket,
                           const QByteArray &text) override
    {
        views.append({index, ticket, text});
        if (onView)
            onView(index);
    }
    void DrawQObjectStatus(int16_t, DeviceType, bool, bool, uint8_t) override {}

    QList<View> views;
    std::function<void(int16_t index)> onView;
};

// Each pause of a sequence and how many frames the units had heard when it came.
class PauseLog final : public PauseRecorder
{
public:
    explicit PauseLog(const BusEmulator &emulator) : m_emulator(emulator) {}
    struct Pause
    {
        std::chrono::milliseconds duration;
        qsizetype framesBefore;
    };
    void Paused(std::chrono::milliseconds duration) override
    {
        pauses.append({duration, m_emulator.Frames().size()});
    }
    QList<std::chrono::milliseconds::rep> Durations() const;

    QList<Pause> pauses;

private:
    const BusEmulator &m_emulator;
};

class CfgUnitsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A service in the next slot: its q_Id is its number.
    int16_t AddService(int16_t number, const QByteArray &name, int32_t series = 1000,
                       uint8_t button = 0);
    // A queue object in the next slot, d_id 100 + its index; behind the hub object `hub`
    // (an index) when given. The hub members are set up again after each.
    int16_t AddObject(DeviceType type, int number, int address, int16_t hub = -1);
    // The run of `start` to its end; its result.
    bool RunToEnd(const std::function<bool(RunDone)> &start);
    // Each frame the units heard, as "<address>:<letter><data>".
    QList<QByteArray> Heard() const;
    // The letters unit `address` received, in order.
    QByteArray Letters(int address) const;
    QList<ReceivedCommand> Received(int address, char letter) const;

    FakeClock clock;
    LogCapture log{clock};
    CfgFolder folder;
    BusEmulator emulator;
    BusPort port;
    Bus bus{port};
    RunState run;
    std::unique_ptr<HallTables> tables = std::make_unique<HallTables>();
    SystemOptions options;
    Database db{folder.Path(), clock};
    VniTables vni;
    RecordingMap map;
    QueueEngine engine{
        *tables, run, options, bus, db, clock, &vni, {}, MakeProgramProfile(Program::Orvincfg)};
    UnitRunner runner{bus, run};
    PauseLog pauseLog{emulator};
    DeviceUploads uploads{engine, runner, folder.Path(), WithRecorder()};
    HubSetup hubs{engine, runner};

private:
    UnitPauses WithRecorder();
};

} // namespace hall::test
