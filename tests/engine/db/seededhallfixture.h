// A test on the seeded hall: the database of DbFixture (SQLite or PostgreSQL, one per
// test) holding the hall of seededhall.h, loaded into the test's own tables.
#pragma once

#include "engine/queue/halltables.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/seededhall.h"

#include <memory>

namespace hall::test {

class SeededHallFixture : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeedHall([this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(LoadHall(m_db, *tables, options)) << LogText().toStdString();
    }

    SystemOptions options;
    std::unique_ptr<HallTables> tables = std::make_unique<HallTables>();
};

} // namespace hall::test
