// CPU time of the benchmark's process, for the cases that measure an idle program.
#pragma once

#include <sys/resource.h>

namespace hall::bench {

// User and system seconds used by this process so far.
inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace hall::bench
