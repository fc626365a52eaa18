// The hall served from the event loop while a test waits: a scan step on every tick of a
// short timer (skipped inside a wait, as the program's loop skips it), and a quarter of a
// second of fake time after each walk, so every unit of the plan comes due again.
#pragma once

#include "engine/qman/engine.h"
#include "engine/qman/scancycle.h"
#include "engine/queue/runstate.h"
#include "tests/support/fakeclock.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace hall::test {

class ScanRunner final : public ::QObject
{
public:
    // `engine` and `clock` must outlive the runner. Starts the queue and the steps.
    ScanRunner(QueueEngine &engine, FakeClock &clock) : m_engine(engine), m_clock(clock)
    {
        m_engine.run.QueueStarted = true;
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (ScanCycle(m_engine) == ScanStep::WalkEnded)
                m_clock.Advance(kWalkTime);
        });
        m_timer.start(kTick);
    }

private:
    static constexpr std::chrono::milliseconds kTick{5};
    static constexpr std::chrono::milliseconds kWalkTime{250};

    QueueEngine &m_engine;
    FakeClock &m_clock;
    QTimer m_timer;
};

} // namespace hall::test
