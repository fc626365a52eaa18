// The main() of every program of the hall (engine/shared/programentry.h), built into each
// program by hall_add_program with the program's own HALL_PROGRAM_VERSION.
#include "engine/shared/programentry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        // An answer that cannot be written (standard output closed, a full disk) fails.
        const bool written = std::puts(HALL_PROGRAM_VERSION) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    return hall::ProgramMain(argc, argv);
}
