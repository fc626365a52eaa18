// The announcer's one report channel.
#include "announcer/audioplayer.h"

#include <cstdio>

namespace hall {

void ReportProblem(const QByteArray &line)
{
    std::fprintf(stderr, "Sonvik: %s\n", line.constData());
    std::fflush(stderr);
}

} // namespace hall
