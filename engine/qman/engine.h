// What the engine's routines work on: the hall's tables and run state, the options, the
// bus, the database, the clock, the VNI tables and the seams to the program around it.
// References only: the start routine owns every part and makes one QueueEngine for the run;
// each test makes its own. Nothing here is process-wide.
#pragma once

#include "engine/db/halllookups.h"
#include "engine/journal/workjournal.h"
#include "engine/qman/seams.h"
#include "engine/shared/programprofile.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

namespace hall {

class Bus;
class Clock;
class Database;
struct HallTables;
struct RunState;
struct SystemOptions;
struct VniTables;

struct QueueEngine
{
    HallTables &tables;
    RunState &run;
    const SystemOptions &options;
    Bus &bus;
    Database &db;
    const Clock &clock;
    // The display codes of counter messages; none: message texts go out as stored.
    const VniTables *vni = nullptr;
    EngineSeams seams;
    // The running program's rules where the programs differ (the main program's when not
    // given).
    ProgramProfile profile{};
    // Alive as long as the engine (made by the first batch it records): what the database
    // keeps of it (the written-ID hook) holds it weakly and does nothing once the engine is
    // gone.
    std::shared_ptr<const int> alive{};
    // The small tables keys, unit replies and client requests answer from (loaded with
    // the tables by InitQman and ReloadQObjects, and again after the edits that change
    // them): the running hall reads nothing from the database on its thread.
    HallLookups lookups{};
    // The ticket events this run recorded since the day began (those a new day's hall is
    // built from: KeepForTheDay; the renew keeps only the new day's, KeepTheDaysEvents; at
    // most kDayEventsKept), oldest first, and the row IDs their new tickets got once stored:
    // the renew builds the new day's hall from them (what was issued since the day ended)
    // without asking the database.
    std::deque<TicketEvent> dayEvents{};
    std::unordered_map<int32_t, int32_t> dayIds{};

    // The seams, each doing nothing when nobody is there.
    void UpdateQObjectView(int16_t index, int16_t ticket, const QByteArray &text);
    bool NetSendCommand(int16_t workstation, const QByteArray &letters, const QByteArray &data);
    void DispatchAnnouncements();

    // Seconds of the day now, as LastPoll, NetLastSend and ticket issue times keep them.
    float SecondsOfDay() const;
};

// A d_Id or a user's DbId as the 16-bit parameter of the ticket routines. The loader keeps
// only objects whose d_Id fits; a value that does not fit is logged and passed as 0.
int16_t DbId16(int32_t id, const char *what);

} // namespace hall
