// The server probe's answers on the owner's thread: an answer already on its way when its
// probe was dropped is never taken for the next probe's, which would have the owner wait
// for that probe's login. The logins are the test's own, held and let go by the test.
#include "engine/db/serverprobe.h"

#include "tests/support/printers.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Far longer than any step here takes; only a fault makes a wait reach it.
constexpr std::chrono::seconds kGateDeadline{20};

// A gate a worker waits at until the test opens it (or its deadline passes).
class Gate
{
public:
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kGateDeadline, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(ServerProbe, ADroppedProbesAnswerIsNotTakenForTheNextProbes)
{
    Gate firstStarted;
    Gate firstGo;
    Gate firstEnded;
    Gate secondGo;
    std::atomic<QThread *> firstThread{nullptr};
    std::atomic<bool> secondReturned{false};
    const hall::ProbeLogin login = [&](const hall::ServerAddress &address, int, QString &reached) {
        if (address.host == QLatin1String("first")) {
            firstThread = QThread::currentThread();
            firstStarted.Open();
            firstGo.Wait();
            reached = QStringLiteral("192.0.2.1");
            return true;
        }
        secondGo.Wait();
        secondReturned = true;
        reached = QStringLiteral("192.0.2.2");
        return true;
    };
    QStringList answers;
    hall::ServerProbe probe([&](const QString &reached) { answers << reached; }, login);

    hall::ServerAddress first;
    first.host = QStringLiteral("first");
    probe.Look(first, 2);
    ASSERT_TRUE(firstStarted.Wait());
    // Runs on the worker as it ends, after the probe's own (queued) answer was posted.
    QObject::connect(firstThread.load(), &QThread::finished, [&] { firstEnded.Open(); });
    firstGo.Open();
    ASSERT_TRUE(firstEnded.Wait());

    // The first probe's answer waits in this thread's queue as the owner drops it and
    // looks again.
    probe.Stop();
    hall::ServerAddress second;
    second.host = QStringLiteral("second");
    probe.Look(second, 2);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(secondReturned.load()) << "the owner waited for the second probe's login";
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(probe.Looking());

    secondGo.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 20000));
    EXPECT_EQ(answers, QStringList{QStringLiteral("192.0.2.2")});
    EXPECT_FALSE(probe.Looking());
}

} // namespace
