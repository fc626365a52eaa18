// The hall's PostgreSQL database opened through a silent proxy (silentproxy.h) in front of
// the test server, as a login of the test's own over TCP, with the ticket journal in use:
// a case sets the proxy's mode to make the host stop answering under the running hall.
#pragma once

#include "tests/engine/db/dbfixture.h"
#include "tests/support/silentproxy.h"

#include <QString>

#include <memory>

namespace hall::test {

class SilentHost : public DbFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's database through the proxy, as the hall opens it.
    SqlLogin ProxyLogin() const;

    QString m_role;
    std::unique_ptr<SilentProxy> m_proxy;
    Database m_hall{m_dir.Path(), m_clock};
};

} // namespace hall::test
