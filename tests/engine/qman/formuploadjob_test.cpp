// The form upload a step at a time: the hall is served between the steps while the
// dispenser being loaded is left alone, every dispenser takes the form (through its hub),
// and the question after a failed dispenser comes from the event loop, between two uploads.
#include "engine/qman/formuploadjob.h"

#include "engine/bus/busframe.h"
#include "engine/shared/wait.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/engine/qman/scanrunner.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using hall::FormUploadError;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 20000; // ms a test waits for a job to end

// A form of `size` bytes: the checksum, then "A"s.
hall::TicketForm FormOf(int size)
{
    hall::TicketForm form;
    form.TicketFormBuffer = QByteArray(2, '\0') + QByteArray(size - 2, 'A');
    hall::SetTicketFormChecksum(form.TicketFormBuffer);
    return form;
}

class FormUploadJob : public hall::test::EngineFixture
{
protected:
    // Runs the job to its end; Finished's argument.
    bool RunToEnd(hall::FormUploadJob &job)
    {
        QSignalSpy finished(&job, &hall::FormUploadJob::Finished);
        const bool ended = finished.wait(kPatience);
        EXPECT_TRUE(ended);
        return ended && finished.constFirst().constFirst().toBool();
    }
    // Index in the frames the units heard of the first one to `address` with `letter`.
    qsizetype FirstFrame(int address, char letter, qsizetype from = 0) const
    {
        const QList<QByteArray> &frames = emulator.Frames();
        for (qsizetype k = from; k < frames.size(); ++k) {
            if (frames[k].size() > 5 && frames[k].at(1) == hall::AddressChar(address) &&
                frames[k].at(5) == letter)
                return k;
        }
        return -1;
    }

    hall::test::EmulatedUnit &keypad = AddUnit(1, UnitKind::CounterKeypad);
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
};

} // namespace

TEST_P(FormUploadJob, TheHallIsServedBetweenTheStepsButNotTheDispenserBeingLoaded)
{
    KeepOnly({seeded::Counter1, seeded::Dispenser});
    hall::test::ScanRunner scan(engine, m_clock);
    hall::UnitPauses pauses = hall::UnitPauses::NoPauses();
    pauses.afterForm = 500ms; // the scan has the bus to itself meanwhile

    const hall::TicketForm form = FormOf(130);
    hall::FormUploadJob job(engine, form, false, pauses);
    qsizetype framesAtEnd = -1;
    ::QObject::connect(&job, &hall::FormUploadJob::Finished, &job,
                       [&] { framesAtEnd = emulator.Frames().size(); });
    ASSERT_TRUE(job.Start(seeded::Dispenser));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start(seeded::Dispenser)); // one upload at a time
    ASSERT_TRUE(RunToEnd(job));
    EXPECT_EQ(job.Uploaded(), QList<int16_t>{seeded::Dispenser});
    EXPECT_EQ(run.UploadTarget, -1);
    EXPECT_EQ(dispenser.Uploads().form, form.TicketFormBuffer);
    EXPECT_TRUE(dispenser.Uploads().formChecksumOk);

    const qsizetype start = FirstFrame(32, 'L');
    const qsizetype end = FirstFrame(32, 'V');
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    // The keypad was polled during the upload's pause; the dispenser and the broadcast
    // waited for its end.
    const qsizetype keypadPoll = FirstFrame(1, 'Q', end);
    EXPECT_GT(keypadPoll, end);
    EXPECT_LT(keypadPoll, framesAtEnd);
    const qsizetype dispenserPoll = FirstFrame(32, 'Q', start);
    const qsizetype broadcast = FirstFrame(127, 'U', start);
    EXPECT_TRUE(dispenserPoll < 0 || dispenserPoll >= framesAtEnd) << dispenserPoll;
    EXPECT_TRUE(broadcast < 0 || broadcast >= framesAtEnd) << broadcast;
    // Once the upload has ended the dispenser is served again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FirstFrame(32, 'Q', start) >= 0; }, kPatience));
}

