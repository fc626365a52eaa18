// The rules of the queue configuration window that need no database: Build Auto's blocks
// and the Order of a unit added by hand, and which window each profile gets.
#include "setup/queuesetup.h"

#include "engine/db/database.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <numeric>
#include <utility>

using hall::ScanPlanEntry;

namespace {

std::vector<int32_t> Ids(int32_t first, int count)
{
    // Fills `count` consecutive ids starting at `first`. A count of 0 gives an empty list.
    std::vector<int32_t> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// The plan as (d_Id, Order) pairs, for readable failures.
std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<ScanPlanEntry> &plan)
{
    // Pairs keep the plan's order, so a misplaced entry shows up in the failure output.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const ScanPlanEntry &e : plan)
        pairs.emplace_back(e.d_Id, e.Order);
    return pairs;
}

} // namespace

TEST(BuildAutoScanOrder, DispensersOpenEveryBlockOfSevenOtherUnits)
{
    // Dispensers are d_Id 1.., other units 101..; expected plans worked out by hand.
    struct Case
    {
        const char *name;
        int dispensers;
        int others;
        std::vector<std::pair<int32_t, int32_t>> plan;
    };
    // Trace of the first case: dispensers 1 and 2 take Orders 1–2 and counters 101–107 take 3–9.
    // The dispensers then come again at 10–11, and 108–110 take 12–14. Order rises by one with
    // every entry. The dispensers open a block only when another unit follows them: seven counters
    // give one block, eight give two, and no other unit at all gives an empty plan.
    const Case cases[] = {
        {"two dispensers, ten counters",
         2,
         10,
         {{1, 1},
          {2, 2},
          {101, 3},
          {102, 4},
          {103, 5},
          {104, 6},
          {105, 7},
          {106, 8},
          {107, 9},
          {1, 10},
          {2, 11},
          {108, 12},
          {109, 13},
          {110, 14}}},
        {"one dispenser, seven counters",
         1,
         7,
         {{1, 1}, {101, 2}, {102, 3}, {103, 4}, {104, 5}, {105, 6}, {106, 7}, {107, 8}}},
        {"one dispenser, eight counters",
         1,
         8,
         {{1, 1},
          {101, 2},
          {102, 3},
          {103, 4},
          {104, 5},
          {105, 6},
          {106, 7},
          {107, 8},
          {1, 9},
          {108, 10}}},
        {"no dispenser", 0, 3, {{101, 1}, {102, 2}, {103, 3}}},
        {"dispensers but no other unit", 2, 0, {}},
        {"nothing", 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pairs(hall::BuildAutoScanOrder(Ids(1, c.dispensers), Ids(101, c.others))),
                  c.plan);
    }
}

TEST(AddedScanRowOrder, TakesTheSelectedRowsOrderElseTheUnitsNumber)
{
    // A null selection falls back to the unit's number, 12.
    EXPECT_EQ(hall::AddedScanRowOrder(QVariant(), 12), 12);
    EXPECT_EQ(hall::AddedScanRowOrder(QVariant(7), 12), 7);
    // An Order of 0 from the selected row is used as it is, not treated as missing.
    EXPECT_EQ(hall::AddedScanRowOrder(QVariant(0), 12), 0);
}

TEST(AddServiceCounter, AMissingSelectionIsRefusedAndAFailureIsNoSuccess)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::LogWriter log(dir.Path(), clock);
    // The writer is installed globally so the failed statements can be logged. It is removed at
    // the end, before the local `log` is destroyed.
    hall::SetLogWriter(&log);
    hall::Database closed(dir.Path(), clock); // never opened: every statement fails
    const struct
    {
        int32_t qId, dId;
        hall::AddLinkOutcome outcome;
        // Either id being 0 counts as no selection and is refused without a database call. With
        // both set, the call reaches the closed database, fails, and reports Failed.
        QString text;
    } cases[] = {
        {0, 3, hall::AddLinkOutcome::NoSelection,
         QStringLiteral("Must Select Service and Counter in Lists!")},
        {2, 0, hall::AddLinkOutcome::NoSelection,
         QStringLiteral("Must Select Service and Counter in Lists!")},
        {2, 3, hall::AddLinkOutcome::Failed,
         QStringLiteral("The service-counter link could not be saved.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.qId << "/" << c.dId);
        const hall::AddLinkOutcome outcome = hall::AddServiceCounter(closed, c.qId, c.dId);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(hall::AddLinkOutcomeText(outcome), c.text);
    }
    hall::SetLogWriter(nullptr);
}

// The window's rules follow the profile's named rules, whichever program carries them.
TEST(MakeQueueWindowRules, FollowsTheProfilesRulesNotTheProgramsName)
{
    using hall::Program;
    using hall::ProgramProfile;
    // The profile starts from a program's own profile with only the window flag flipped, to show
    // the rules follow the flag and not the program.
    const auto profileOf = [](Program program, bool configWindow) {
        ProgramProfile profile = hall::MakeProgramProfile(program);
        profile.configQueueWindow = configWindow;
        return profile;
    };
    const struct
    {
        const char *name;
        ProgramProfile profile;
        bool configWindow;
    } cases[] = {
        {"main program", hall::MakeProgramProfile(Program::Orvin), false},
        {"later build", hall::MakeProgramProfile(Program::Orvinsql), false},
        {"configuration program", hall::MakeProgramProfile(Program::Orvincfg), true},
        {"main program with the configuration window", profileOf(Program::Orvin, true), true},
        {"configuration program without it", profileOf(Program::Orvincfg, false), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The priority tab is the opposite of the flag, and both other rules equal it.
        const hall::QueueWindowRules rules = hall::MakeQueueWindowRules(c.profile);
        EXPECT_EQ(rules.priorityTab, !c.configWindow);
        EXPECT_EQ(rules.configColumns, c.configWindow);
        EXPECT_EQ(rules.linkCountersOnly, c.configWindow);
    }
}
