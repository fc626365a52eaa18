// Orvinsql, the later build of the main program: Orvin's start routine and engine under
// its own profile (laterbuild/edition.h).
// "--no-start-pauses" skips the splash wait and the units' fixed start pauses, for emulated
// units only (mainapp/orvincommandline.h).
#include "engine/shared/programentry.h"
#include "laterbuild/edition.h"
#include "mainapp/ui/programmain.h"

int hall::ProgramMain(int argc, char **argv)
{
    return hall::RunMainProgram(argc, argv, hall::MakeOrvinsqlProfile(), HALL_PROGRAM_VERSION,
                                HALL_PROGRAM_FILE_VERSION);
}
