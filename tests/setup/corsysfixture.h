// A test of the settings rules: its own folder, the log written there on a fake clock, and
// the folder's Corsys.ini (not made until something writes it).
#pragma once

#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

namespace hall::test {

class CorsysFixture : public ::testing::Test
{
protected:
    void SetUp() override { SetLogWriter(&m_log); }
    void TearDown() override { SetLogWriter(nullptr); }

    TestDir m_dir;
    FakeClock m_clock;
    LogWriter m_log{m_dir.Path(), m_clock};
    IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
};

} // namespace hall::test
