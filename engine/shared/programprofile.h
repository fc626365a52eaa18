// Which program of the hall is running, and the rules that choice selects in the routines
// the programs share (the option keys, the loaders, the lookups). A small value: each
// program's main.cpp makes one and the start routine passes it down beside SystemOptions;
// each test makes its own. Never a process-wide setting.
#pragma once

#include <cstdint>
#include <memory>

namespace hall {

class InfoTable;

// Makes the information table of a main display for the style [System] MainStyle names.
using InfoTableFactory = std::shared_ptr<InfoTable> (*)(int16_t mainStyle);

enum class Program : uint8_t {
    Orvin,    // the main program
    Orvinsql, // the later build of the main program: the same start routine and engine
    Orvincfg, // the configuration program: no queue runs, it works on a chosen file
};

// The Corsys.ini keys a program's option loader reads (and the option lines it logs).
enum class OptionKeySet : uint8_t {
    MainProgram,      // with the queue's own keys and the database login
    LaterMainProgram, // the main program's without [options] MsgDelay, then [System]
                      // MainStyle and ShutdownLCD
    ConfigProgram,    // without them, with the hub option FromToval
};

struct ProgramProfile
{
    Program program = Program::Orvin;
    OptionKeySet optionKeys = OptionKeySet::MainProgram;

    // Slot 63 of QServices holds the pseudo-service "Unknown" and the service loaders stop
    // before it; a service lookup by number that finds nothing answers slot 63. Without
    // it every slot holds a real service and such a lookup answers slot 0.
    bool unknownService = true;
    // The configuration tables load in the order their rows were stored (their IDs), the
    // service links of a counter without regard to q_priority. Otherwise services load by
    // q_Number, objects by d_Id and links by q_priority.
    bool storedOrder = false;
    // d_Number is held in one byte: a Display row whose number is outside 0..255 is not
    // loaded. Otherwise a 16-bit number.
    bool byteObjectNumbers = false;
    // Main-display PCs (d_Type 4) get an information table as bus main displays do.
    bool netDisplayTables = true;
    // The main displays' tables come from this, by [System] MainStyle; null gives every
    // display a clsInfTbl. The engine knows no other style: the program that offers them
    // sets it (MakeProgramProfile leaves it null).
    InfoTableFactory makeInfoTable = nullptr;
    // Hub membership as the configuration program keeps it: bus hubs (d_Type 3) only, each
    // with every object that names it as a member, and every object that names a hub
    // reaching it, but only from its member row: a unit left out of a full hub is sent
    // nothing. Otherwise bus and network hubs with their counter units as members, and
    // only units that can sit on a bus hub reaching one.
    bool anyHubMember = false;
    // The scan plan keeps the units behind a hub too (no queue runs over it).
    bool planBehindHubs = false;
    // The queue window as the configuration program shows it: no "Service Priority" tab,
    // the grid columns with every id, and only counter units linked to a service
    // (QueueWindowRules, setup/queuesetup.h).
    bool configQueueWindow = false;
    // Waiting tickets come back to the queues of their rData ServiceId; otherwise along
    // their route chain.
    bool restoreByServiceId = false;
    // With RoutedSeries, a routed service with no ticket today starts its own count at 1
    // (its tickets draw from its target's series); otherwise at q_Series + 1 like others.
    bool routedSeriesFromOne = true;
    // The counters a service table names for a service are its linked objects of every
    // device type; otherwise only its counter units and software counters.
    bool serviceDisplaysAllTypes = false;
    // Building the tables (InitQman) succeeds only when the scan plan has an entry.
    bool scanPlanRequired = false;
    // The hub in front of a dispenser stops polling its units ("J" "0") while the dispenser
    // takes its tables, and starts again ("J" "1") after.
    bool hubScanPause = false;
    // The printer model is the one chosen in a menu (RunState's PrinterZR, PrinterT81,
    // PortDB25); otherwise [options] PrinterType.
    bool printerModelFromMenu = false;
    // A system reset also empties the counters' own rings and clears their current tickets.
    bool resetClearsCounters = true;
    // The next number of the single ticket series after a system reset.
    int16_t singleSeriesAfterReset = 1;
    // The later build's schema: its opens bring the database up to it (Users.UserDesc,
    // Message.MsgText at 128: engine/db/laterschema.h), and the operator list shows and
    // edits each operator's description.
    bool operatorDescriptions = false;
    // Registration "A" names the workstation with four hexadecimal digits, a signed 16-bit
    // number that can name any object's d_Number; otherwise two.
    bool fourDigitWorkstations = false;

    // The later build's engine, designer and bus rules (Orvinsql).
    // Each service loop stamps LastPoll only on the objects it serves: the scan walk the bus
    // units (types 0, 1, 2, 3 and 5), the network loop the network objects (4, 6, 7, 9 and
    // 10). Otherwise the scan walk stamps every plan entry it meets.
    bool stampServedTypesOnly = false;
    // At start and renew each counter's restored ticket is also the number now called of
    // its service (the last counter in table order wins).
    bool restoreServiceCurTicket = false;
    // The widest printer logo, in dots, of the designer, the logo editor and the compiler
    // (the height limit is the same for both).
    int16_t logoMaxWidth = 576;
    // The designer's field list without "Time wait ", its printer family 1 "EPSON,CITIZEN".
    bool laterDesignerLists = false;
    // The device test window has "Test RF Display" and the display unit's buttons.
    bool displayTestControls = false;
    // The dispenser simulator draws its keys with the service numbers.
    bool drawnSimulatorKeys = false;
    // UniVni.zdb's pair list is read from VNIvowelMap; otherwise from VNIvowels.
    bool vniPairMapColumn = false;

    // The later build's start, options and schedule (Orvinsql).
    // The start writes the milestone "before splash" before its splash window.
    bool beforeSplashLine = true;
    // The program's file description, whose last word is its build: the option loader
    // logs "Orvin=<version>-build<word>" before the option lines. None: no such line.
    const char *fileDescription = nullptr;
    // The kiosk program the start runs from the program folder when a file of exactly this
    // name is there (never waited for, watched or stopped). None: no kiosk.
    const char *kioskProgram = nullptr;
    // "minimize" anywhere in the command line, in any case, hides the main window at the
    // end of the start.
    bool minimizeWord = false;
    // [System] Renew is written as "dd-mm-yyyy"; otherwise as the fixed short date.
    bool renewDateDayFirst = false;
    // [SCHEDULE] AutoShutDown and ShutDownTime: the daily power-off of the PC by the
    // schedule check, and their frame in the daily scheduler window.
    bool dailyShutdown = false;
    // The about box's hidden build information has the line "-SQL".
    bool sqlBuildInfo = false;

    // The slot a service lookup by number answers when no loaded service has the number.
    // (63 is the pseudo-service's slot, 64 the table's size: kUnknownServiceIdx and
    // kServiceSlots of halltables.h, which the loaders check against these.)
    constexpr int16_t NoServiceSlot() const { return unknownService ? int16_t{63} : int16_t{0}; }
    // How many services the loaders take.
    constexpr int16_t ServiceSlots() const { return unknownService ? int16_t{63} : int16_t{64}; }
};

// The profile of each program.
ProgramProfile MakeProgramProfile(Program program);

} // namespace hall
