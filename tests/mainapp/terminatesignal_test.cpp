// SIGTERM reaches the event loop as a Qt signal, once per arrival, and the handler before
// it comes back afterwards.
#include "mainapp/terminatesignal.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_before = 0;

void Before(int)
{
    g_before = 1;
}

} // namespace

TEST(TerminateSignal, SigtermBecomesReceivedAndThePreviousHandlerReturns)
{
    const auto previous = std::signal(SIGTERM, &Before);
    {
        hall::TerminateSignal terminate;
        ASSERT_TRUE(terminate.IsInstalled());
        QSignalSpy received(&terminate, &hall::TerminateSignal::Received);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(received.wait(10000));
        EXPECT_EQ(received.count(), 1);
        EXPECT_EQ(g_before, 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(received.count() > 1 || received.wait(10000));
        EXPECT_EQ(received.count(), 2);
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(g_before, 1);
    std::signal(SIGTERM, previous);
}
