// The report rows' compact store: every value comes back as it went in, type and all, and
// a row still reads as a QVariantList.
#include "engine/reports/reportrows.h"

#include <QDateTime>

#include <gtest/gtest.h>

using hall::ReportRowStore;

TEST(ReportRowStore, EveryValueComesBackWithItsType)
{
    // The milliseconds (45) are included so a store that keeps times only to the second would
    // fail.
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
    struct Case
    {
        const char *name;
        QVariant value;
    };
    // The texts shaped like a time or a day must come back as text, not be turned into a QDateTime
    // or QDate.
    const Case cases[] = {
        {"int", QVariant(17)},
        {"negative long long", QVariant(qlonglong(-5'000'000'000))},
        {"local time", QVariant(local)},
        {"ISO text of a time", QVariant(QStringLiteral("2024-03-05T09:07:03.045"))},
        {"text that looks almost like a time", QVariant(QStringLiteral("2024-03-05T09:07:03"))},
        {"day text", QVariant(QStringLiteral("2024-03-05"))},
        {"name", QVariant(QStringLiteral("Qua\u00e0y 1"))},
        {"empty text", QVariant(QString())},
        {"null text", QVariant(QMetaType(QMetaType::QString))},
        {"null number", QVariant(QMetaType(QMetaType::LongLong))},
        {"invalid", QVariant()},
        {"double", QVariant(2.5)},
        {"UTC time", QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC))},
        {"date", QVariant(QDate(2024, 3, 5))},
    };
    ReportRowStore store;
    QVariantList row;
    for (const Case &c : cases)
        row << c.value;
    // The same row is stored twice, so a second row cannot read values that belong to the first.
    store.push_back(row);
    store.push_back(row);
    ASSERT_EQ(store.size(), 2u);
    for (std::size_t r = 0; r < store.size(); ++r) {
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].name);
            const QVariant back = store[r].value(i);
            // The type id is checked apart from equality, because QVariant equality can hold
            // across numeric types.
            EXPECT_EQ(back.typeId(), cases[i].value.typeId());
            // Nullness is checked on its own, so a null value and an empty or zero one are not
            // taken for each other.
            EXPECT_EQ(back.isNull(), cases[i].value.isNull());
            EXPECT_EQ(back, cases[i].value);
        }
    }
    EXPECT_EQ(QVariantList(store[1]), row);
    // Reading past the row's width gives an invalid QVariant, not an error.
    EXPECT_FALSE(store[0].value(int(std::size(cases))).isValid()) << "past the row's end";
}

TEST(ReportRowStore, RowsOfOtherWidthsAndReplacement)
{
    ReportRowStore store;
    store.push_back({1, QStringLiteral("a"), 3});
    // The first row's width of three holds for the rows after it. Missing cells read as invalid
    // QVariants.
    store.push_back({2});                            // short: the rest is null
    store.push_back({3, QStringLiteral("c"), 5, 6}); // long: the extra value is dropped
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(QVariantList(store[1]), QVariantList({2, QVariant(), QVariant()}));
    EXPECT_EQ(QVariantList(store[2]), QVariantList({3, QStringLiteral("c"), 5}));
    int sum = 0;
    // Iteration yields each row as a QVariantList; first cells 1 + 2 + 3 give 6.
    for (const QVariantList &values : store)
        sum += values.value(0).toInt();
    EXPECT_EQ(sum, 6);

    // Assigning a vector replaces every earlier row.
    store = std::vector<QVariantList>{{QStringLiteral("x")}};
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].value(0), QVariant(QStringLiteral("x")));
    store.clear();
    EXPECT_TRUE(store.empty());
}

// Rows filled cell by cell (a prepared name, a time from its packed fields) and put in
// another order in place: each row comes back whole at its new place, through permutations
// of one long cycle, several short ones and fixed points.
TEST(ReportRowStore, CellsAppendedOneByOneAndRowsReordered)
{
    // After Reorder, the row at position i is the old row order[i]. The orders cover one
    // five-cycle, pairs swapped around a fixed point, and the identity.
    const std::vector<std::vector<std::uint32_t>> orders = {
        {4, 0, 1, 2, 3}, {1, 0, 3, 2, 4}, {0, 1, 2, 3, 4}, {2, 4, 0, 3, 1}};
    for (const auto &order : orders) {
        ReportRowStore store;
        // With the width set, every three appended cells close one row, so 15 cells give five
        // rows.
        store.SetWidth(3);
        // The name is prepared once and appended to all five rows.
        const ReportRowStore::Cell name = store.Prepare(QVariant(QStringLiteral("Qua\u00e0y 1")));
        for (int r = 0; r < 5; ++r) {
            store.Append(QVariant(r));
            store.Append(name);
            // The last field is milliseconds; for example, r = 3 gives the text
            // "2024-03-05T09:03:00.007". Odd rows ask for ISO text, even rows for a local
            // QDateTime.
            store.AppendTime(hall::PackTime(2024, 3, 5, 9, r, 0, 7),
                             r % 2 ? ReportRowStore::TimeForm::IsoText
                                   : ReportRowStore::TimeForm::LocalTime);
        }
        ASSERT_EQ(store.size(), 5u);
        store.Reorder(order);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int r = int(order[i]);
            SCOPED_TRACE(r);
            EXPECT_EQ(store[i].value(0), QVariant(r));
            EXPECT_EQ(store[i].value(1), QVariant(QStringLiteral("Qua\u00e0y 1")));
            const QVariant time = store[i].value(2);
            const QVariant expected =
                r % 2
                    ? QVariant(
                          QStringLiteral("2024-03-05T09:%1:00.007").arg(r, 2, 10, QLatin1Char('0')))
                    : QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, r, 0, 7)));
            // The type id is checked so that an odd row stays text after the move and an even row
            // stays a time.
            EXPECT_EQ(time.typeId(), expected.typeId());
            EXPECT_EQ(time, expected);
        }
    }
}
