// The rules each program selects.
#include "engine/shared/programprofile.h"

namespace hall {

namespace {

// The later build's file description; its last word is the build number.
const char kOrvinsqlDescription[] = "Zel Queue Management System, build 6";
// The kiosk program of the hall, in the program folder.
const char kKioskProgram[] = "Tapkio";

} // namespace

ProgramProfile MakeProgramProfile(Program program)
{
    ProgramProfile profile;
    profile.program = program;
    // The later build: its own option keys, the wider printer logo (640 rather than 576 dots), and
    // the description whose last word gives "-build6" in the version line.
    if (program == Program::Orvinsql) {
        profile.optionKeys = OptionKeySet::LaterMainProgram;
        profile.operatorDescriptions = true;
        profile.fourDigitWorkstations = true;
        profile.stampServedTypesOnly = true;
        profile.restoreServiceCurTicket = true;
        profile.logoMaxWidth = 640;
        profile.laterDesignerLists = true;
        profile.displayTestControls = true;
        profile.drawnSimulatorKeys = true;
        profile.vniPairMapColumn = true;
        profile.beforeSplashLine = false;
        profile.fileDescription = kOrvinsqlDescription;
        profile.kioskProgram = kKioskProgram;
        profile.minimizeWord = true;
        profile.renewDateDayFirst = true;
        profile.dailyShutdown = true;
        profile.sqlBuildInfo = true;
    }
    // Orvin returns here with the struct's defaults and only its program set; Orvinsql returns
    // with the later build's rules set above.
    if (program != Program::Orvincfg)
        return profile;
    // Only Orvincfg reaches this point; it takes none of the later build's rules, only the
    // overrides below.
    profile.optionKeys = OptionKeySet::ConfigProgram;
    // Without the pseudo-service, NoServiceSlot gives 0 and ServiceSlots gives 64.
    profile.unknownService = false;
    profile.storedOrder = true;
    profile.byteObjectNumbers = true;
    profile.netDisplayTables = false;
    profile.anyHubMember = true;
    profile.planBehindHubs = true;
    profile.configQueueWindow = true;
    profile.restoreByServiceId = true;
    profile.routedSeriesFromOne = false;
    profile.serviceDisplaysAllTypes = true;
    profile.scanPlanRequired = true;
    profile.hubScanPause = true;
    profile.printerModelFromMenu = true;
    profile.resetClearsCounters = false;
    // After a reset, the configuration program's single series continues at 1001 rather than 1.
    profile.singleSeriesAfterReset = 1001;
    return profile;
}

} // namespace hall
