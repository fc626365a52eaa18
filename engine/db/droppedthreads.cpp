// Dropped worker threads, deleted once they have ended.
#include "engine/db/droppedthreads.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>
#include <vector>

namespace hall {

namespace {

// One dropped thread and what runs once it has ended: `ended` is called after `wait()` and before
// the thread is deleted, so it can delete what lived on that thread.
struct DroppedThread
{
    QThread *thread;
    std::function<void()> ended;
};

std::vector<DroppedThread> &Dropped()
{
    static std::vector<DroppedThread> dropped;
    return dropped;
}

// Reaps the dropped threads and erases their entries from the list. With `waitForRunning` false, a
// thread still running is kept, so `wait()` only meets finished threads and returns at once. With
// true, it blocks on each.
void Reap(bool waitForRunning)
{
    std::erase_if(Dropped(), [waitForRunning](const DroppedThread &dropped) {
        if (!waitForRunning && !dropped.thread->isFinished())
            return false;
        dropped.thread->wait();
        if (dropped.ended)
            dropped.ended();
        delete dropped.thread;
        return true;
    });
}

void ReapAll()
{
    Reap(true);
}

} // namespace

void DropThread(QThread *thread, std::function<void()> ended)
{
    // Registers ReapAll on the first drop, and only once. When the application object goes, it
    // waits for every thread still listed.
    static const bool reapAtExit = [] {
        qAddPostRoutine(ReapAll);
        return true;
    }();
    Q_UNUSED(reapAtExit);
    Dropped().push_back({thread, std::move(ended)});
    Reap(false);
}

void ReapDroppedThreads()
{
    Reap(false);
}

} // namespace hall
