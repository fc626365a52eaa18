// Orvinsql, the later build of the main program: Orvin's start routine and engine under
// its own profile (laterbuild/edition.h).
#include "laterbuild/edition.h"
#include "mainapp/ui/programmain.h"

int main(int argc, char **argv)
{
    return hall::RunMainProgram(argc, argv, hall::MakeOrvinsqlProfile(), HALL_PROGRAM_VERSION,
                                HALL_PROGRAM_FILE_VERSION);
}
