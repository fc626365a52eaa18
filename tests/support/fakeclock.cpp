// The fake clock of the tests.
#include "tests/support/fakeclock.h"

namespace hall::test {

FakeClock::FakeClock() : FakeClock(QDateTime(QDate(2026, 12, 7), QTime(9, 0, 0))) {}

FakeClock::FakeClock(const QDateTime &start) : m_now(start) {}

void FakeClock::Advance(std::chrono::milliseconds by)
{
    m_now = m_now.addMSecs(by.count());
    m_elapsed += by;
}

} // namespace hall::test
