// The administrator password of the gated menu entries: which entries the prompt accepts
// with the password and the master passwords set or not, and the change with its checks
// in their order, its hash in Corsys.ini and its refusal when the file cannot be written.
#include "setup/adminpassword.h"

#include "engine/shared/password.h"
#include "engine/shared/systemoptions.h"
#include "tests/setup/corsysfixture.h"
#include "tests/support/printers.h"

#include <QDir>

using hall::PasswordChange;
using hall::SystemOptions;

namespace {

// A cheap hash (one iteration) for the settings a case holds; the check reads the work
// factor from the value.
QByteArray Hashed(const QByteArray &plain)
{
    return hall::HashPasswordWith(plain, QByteArray(16, '\x5a'), 1);
}

SystemOptions With(const QByteArray &psd, const QByteArray &master1 = {},
                   const QByteArray &master2 = {})
{
    SystemOptions o;
    o.Psd = psd;
    o.MasterPsd1 = master1;
    o.MasterPsd2 = master2;
    return o;
}

} // namespace

TEST(AdminPassword, PromptAcceptsThePasswordOrAMasterExactlyAsTyped)
{
    struct Case
    {
        const char *name;
        SystemOptions options;
        QByteArray entry;
        bool accepted;
    };
    const Case cases[] = {
        {"no password: empty entry", With({}), "", true},
        {"no password: any text", With({}), "x", false},
        {"password set, masters unset: empty", With(Hashed("admin")), "", false},
        {"the password", With(Hashed("admin")), "admin", true},
        {"trailing blank", With(Hashed("admin")), "admin ", false},
        {"case counts", With(Hashed("admin")), "Admin", false},
        {"first master", With(Hashed("admin"), Hashed("service!"), Hashed("ZQM")), "service!",
         true},
        {"second master", With(Hashed("admin"), Hashed("service!"), Hashed("ZQM")), "ZQM", true},
        {"masters set: empty", With(Hashed("admin"), Hashed("service!"), Hashed("ZQM")), "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::AdminPasswordAccepted(c.entry, c.options), c.accepted);
    }
}

class ChangePassword : public hall::test::CorsysFixture
{
protected:
    SystemOptions options = With(Hashed("admin"), Hashed("service!"));
};

TEST_F(ChangePassword, ChecksComeInOrder)
{
    // Both wrong: only the first check speaks.
    EXPECT_EQ(hall::ChangeAdminPassword("wrong", "new1", "new2", options, m_corsys),
              PasswordChange::Mismatch);
    EXPECT_EQ(hall::ChangeAdminPassword("wrong", "new", "new", options, m_corsys),
              PasswordChange::OldWrong);
    EXPECT_EQ(options.Psd, Hashed("admin"));
    QByteArray stored;
    EXPECT_FALSE(m_corsys.ReadIni("Setup", "Psd", stored)) << "nothing written";
    EXPECT_EQ(hall::PasswordChangeText(PasswordChange::Mismatch, {}),
              QStringLiteral("New password and confirm password must same !!!"));
    EXPECT_EQ(hall::PasswordChangeText(PasswordChange::OldWrong, {}),
              QStringLiteral("Old password is not correct ! Try another."));
}

TEST_F(ChangePassword, StoresAHashAndTakesEffectAtOnce)
{
    // The change takes its texts trimmed: a trailing blank the prompt refuses passes here.
    ASSERT_EQ(hall::ChangeAdminPassword("admin ", " fresh", "fresh ", options, m_corsys),
              PasswordChange::Changed);
    QByteArray stored;
    ASSERT_TRUE(m_corsys.ReadIni("Setup", "Psd", stored));
    EXPECT_TRUE(stored.startsWith(hall::kPasswordHashPrefix));
    EXPECT_FALSE(stored.contains("fresh"));
    EXPECT_EQ(options.Psd, stored);
    EXPECT_TRUE(hall::AdminPasswordAccepted("fresh", options));
    EXPECT_FALSE(hall::AdminPasswordAccepted("admin", options));

    // A master password stands for the old one; an empty new password lets an empty entry
    // pass from then on.
    ASSERT_EQ(hall::ChangeAdminPassword("service!", "", "", options, m_corsys),
              PasswordChange::Changed);
    EXPECT_TRUE(hall::AdminPasswordAccepted("", options));
    ASSERT_TRUE(m_corsys.ReadIni("Setup", "Psd", stored));
    SystemOptions restarted = With(stored);
    EXPECT_TRUE(hall::AdminPasswordAccepted("", restarted)) << "also after a restart";
}

TEST_F(ChangePassword, AFileThatCannotBeWrittenChangesNothing)
{
    // A folder where the file should be: it cannot be written.
    ASSERT_TRUE(QDir(m_dir.Path()).mkpath(QStringLiteral("Corsys.ini")));
    EXPECT_EQ(hall::ChangeAdminPassword("admin", "fresh", "fresh", options, m_corsys),
              PasswordChange::WriteFailed);
    EXPECT_EQ(options.Psd, Hashed("admin"));
    EXPECT_TRUE(hall::PasswordChangeText(PasswordChange::WriteFailed, m_corsys.Path())
                    .contains(m_corsys.Path()));
}
