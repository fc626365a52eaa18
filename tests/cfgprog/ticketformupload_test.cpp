// The configuration program's ticket-form uploads over the emulated bus: the hub in front
// of each dispenser paused around its upload, the pauses around the logo block, a refused
// chunk, and a run to every dispenser that serves only those of type 1.
#include "cfgprog/deviceupload.h"
#include "engine/qman/formuploadjob.h"
#include "engine/shared/ticketform.h"
#include "tests/cfgprog/cfgunitsfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using hall::DeviceType;
using hall::FormUploadError;
using hall::FormUploadJob;
using hall::test::Answer;
using hall::test::UnitKind;

namespace {

constexpr int kPatience = 30000; // ms

class TicketFormUpload : public hall::test::CfgUnitsFixture
{
protected:
    // A form of `length` bytes and a logo block of `logoLength` (LogoCount 1 when any).
    static hall::TicketForm Form(int length, int logoLength)
    {
        hall::TicketForm form;
        form.TicketFormBuffer = QByteArray(length, 'f');
        hall::SetTicketFormChecksum(form.TicketFormBuffer);
        form.LogoDefinitionBlock = QByteArray(logoLength, 'g');
        form.LogoCount = logoLength > 0 ? 1 : 0;
        return form;
    }
    // Runs a job with the configuration program's rules and recorded pauses; its result.
    bool Run(const hall::TicketForm &form, bool withLogo, int16_t target,
             hall::AskToContinue ask = {})
    {
        hall::UnitPauses pauses = hall::CfgUnitPauses();
        pauses.recorder = &pauseLog;
        job = std::make_unique<FormUploadJob>(engine, form, withLogo, pauses,
                                              hall::FormUploadRules{true, true});
        QSignalSpy finished(job.get(), &FormUploadJob::Finished);
        const bool started = target < 0 ? job->StartAll(std::move(ask)) : job->Start(target);
        EXPECT_TRUE(started);
        EXPECT_TRUE(finished.wait(kPatience));
        return !finished.isEmpty() && finished.constFirst().constFirst().toBool();
    }
    // The letters hub `hub` passed on to its members, after each routed "N".
    QByteArray Routed(int hub) const
    {
        QByteArray letters;
        for (const hall::test::ReceivedCommand &c : Received(hub, 'N'))
            letters += c.data.mid(1, 1);
        return letters;
    }

    std::unique_ptr<FormUploadJob> job;
};

} // namespace

TEST_F(TicketFormUpload, BehindAHubTheFormAndLogosGoThroughItWhileItStopsPolling)
{
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    const int16_t d = AddObject(DeviceType::BusDispenser, 6, 40, hub);
    hall::test::EmulatedUnit &unit = emulator.AddUnit(5, UnitKind::Hub);
    hall::test::EmulatedUnit &dispenser = unit.AddMember(40, UnitKind::TicketDispenser);

    const hall::TicketForm form = Form(65, 70);
    EXPECT_TRUE(Run(form, true, d));
    // "J" "0", "L", 64 and 1 bytes in "O", "V" "1", 10 s, "X", "Y" 64 and 6, "Z", 5 s, "J" "1".
    EXPECT_EQ(Letters(5), "JNNNNNNNNJ");
    EXPECT_EQ(Routed(5), "LOOVXYYZ");
    EXPECT_EQ(Received(5, 'J')[0].data, "0");
    EXPECT_EQ(Received(5, 'J')[1].data, "1");
    EXPECT_EQ(dispenser.Uploads().form, form.TicketFormBuffer);
    EXPECT_EQ(dispenser.Uploads().formEndFlag, '1');
    EXPECT_EQ(dispenser.Uploads().logo, form.LogoDefinitionBlock);
    ASSERT_EQ(pauseLog.pauses.size(), 2);
    EXPECT_EQ(pauseLog.pauses[0].duration.count(), 10000);
    EXPECT_EQ(pauseLog.pauses[0].framesBefore, 1 + 4); // after "V"
    EXPECT_EQ(pauseLog.pauses[1].duration.count(), 5000);
    EXPECT_EQ(pauseLog.pauses[1].framesBefore, 1 + 8); // after "Z", before "J" "1"
    EXPECT_FALSE(unit.HubScanStopped());

    // With no logo placed: no "X", "Y", "Z" and no pause at all.
    const qsizetype before = Heard().size();
    pauseLog.pauses.clear();
    EXPECT_TRUE(Run(Form(10, 0), true, d));
    EXPECT_EQ(Heard().size() - before, 1 + 3 + 1); // "J", "L", "O", "V", "J"
    EXPECT_EQ(Routed(5).mid(8), "LOV");
    EXPECT_TRUE(pauseLog.pauses.isEmpty());
}

TEST_F(TicketFormUpload, ARefusedChunkStillEndsTheFormAndFails)
{
    const int16_t d = AddObject(DeviceType::BusDispenser, 6, 32);
    hall::test::EmulatedUnit &dispenser = emulator.AddUnit(32, UnitKind::TicketDispenser);
    dispenser.SetResponder([](const hall::test::ReceivedCommand &c) {
        return c.letter == 'O' ? Answer::Silent() : Answer::Reply({});
    });
    EXPECT_FALSE(Run(Form(65, 70), true, d));
    // Two attempts at the first chunk, then "V"; no logo; nothing for a hub.
    EXPECT_EQ(Letters(32), "LOOV");
    EXPECT_EQ(job->LastError(), FormUploadError::FormData);
    EXPECT_EQ(hall::FormUploadErrorText(job->LastError()), "Send ticket form data error!");
    EXPECT_TRUE(pauseLog.pauses.isEmpty());
}

TEST_F(TicketFormUpload, ARunToAllServesTypeOneAndResumesAFailedHubBeforeAsking)
{
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    AddObject(DeviceType::BusDispenser, 6, 40, hub);
    AddObject(DeviceType::BusDispenserAsking, 7, 33);
    AddObject(DeviceType::BusDispenser, 8, 32);
    hall::test::EmulatedUnit &unit = emulator.AddUnit(5, UnitKind::Hub);
    unit.AddMember(40, UnitKind::TicketDispenser)
        .SetResponder([](const hall::test::ReceivedCommand &c) {
            return c.letter == 'L' ? Answer::Silent() : Answer::Reply({});
        });
    emulator.AddUnit(33, UnitKind::TicketDispenser);
    emulator.AddUnit(32, UnitKind::TicketDispenser);

    // No after the first failure: the hub has started again, nothing else is sent.
    QList<QByteArray> questions;
    EXPECT_FALSE(Run(Form(10, 0), false, -1, [&](const QByteArray &, const QByteArray &question) {
        questions.append(question);
        return false;
    }));
    EXPECT_EQ(Letters(5), "JNNJ"); // "J" "0", two attempts at "L", "J" "1"
    EXPECT_EQ(Received(5, 'J')[1].data, "1");
    EXPECT_FALSE(unit.HubScanStopped());
    EXPECT_EQ(questions,
              (QList<QByteArray>{"Set ticket form to printer #" + tables->QObjects[1].d_name +
                                 " error! Do you want to continue?"}));
    EXPECT_TRUE(Letters(32).isEmpty());

    // Yes: the dispenser on the bus takes it; the one of type 5 never hears a thing.
    EXPECT_FALSE(
        Run(Form(10, 0), false, -1, [](const QByteArray &, const QByteArray &) { return true; }));
    EXPECT_EQ(Letters(32), "LOV");
    EXPECT_TRUE(Letters(33).isEmpty());
}
