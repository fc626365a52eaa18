// The benchmarks' shared clock, keypad hall and CPU time.
#include "bench/benchsupport.h"

#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "tests/support/busemulator.h"

#include <algorithm>

#include <sys/resource.h>

namespace hall::bench {

void SteppedClock::Advance(std::chrono::milliseconds by)
{
    // Wall time and elapsed time move by the same step, so Now and Elapsed stay in step.
    m_now = m_now.addMSecs(by.count());
    m_elapsed += by;
}

BusGaps::BusGaps(test::BusEmulator &emulator)
{
    m_clock.start();
    // The lambda captures this, so the connection is kept and broken in the destructor.
    m_frames = ::QObject::connect(&emulator, &test::BusEmulator::FrameHandled, [this] {
        const qint64 now = m_clock.elapsed();
        // Gaps count only while measuring and after a first frame, but m_last always moves, so a
        // gap already open when Start is called counts in the phase it ends in.
        if (m_measuring && m_last >= 0)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
}

BusGaps::~BusGaps()
{
    ::QObject::disconnect(m_frames);
}

void BusGaps::Start()
{
    m_measuring = true;
    m_longest = 0;
}

qint64 BusGaps::Longest() const
{
    // Before any frame this is the whole time since construction. With the last frame at 100 ms,
    // longest 30 and the query at 250 ms, the result is 150.
    return m_last < 0 ? m_clock.elapsed() : std::max(m_longest, m_clock.elapsed() - m_last);
}

void AddKeypadHall(HallTables &tables, RunState &run, test::BusEmulator &emulator, int16_t units)
{
    tables.ServiceCount = 1;
    tables.QServices[0].q_Id = 1;
    tables.QServices[0].q_Number = 1;
    // Unit i gets id, number and address i + 1 and serves service index 0; the scan plan visits
    // units in index order.
    for (int16_t i = 0; i < units; ++i) {
        hall::QObject &object = tables.QObjects[i];
        object.d_id = i + 1;
        object.d_Number = static_cast<int16_t>(i + 1);
        object.d_Address = static_cast<uint8_t>(i + 1);
        object.d_Type = DeviceType::BusCounter;
        object.SvcCount = 1;
        object.SvcList[0] = 0;
        emulator.AddUnit(i + 1, test::UnitKind::CounterKeypad);
        tables.ScanPlan.push_back(i);
    }
    tables.QObjectCount = units;
    tables.ScanPlanCount = units;
    run.QueueStarted = true;
    run.ClockCountdown = 10'000; // no date broadcast in the measurement
}

double ProcessCpuSeconds()
{
    rusage usage{};
    // The getrusage result is not checked; a failure leaves the zero-initialised times.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace hall::bench
