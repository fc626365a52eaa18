// The body of main() that Orvin and Orvinsql share: the command line, the application,
// the windows and the start routine, run under the program's profile.
#pragma once

namespace hall {

struct ProgramProfile;

// Runs the main program whose profile is `profile`; `version` is its version (the one its
// entry answers --version with), `fileVersion` the numeric file version its splash and about
// box show. The program folder is ProgramFolder(); SIGTERM closes the program as its
// window's close does. Returns the process's exit code.
int RunMainProgram(int argc, char **argv, const ProgramProfile &profile, const char *version,
                   const char *fileVersion);

} // namespace hall
