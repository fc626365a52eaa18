// The styled information tables in the running engine, on both database engines: the
// loader makes the style of [System] MainStyle for every main display, the counter keys'
// AddInfoQueue stores each display's stored text (a recent-call table's longer form with
// its position), a restart brings the tables back exactly, and the failures of
// AddInfoQueue are logged without keeping the call from the other displays.
#include "engine/qman/counterdisplay.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/infotable.h"
#include "laterbuild/edition.h"
#include "laterbuild/inftbl1.h"
#include "laterbuild/inftbl3.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

class StyledHall : public hall::test::EngineFixture
{
protected:
    // The hall rebuilt by Orvinsql's rules with `style`; main display 1 shows counters 1
    // (direction 2), 2 (1) and the software counter 12 (3); a main-display PC (d_Id 11)
    // shows counter 1 too.
    void Rebuild(int16_t style)
    {
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type",
                                   "d_name", "d_Number", "d_VoiceLocal", "d_HubId")
                               VALUES (11, 1, 101, 4, 'Display PC', 62, 1, 0))"));
        Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                               VALUES (5, 2, 1), (5, 9, 3), (11, 1, 4))"));
        options.MainStyle = style;
        engine.profile = hall::MakeOrvinsqlProfile();
        ASSERT_TRUE(hall::InitQman(engine));
        ASSERT_EQ(tables->QObjectCount, seeded::kObjects + 1);
    }
    QByteArray LastInfo(int32_t dId)
    {
        return Scalar(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)", {dId}).toByteArray();
    }
    static constexpr int16_t kDisplayPc = seeded::kObjects; // d_Id 11
};

template <typename Style> bool Holds(const hall::QObject &object)
{
    return dynamic_cast<const Style *>(object.InfTbl.get()) != nullptr;
}

} // namespace

TEST_P(StyledHall, EveryMainDisplayGetsTheTableOfTheStyle)
{
    Rebuild(1);
    for (int16_t q : {seeded::MainDisplay, seeded::HubDisplay, kDisplayPc}) {
        SCOPED_TRACE(q);
        EXPECT_TRUE(Holds<hall::clsInfTbl1>(Object(q)));
        EXPECT_EQ(Object(q).InfTbl->Name(), Object(q).d_name);
        EXPECT_EQ(Object(q).InfTbl->GetStrInf(0).size(), 3 * hall::kInfoItemSize);
    }
    for (int16_t q : {seeded::Counter1, seeded::Dispenser, seeded::Hub, seeded::SoftCounter})
        EXPECT_FALSE(Object(q).InfTbl) << q;
}

TEST_P(StyledHall, RecentCallTableIsStoredAndComesBackAfterARestart)
{
    Rebuild(2);
    ASSERT_TRUE(Holds<hall::clsInfTbl3>(Object(seeded::MainDisplay)));
    hall::AddInfoQueue(engine, seeded::Counter1, 10);
    hall::AddInfoQueue(engine, seeded::Counter2, 11);
    hall::AddInfoQueue(engine, seeded::SoftCounter, 12);
    hall::AddInfoQueue(engine, seeded::Counter2, 13);

    const hall::InfoTable &table = *Object(seeded::MainDisplay).InfTbl;
    const QByteArray shown = "0010012"
                             "0012123"
                             "0013021";
    EXPECT_EQ(table.GetStrInf(0), shown);
    EXPECT_EQ(LastInfo(5), "0010012"
                           "0010012"
                           "0012123"
                           "0013021"
                           ":0");
    // The hub's display shows counter 2 alone: its first line was taken out.
    const QByteArray empty = QByteArray(6, '\x16') + '\x1b';
    EXPECT_EQ(LastInfo(10), empty + "0013021" + empty + empty + ":2");
    EXPECT_EQ(LastInfo(11), Object(kDisplayPc).InfTbl->GetStrInfS(0));

    AddUnit(40, UnitKind::MainDisplay);
    ASSERT_TRUE(hall::RefreshDisplay(engine, seeded::MainDisplay));
    EXPECT_EQ(Received(40, 'H').last().data, "000F" + shown);

    hall::QueueEngine &again = Restart();
    const hall::InfoTable &restored = *restartedTables->QObjects[seeded::MainDisplay].InfTbl;
    EXPECT_EQ(restored.GetStrInfS(0), LastInfo(5));
    ASSERT_TRUE(hall::RefreshDisplay(again, seeded::MainDisplay));
    EXPECT_EQ(Received(40, 'H').last().data, "0000" + shown);
}

TEST_P(StyledHall, AddInfoQueueFailuresAreLoggedAndTheOtherDisplaysWritten)
{
    Rebuild(2);
    const QByteArray before = LastInfo(10);
    for (int16_t q : {int16_t{-1}, int16_t{64}})
        hall::AddInfoQueue(engine, q, 5);
    EXPECT_TRUE(LogText().contains("AddInfoQueue_err: counter index -1 is outside 0..63"));
    EXPECT_TRUE(LogText().contains("AddInfoQueue_err: counter index 64 is outside 0..63"));
    EXPECT_EQ(LastInfo(10), before);

    // Main display 1's row is gone: its stored copy fails, the displays after it are
    // still written.
    Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Id" = 5)"));
    hall::AddInfoQueue(engine, seeded::Counter2, 11);
    EXPECT_TRUE(LogText().contains("AddInfoQueue_err: LastInfo of display 'Main display'"));
    EXPECT_EQ(LastInfo(10), Object(seeded::HubDisplay).InfTbl->GetStrInfS(0));
    EXPECT_TRUE(LastInfo(10).startsWith("0011021"));
    EXPECT_EQ(LastInfo(11), Object(kDisplayPc).InfTbl->GetStrInfS(0));
}

INSTANTIATE_TEST_SUITE_P(Engines, StyledHall,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
