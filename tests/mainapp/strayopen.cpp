// Loaded into the real program by a test (LD_PRELOAD): a stray open and close of one file
// inside the program, as a desktop's file dialog or a library reading a file to tell its
// type does, and the program stopped right after it. On SIGUSR2 the file named by
// HALL_STRAY_OPEN is opened and closed, which ends every POSIX lock the process holds on it
// (SQLite's among them), and the process stops itself (SIGSTOP) so that nothing of it takes
// them back until the test continues it (SIGCONT). Nothing else of the program changes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

char g_path[4096];

void OpenCloseAndStop(int)
{
    // System calls only: a signal handler.
    const int fd = ::open(g_path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    ::kill(::getpid(), SIGSTOP);
}

__attribute__((constructor)) void Install()
{
    const char *path = std::getenv("HALL_STRAY_OPEN");
    if (path == nullptr || std::strlen(path) >= sizeof g_path)
        return;
    std::strcpy(g_path, path);
    struct sigaction action = {};
    action.sa_handler = OpenCloseAndStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR2, &action, nullptr);
}

} // namespace