TEST_P(FormUploadJob, AFailedDispenserIsAskedAboutBetweenUploadsAndNoEndsThem)
{
    // Two dispensers on the bus; the one behind the hub is not a dispenser here.
    Object(seeded::HubDispenser).d_Type = hall::DeviceType::BusCounter;
    hall::test::EmulatedUnit &asking = AddUnit(33, UnitKind::AskingDispenser);
    dispenser.SetResponder([](const hall::test::ReceivedCommand &) { return Answer::Silent(); });

    struct Case
    {
        const char *name;
        bool answer;
        QList<int16_t> uploaded;
    };
    const Case cases[] = {
        {"No stops before the second dispenser", false, {}},
        {"Yes goes on with it", true, {seeded::AskingDispenser}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype askingHeard = asking.Received().size();
        QList<QByteArray> asked;
        bool askedFromTheLoop = true;
        hall::FormUploadJob job(engine, FormOf(20), false, hall::UnitPauses::NoPauses());
        ASSERT_TRUE(job.StartAll([&](const QByteArray &problem, const QByteArray &question) {
            asked << problem << question;
            askedFromTheLoop = askedFromTheLoop && hall::WaitDepth() == 0 && !bus.BusInUse() &&
                               run.UploadTarget == -1;
            return c.answer;
        }));
        EXPECT_FALSE(RunToEnd(job));
        EXPECT_EQ(asked,
                  (QList<QByteArray>{
                      "Could'n start send ticket form!",
                      "Set ticket form to printer #Dispenser error! Do you want to continue?"}));
        EXPECT_TRUE(askedFromTheLoop);
        EXPECT_EQ(job.LastError(), FormUploadError::FormStart);
        EXPECT_EQ(job.Uploaded(), c.uploaded);
        EXPECT_EQ(asking.Received().size() > askingHeard, c.answer);
    }
}

TEST_P(FormUploadJob, EveryDispenserTakesTheFormTheOneBehindAHubThroughIt)
{
    hall::test::EmulatedUnit &asking = AddUnit(33, UnitKind::AskingDispenser);
    hall::test::EmulatedUnit &hub = AddUnit(5, UnitKind::Hub);
    hall::test::EmulatedUnit &behind = hub.AddMember(34, UnitKind::TicketDispenser);
    const hall::TicketForm form = FormOf(70);
    hall::FormUploadJob job(engine, form, false, hall::UnitPauses::NoPauses());
    bool asked = false;
    ASSERT_TRUE(job.StartAll([&](const QByteArray &, const QByteArray &) { return asked = true; }));
    EXPECT_TRUE(RunToEnd(job));
    EXPECT_FALSE(asked);
    EXPECT_EQ(job.Uploaded(),
              (QList<int16_t>{seeded::Dispenser, seeded::AskingDispenser, seeded::HubDispenser}));
    for (hall::test::EmulatedUnit *unit : {&dispenser, &asking, &behind})
        EXPECT_EQ(unit->Uploads().form, form.TicketFormBuffer);
    ASSERT_FALSE(Received(5, 'N').isEmpty());
    EXPECT_EQ(Received(5, 'N').first().data.left(2), "RL"); // address 34 is "R"
}

TEST_P(FormUploadJob, WithNoDispenserTheJobEndsAtOnceWithoutFailing)
{
    for (int16_t q = 0; q < tables->QObjectCount; ++q)
        Object(q).d_Type = hall::DeviceType::BusCounter;
    hall::FormUploadJob job(engine, FormOf(20), true, hall::UnitPauses::NoPauses());
    ASSERT_TRUE(job.StartAll({}));
    EXPECT_TRUE(RunToEnd(job));
    EXPECT_TRUE(job.Uploaded().isEmpty());
    EXPECT_TRUE(dispenser.Received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, FormUploadJob, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
