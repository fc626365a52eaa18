// Breaches of the wait rule (a wait or a bus send started inside a wait). The test main
// makes every breach a test failure; a test that breaks the rule on purpose catches them
// in its scope instead and checks what was reported.
#pragma once

#include "engine/shared/wait.h"

#include <QByteArray>
#include <QList>

namespace hall::test {

// The test main's handler: each breach fails the running test.
void FailTestOnWaitBreach();

class WaitBreachCatcher
{
public:
    WaitBreachCatcher()
        : m_previous(hall::SetWaitBreachHandler(
              [this](const QByteArray &what) { m_breaches.append(what); }))
    {
    }
    ~WaitBreachCatcher() { hall::SetWaitBreachHandler(std::move(m_previous)); }
    WaitBreachCatcher(const WaitBreachCatcher &) = delete;
    WaitBreachCatcher &operator=(const WaitBreachCatcher &) = delete;

    const QList<QByteArray> &Breaches() const { return m_breaches; }

private:
    hall::WaitBreachHandler m_previous;
    QList<QByteArray> m_breaches;
};

} // namespace hall::test
