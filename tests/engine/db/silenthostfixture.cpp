// The silent host's fixture: a login role of the test's own, since TCP logins need a
// password.
#include "tests/engine/db/silenthostfixture.h"

#include "engine/journal/pendingwork.h"
#include "engine/journal/workjournal.h"

#include <QDir>

namespace hall::test {

// The base setup runs first, and an early return when it skipped or failed fatally means no role
// is created and no proxy started, so TearDown finds m_role empty and drops nothing.
void SilentHost::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The role name is the test database's name with "_proxy" appended, so each test database has
    // a role of its own, with the login and password that ProxyLogin hands to the hall.
    m_role = PgDatabase() + QStringLiteral("_proxy");
    AdminExec(QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD 'proxy')").arg(m_role));
    // The proxy forwards to the test server's port, read from HALL_TEST_PG_PORT; a proxy port of 0
    // fails the setup before anything connects through it.
    m_proxy =
        std::make_unique<SilentProxy>(uint16_t(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT")));
    ASSERT_NE(m_proxy->Port(), 0);
    SqlLogin login = ProxyLogin();
    ASSERT_TRUE(m_hall.OpenDatabase(login, nullptr)) << LogText().constData();
    ASSERT_TRUE(m_hall.Pending().UseJournal(JournalPath()));
}

void SilentHost::TearDown()
{
    // The hall's connection is closed before the proxy it runs through is destroyed, and both go
    // before the base teardown; the role is dropped last, and only if SetUp got far enough to name
    // it.
    m_hall.CloseDatabase();
    m_proxy.reset();
    DbFixture::TearDown();
    if (!m_role.isEmpty())
        AdminExec(QStringLiteral(R"(DROP ROLE IF EXISTS "%1")").arg(m_role));
}

SqlLogin SilentHost::ProxyLogin() const
{
    SqlLogin login = GoodLogin();
    login.SqlServer = "127.0.0.1," + QByteArray::number(m_proxy->Port());
    login.SqlUser = m_role.toUtf8();
    login.SqlPassword = "proxy";
    return login;
}

} // namespace hall::test
