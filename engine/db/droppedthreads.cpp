// Dropped worker threads, deleted once they have ended.
#include "engine/db/droppedthreads.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace hall {

namespace {

std::vector<QThread *> &Dropped()
{
    static std::vector<QThread *> dropped;
    return dropped;
}

void Reap(bool waitForRunning)
{
    std::erase_if(Dropped(), [waitForRunning](QThread *thread) {
        if (!waitForRunning && !thread->isFinished())
            return false;
        thread->wait();
        delete thread;
        return true;
    });
}

void ReapAll()
{
    Reap(true);
}

} // namespace

void DropThread(QThread *thread)
{
    static const bool reapAtExit = [] {
        qAddPostRoutine(ReapAll);
        return true;
    }();
    Q_UNUSED(reapAtExit);
    Dropped().push_back(thread);
    Reap(false);
}

void ReapDroppedThreads()
{
    Reap(false);
}

} // namespace hall
