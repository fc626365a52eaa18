// The entry every program of the hall starts through. hall_add_program
// (cmake/Programs.cmake) builds programentry.cpp into each program: its main() answers
// `--version` as the first word (the words after it are not read) with the version on
// standard output, one line, and exit 0, before the program opens anything (no application
// object, no window, no file, no port); otherwise it hands the whole command line to the
// program's own ProgramMain, which its main.cpp defines in place of main(). A main.cpp that
// defines main() itself does not link, so no program can leave the answer out.
#pragma once

namespace hall {

// The program itself, with the command line main() was given.
int ProgramMain(int argc, char **argv);

} // namespace hall
