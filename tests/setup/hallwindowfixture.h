// The windows of the running hall on the seeded hall's engine: EngineFixture (the test's
// database, the bus with its emulated units, the loaded tables) with the Unicode table the
// windows show VNI text with.
#pragma once

#include "engine/db/univnidb.h"
#include "engine/vni/univni.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

namespace hall::test {

class HallWindowFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LoadUniVni(ProgramFolder(), uniVni));
    }

    UniVniTable uniVni;
};

} // namespace hall::test
