// The engine test fixture.
#include "tests/engine/qman/enginefixture.h"

#include "engine/db/ticketprocs.h"

namespace hall::test {

void EngineFixture::SetUp()
{
    m_clock.SetNow(QDateTime(QDate(2026, 4, 5), QTime(8, 30, 15)));
    SeededHallFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(emulator.IsOpen());
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    engine.seams.objectMap = &seams;
    engine.seams.network = &seams;
    engine.seams.announcer = &seams;
    run.QueueStarted = true;
}

void EngineFixture::TearDown()
{
    port.ClosePort();
    SeededHallFixture::TearDown();
}

EmulatedUnit &EngineFixture::AddUnit(int address, UnitKind kind)
{
    return emulator.AddUnit(address, kind);
}

void EngineFixture::KeepOnly(std::initializer_list<int16_t> alive)
{
    for (int16_t q = 0; q < tables->QObjectCount; ++q)
        Object(q).Active = false;
    for (int16_t q : alive)
        Wake(q);
}

QList<ReceivedCommand> EngineFixture::Received(int address, char letter) const
{
    QList<ReceivedCommand> found;
    EmulatedUnit *unit = const_cast<BusEmulator &>(emulator).Unit(address);
    if (!unit)
        return found;
    for (const ReceivedCommand &c : unit->Received())
        if (c.letter == letter)
            found.append(c);
    return found;
}

TicketItem EngineFixture::Issue(int16_t s, int16_t number, float issueTime, bool emergency)
{
    QService &service = tables->QServices[s];
    TicketItem t;
    t.TicketNo = number;
    t.SvcIdx = s;
    t.IssueTime = issueTime;
    t.Emergency = emergency;
    t.Chain = service.q_Next;
    t.TicketDBID =
        AddTicket(m_db, number, static_cast<int16_t>(service.q_Id), 0, 0,
                  ";0" + QByteArray::number(service.q_Number) + service.q_Next, 0, emergency);
    EXPECT_NE(t.TicketDBID, 0);
    EXPECT_TRUE(RingEnqueue(t, emergency ? service.EmergencyQ : service.NormalQ));
    return t;
}

QVariant EngineFixture::Scalar(const char *sql, const QVariantList &values)
{
    return DbFixture::Scalar(QString::fromUtf8(sql), values);
}

} // namespace hall::test
