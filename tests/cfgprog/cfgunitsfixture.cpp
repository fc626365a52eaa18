// The configuration program's sends on a hall laid out by hand.
#include "tests/cfgprog/cfgunitsfixture.h"

#include "engine/queue/hubtable.h"

#include <QTest>

namespace hall::test {

// The recorded pause lengths in milliseconds, in recording order. framesBefore is dropped.
QList<std::chrono::milliseconds::rep> PauseLog::Durations() const
{
    QList<std::chrono::milliseconds::rep> durations;
    for (const Pause &p : pauses)
        durations.append(p.duration.count());
    return durations;
}

// The configuration program's pauses, reported to pauseLog instead of waited out. pauseLog is
// declared above `uploads`, whose initializer calls this.
UnitPauses CfgUnitsFixture::WithRecorder()
{
    UnitPauses pauses = CfgUnitPauses();
    pauses.recorder = &pauseLog;
    return pauses;
}

// Checks that the emulator is open, then opens the bus port on it at 9600 baud, builds and opens
// the database, and loads the VNI tables. The engine's object map points at `map`, so views get
// recorded.
void CfgUnitsFixture::SetUp()
{
    ASSERT_TRUE(emulator.IsOpen());
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb")));
    ASSERT_TRUE(db.OpenFile(folder.File(QStringLiteral("Corbase.mdb"))));
    ASSERT_TRUE(LoadVniTables(folder.Path(), vni));
    engine.seams.objectMap = &map;
}

void CfgUnitsFixture::TearDown()
{
    db.CloseDatabase();
    port.ClosePort();
}

int16_t CfgUnitsFixture::AddService(int16_t number, const QByteArray &name, int32_t series,
                                    uint8_t button)
{
    // The post-increment gives the next free slot. With no services yet, the first goes to slot 0
    // and ServiceCount becomes 1.
    const int16_t s = tables->ServiceCount++;
    QService &service = tables->QServices[s];
    service.q_Id = number;
    service.q_Number = number;
    service.q_Name = name;
    service.q_Series = series;
    service.q_Button = button;
    service.SeriesIdx = s;
    return s;
}

int16_t CfgUnitsFixture::AddObject(DeviceType type, int number, int address, int16_t hub)
{
    // d_id is 100 plus the slot, so the first object gets 100. A `hub` given as an index is turned
    // into that object's d_id; -1 gives 0.
    const int16_t i = tables->QObjectCount++;
    hall::QObject &o = tables->QObjects[i];
    o.d_id = 100 + i;
    o.d_Number = static_cast<int16_t>(number);
    o.d_Address = static_cast<uint8_t>(address);
    o.d_Type = type;
    o.d_name = "Unit " + QByteArray::number(number);
    o.d_Hubid = hub < 0 ? 0 : tables->QObjects[hub].d_id;
    // Hub membership is rebuilt after every add, so members added later are still picked up.
    SetupHubMembers(*tables, engine.profile);
    return i;
}

// `start` gets a callback that records the end and its result. If start returns false, the run is
// reported and false is returned. After 60 seconds without an end, result stays false.
bool CfgUnitsFixture::RunToEnd(const std::function<bool(RunDone)> &start)
{
    bool ended = false;
    bool result = false;
    if (!start([&](bool ok) {
            ended = true;
            result = ok;
        })) {
        ADD_FAILURE() << "the run did not start";
        return false;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    return result;
}

QList<QByteArray> CfgUnitsFixture::Heard() const
{
    return emulator.Heard();
}

QByteArray CfgUnitsFixture::Letters(int address) const
{
    QByteArray letters;
    // Unit() is not const, hence the cast. An unknown address gives empty letters.
    EmulatedUnit *unit = const_cast<BusEmulator &>(emulator).Unit(address);
    for (const ReceivedCommand &c : unit ? unit->Received() : QList<ReceivedCommand>())
        letters += c.letter;
    return letters;
}

QList<ReceivedCommand> CfgUnitsFixture::Received(int address, char letter) const
{
    return emulator.Received(address, letter);
}

} // namespace hall::test
