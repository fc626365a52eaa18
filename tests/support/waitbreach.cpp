// The test main's handler of wait-rule breaches.
#include "tests/support/waitbreach.h"

#include <gtest/gtest.h>

namespace hall::test {

void FailTestOnWaitBreach()
{
    hall::SetWaitBreachHandler(
        [](const QByteArray &what) { ADD_FAILURE() << "Wait rule broken: " << what.constData(); });
}

} // namespace hall::test
