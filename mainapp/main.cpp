// Orvin, the main program: runs the hall's queue, its bus, its database and its client
// and voice servers. One instance per user session.
// "--no-start-pauses" skips the splash wait and the units' fixed start pauses, for emulated
// units only (mainapp/orvincommandline.h).
#include "engine/shared/programentry.h"
#include "engine/shared/programprofile.h"
#include "mainapp/ui/programmain.h"

int hall::ProgramMain(int argc, char **argv)
{
    return hall::RunMainProgram(argc, argv, hall::MakeProgramProfile(hall::Program::Orvin),
                                HALL_PROGRAM_VERSION, HALL_PROGRAM_FILE_VERSION);
}
