// A pause policy for tests: the pauses of the bus routines (DelayMs, Bus::Pause) pass at
// once, each noted with its length, and move a fake clock on by it when given one.
#pragma once

#include "engine/shared/wait.h"
#include "tests/support/fakeclock.h"

#include <QList>

#include <chrono>

namespace hall::test {

// Installed for its lifetime; the policy it replaced comes back at its end.
class InstantPauses final : public PausePolicy
{
public:
    explicit InstantPauses(FakeClock *clock = nullptr)
        : m_clock(clock), m_previous(SetPausePolicy(this))
    {
    }
    ~InstantPauses() override { SetPausePolicy(m_previous); }
    InstantPauses(const InstantPauses &) = delete;
    InstantPauses &operator=(const InstantPauses &) = delete;

    void Pause(std::chrono::milliseconds duration) override
    {
        pauses.append(duration);
        if (m_clock)
            m_clock->Advance(duration);
    }

    QList<std::chrono::milliseconds> pauses;

private:
    FakeClock *m_clock = nullptr;
    PausePolicy *m_previous = nullptr;
};

} // namespace hall::test
