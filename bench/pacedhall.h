// The hall of the benchmarks that watch the bus while the program does something else: its
// own SQLite database in a temporary folder, `units` counter keypads on the emulated bus
// with their replies paced at 9600 baud as a real line makes them, and the queue engine over
// them. A benchmark runs it with a MainLoop on `engine` and `port`.
#pragma once

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/db/sqllogin.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "tests/support/busemulator.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace hall::bench {

struct PacedKeypadHall
{
    // On its own SQLite database, or on the one `login` names.
    explicit PacedKeypadHall(int16_t units, const SqlLogin &login = SqlLogin());

    QTemporaryDir dir;
    Database db;
    test::BusEmulator emulator;
    BusPort port;
    Bus bus{port};
    std::unique_ptr<HallTables> tables = std::make_unique<HallTables>();
    RunState run;
    SystemOptions options;
    UniVniTable uni;
    QueueEngine engine{*tables, run, options, bus, db, db.clock(), nullptr, {}};
    // The database and the port opened.
    bool opened = false;
};

} // namespace hall::bench
