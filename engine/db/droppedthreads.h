// Worker threads whose owner no longer wants their answer and never waits for them (a
// server probe, an open of the hall's connection): each ends within the bounds of its own
// calls and is deleted once it has, at the next drop or start of such a worker, or at the
// latest when the application object goes.
#pragma once

#include <functional>

class QThread;

namespace hall {

// Takes `thread` (running or ended) to delete once it has ended; `ended`, when given, runs
// then, before the thread is deleted (it deletes what lived on the thread).
void DropThread(QThread *thread, std::function<void()> ended = {});
// Deletes the dropped threads that have ended; never waits for one.
void ReapDroppedThreads();

} // namespace hall
