// The operator list and its dialog on both engines: adding, the duplicate number, changing
// with and without a new password, the number check, deleting.
#include "setup/ui/frmuser.h"

#include "engine/db/dbwork.h"
#include "engine/db/laterschema.h"
#include "engine/db/univnidb.h"
#include "engine/shared/password.h"
#include "engine/vni/univni.h"
#include "setup/operators.h"
#include "setup/ui/frmedituser.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using hall::frmEditUser;
using hall::test::BoxAnswerer;
using hall::test::CellText;
using hall::test::DialogAnswerer;

namespace {

// Drives the operator window on SQLite and PostgreSQL through its Add, Change, Delete and Refresh
// buttons. DialogAnswerer fills the Edit User dialog and BoxAnswerer answers the message boxes.
// Press is the common path: it records what the dialog's four boxes held, types a Typed record
// into them, presses the dialog's confirm or cancel button, and returns the texts of the boxes the
// window then showed. The tests read the grid through CellText and the Users table through Scalar,
// checking password storage, VNI bytes for names and descriptions, and the refusal of duplicate or
// non-numeric IDs.
struct Typed
{
    Typed() = default;
    // Lets a test write a Typed as a braced list of three or four strings; an omitted description
    // stays empty.
    Typed(QString id_, QString name_, QString password_, QString description_ = {})
        : id(std::move(id_)), name(std::move(name_)), password(std::move(password_)),
          description(std::move(description_))
    {
    }

    QString id;
    QString name;
    QString password;
    QString description; // the later build's box
};

class OperatorWindow : public hall::test::DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // When the fixture has skipped this engine or failed, no window is built; TearDown still
        // works because resetting a null unique_ptr does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The VNI table is loaded before the window is built because the window takes it. The
        // tests expect names and descriptions to be stored as VNI bytes.
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
        window = std::make_unique<hall::frmUser>(m_db, uniVni);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        DbFixture::TearDown();
    }

    // Presses `button` and answers "Edit User" with `typed` and OK (Cancel when `cancel`);
    // returns the message boxes shown. `seen` receives what the dialog showed on opening.
    QStringList Press(const char *button, const Typed &typed, bool cancel = false,
                      Typed *seen = nullptr)
    {
        // Acts on the next Edit User dialog the window opens. It copies out what the boxes showed
        // on opening before overwriting all four, so `seen` reflects the dialog's own prefill.
        DialogAnswerer<frmEditUser> edit([&](frmEditUser &d) {
            auto box = [&d](const char *name) {
                return d.findChild<QLineEdit *>(QString::fromLatin1(name));
            };
            if (seen != nullptr)
                *seen = {box("txtUserId")->text(), box("txtUserName")->text(),
                         box("txtUserPsw")->text(), box("txtDesc")->text()};
            box("txtUserId")->setText(typed.id);
            box("txtUserName")->setText(typed.name);
            box("txtUserPsw")->setText(typed.password);
            box("txtDesc")->setText(typed.description);
            // Inside the dialog, cmdAdd confirms and cmdSave cancels. These are the dialog's
            // children, not the window's buttons of the same names.
            d.findChild<QPushButton *>(QString::fromLatin1(cancel ? "cmdSave" : "cmdAdd"))->click();
        });
        // One Yes is kept ready for any question. No test here expects a question from Add or
        // Change, so an empty result means the edit went through.
        BoxAnswerer boxes({QMessageBox::Yes});
        window->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        return boxes.Texts();
    }
    // The later build's window on a database its open brought up to date.
    void UseDescriptions()
    {
        // The schema is upgraded first so the description column exists. The assignment destroys
        // the previous window before the new one, built with descriptions on, is shown.
        hall::UpgradeSchema(m_db);
        window = std::make_unique<hall::frmUser>(m_db, uniVni, nullptr, true);
        window->show();
    }
    QTableView *List() { return window->findChild<QTableView *>(QStringLiteral("hFlxUsers")); }
    // Counts rows in the table itself, so a refused or cancelled edit can be shown to have written
    // nothing.
    int Count() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Users")")).toInt(); }
    QByteArray StoredPassword(int userId)
    {
        // Raw column bytes, so the stored password and the VNI text can be compared byte for byte.
        return hall::ValueBytes(
            Scalar(QStringLiteral(R"(SELECT "Psw" FROM "Users" WHERE "UserId" = ?)"), {userId}));
    }

    hall::UniVniTable uniVni;
    std::unique_ptr<hall::frmUser> window;
};

} // namespace

TEST_P(OperatorWindow, AddedOperatorsAreListedWithAMaskAndADuplicateIsRefused)
{
    // The non-ASCII letter tests the name's conversion on its way to storage.
    EXPECT_TRUE(Press("cmdAdd", {QStringLiteral("7"), QStringLiteral(u"Tr\u1EA7n An"),
                                 QStringLiteral("1234")})
                    .isEmpty());
    EXPECT_TRUE(Press("cmdAdd", {QStringLiteral("8"), QStringLiteral("Binh"), {}}).isEmpty());
    QTableView *list = List();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(CellText(list, 0, "User ID"), QStringLiteral("7"));
    EXPECT_EQ(CellText(list, 0, "User Name"), QStringLiteral(u"Tr\u1EA7n An"));
    // With a password the cell shows four stars; with none (operator 8) the cell is empty.
    EXPECT_EQ(CellText(list, 0, "Password"), QStringLiteral("****"));
    EXPECT_EQ(CellText(list, 1, "Password"), QString());
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmUser"));

    const QByteArray stored = StoredPassword(7);
    // What is stored is not the typed text, yet CheckPassword accepts the typed text against it.
    EXPECT_NE(stored, "1234");
    EXPECT_TRUE(hall::CheckPassword("1234", stored));
    // The name is stored as VNI bytes: "Trần" is T r a + the mark of ầ.
    EXPECT_EQ(hall::ValueBytes(
                  Scalar(QStringLiteral(R"(SELECT "UserName" FROM "Users" WHERE "UserId" = 7)"))),
              QByteArray("Tra\xE0n An"));

    // Reusing ID 7 is refused with kDuplicate, and the row count stays at 2.
    EXPECT_EQ(Press("cmdAdd", {QStringLiteral("7"), QStringLiteral("Chi"), QStringLiteral("1")}),
              QStringList{hall::usertext::kDuplicate});
    EXPECT_EQ(Count(), 2);
    // Cancel looks nothing up and writes nothing; an ID that is no number is refused.
    EXPECT_TRUE(Press("cmdAdd", {QStringLiteral("9"), QStringLiteral("Dung"), {}}, true).isEmpty());
    // An ID that does not parse as a number is refused before anything is written.
    EXPECT_EQ(Press("cmdAdd", {QStringLiteral("x1"), QStringLiteral("Dung"), {}}),
              QStringList{hall::usertext::kInvalidId});
    EXPECT_EQ(Count(), 2);
}

TEST_P(OperatorWindow, AChangeKeepingItsNumberPassesAndAnEmptyPasswordKeepsTheStoredOne)
{
    Press("cmdAdd", {QStringLiteral("7"), QStringLiteral("An"), QStringLiteral("1234")});
    Press("cmdAdd", {QStringLiteral("8"), QStringLiteral("Binh"), {}});
    const QByteArray before = StoredPassword(7);
    QTableView *list = List();
    // The current row picks which operator "&Change" edits; row 0 is operator 7.
    list->setCurrentIndex(
        list->model()->index(0, hall::test::CaptionColumn(list, QStringLiteral("User Name"))));

    Typed seen;
    EXPECT_TRUE(
        Press("cmdSave", {QStringLiteral("7"), QStringLiteral("An Nguyen"), {}}, false, &seen)
            .isEmpty());
    EXPECT_EQ(seen.id, QStringLiteral("7"));
    EXPECT_EQ(seen.name, QStringLiteral("An"));
    EXPECT_TRUE(seen.password.isEmpty()); // the stored hash is never shown
    // An empty password on Change leaves the stored hash byte for byte as it was.
    EXPECT_EQ(StoredPassword(7), before);
    EXPECT_EQ(CellText(list, 0, "User Name"), QStringLiteral("An Nguyen"));

    // Changing operator 7 to ID 8 clashes with the other operator, so row 0 still shows 7.
    EXPECT_EQ(Press("cmdSave", {QStringLiteral("8"), QStringLiteral("An"), {}}),
              QStringList{hall::usertext::kDuplicate});
    EXPECT_EQ(CellText(list, 0, "User ID"), QStringLiteral("7"));

    // Moving operator 7 to ID 9 with a new password succeeds. The count stays 2, so Change updated
    // the row rather than inserting one, and the new hash accepts "42".
    EXPECT_TRUE(Press("cmdSave", {QStringLiteral("9"), QStringLiteral("An"), QStringLiteral("42")})
                    .isEmpty());
    EXPECT_TRUE(hall::CheckPassword("42", StoredPassword(9)));
    EXPECT_EQ(Count(), 2);
}

TEST_P(OperatorWindow, DeleteAsksWithTheNumberAndAnEmptyListDoesNothing)
{
    // Nothing to change or delete: no dialog, no question.
    DialogAnswerer<frmEditUser> none([](frmEditUser &d) { d.reject(); });
    // With no answers given, any box that appeared would still be recorded; the test expects none.
    BoxAnswerer quiet;
    window->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
    window->findChild<QPushButton *>(QStringLiteral("cmdDelete"))->click();
    // With an empty list, neither button opened the dialog or asked anything.
    EXPECT_EQ(none.Shown(), 0);
    EXPECT_TRUE(quiet.Boxes().isEmpty());

    Press("cmdAdd", {QStringLiteral("7"), QStringLiteral("An"), {}});
    Press("cmdAdd", {QStringLiteral("8"), QStringLiteral("Binh"), {}});
    QTableView *list = List();
    // Row 1 is operator 8, which the delete question must name.
    list->setCurrentIndex(
        list->model()->index(1, hall::test::CaptionColumn(list, QStringLiteral("User ID"))));
    BoxAnswerer yes({QMessageBox::Yes});
    window->findChild<QPushButton *>(QStringLiteral("cmdDelete"))->click();
    ASSERT_EQ(yes.Boxes().size(), 1);
    EXPECT_EQ(yes.Boxes()[0].text, QStringLiteral("Are you sure you want to delete userID '8' ?"));
    EXPECT_EQ(yes.Boxes()[0].icon, QMessageBox::Warning);
    // After Yes, only operator 7 remains in the grid.
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(CellText(list, 0, "User Name"), QStringLiteral("An"));

    // Rows written elsewhere appear on "&Refresh".
    Exec(QStringLiteral(R"(INSERT INTO "Users" ("UserId", "UserName") VALUES (12, 'Chi'))"));
    // The grid shows the directly inserted row only after Refresh re-reads the table.
    window->findChild<QPushButton *>(QStringLiteral("cmdRefresh"))->click();
    EXPECT_EQ(list->model()->rowCount(), 2);
}

TEST_P(OperatorWindow, TheMainProgramsWindowHasNoDescription)
{
    // A description typed into the hidden box must leave no trace on this window.
    Press("cmdAdd", {QStringLiteral("7"), QStringLiteral("An"), {}, QStringLiteral("ignored")});
    QStringList captions;
    for (int c = 0; c < List()->model()->columnCount(); ++c)
        captions << List()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_FALSE(captions.contains(QStringLiteral("User Descripion")));
    EXPECT_TRUE(captions.contains(QStringLiteral("User Name")));
    // The dialog remains a child of the window after Press, which is why findChild finds it here.
    auto *edit = window->findChild<frmEditUser *>();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->findChild<QLineEdit *>(QStringLiteral("txtDesc"))->isVisibleTo(edit));
    // Without descriptions the dialog reports no description bytes at all, rather than empty ones.
    EXPECT_EQ(edit->DescriptionBytes(), std::nullopt);
}

TEST_P(OperatorWindow, TheLaterBuildListsAndEditsDescriptions)
{
    // Switches to the description-enabled window before anything is added.
    UseDescriptions();
    EXPECT_TRUE(Press("cmdAdd", {QStringLiteral("7"), QStringLiteral("An"), QStringLiteral("12"),
                                 QStringLiteral(u"Qu\u1EA7y 3")})
                    .isEmpty());
    Press("cmdAdd", {QStringLiteral("8"), QStringLiteral("Binh"), {}, {}});
    QTableView *list = List();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(CellText(list, 0, "User ID"), QStringLiteral("7"));
    EXPECT_EQ(CellText(list, 0, "User Name"), QStringLiteral("An"));
    EXPECT_EQ(CellText(list, 0, "User Descripion"), QStringLiteral(u"Qu\u1EA7y 3"));
    EXPECT_EQ(CellText(list, 0, "Password"), QStringLiteral("****"));
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmUserDescriptions"));
    // "ầ" is stored as "a" followed by the byte 0xE0, just as it is in names.
    EXPECT_EQ(hall::ValueBytes(
                  Scalar(QStringLiteral(R"(SELECT "UserDesc" FROM "Users" WHERE "UserId" = 7)"))),
              QByteArray("Qua\xE0y 3"));

    // "&Change" shows the description and keeps the own number; another's is a duplicate.
    list->setCurrentIndex(list->model()->index(0, 0));
    Typed seen;
    EXPECT_TRUE(Press("cmdSave",
                      {QStringLiteral("7"), QStringLiteral("An"), {}, QStringLiteral("Desk 4")},
                      false, &seen)
                    .isEmpty());
    // Change opens with the stored description converted back to text.
    EXPECT_EQ(seen.description, QStringLiteral(u"Qu\u1EA7y 3"));
    EXPECT_EQ(CellText(list, 0, "User Descripion"), QStringLiteral("Desk 4"));
    // The refused change to ID 8 leaves the description written by the previous change in place.
    EXPECT_EQ(
        Press("cmdSave", {QStringLiteral("8"), QStringLiteral("An"), {}, QStringLiteral("Desk 5")}),
        QStringList{hall::usertext::kDuplicate});
    EXPECT_EQ(CellText(list, 0, "User Descripion"), QStringLiteral("Desk 4"));
    EXPECT_EQ(
        Press("cmdSave", {QStringLiteral("x"), QStringLiteral("An"), {}, QStringLiteral("Desk 5")}),
        QStringList{hall::usertext::kInvalidId});

    // "&Add" right after opens with every box empty.
    EXPECT_TRUE(Press("cmdAdd", {QStringLiteral("9"), QStringLiteral("Chi"), {}, {}}, false, &seen)
                    .isEmpty());
    // A description that was shown during Change does not carry over into the next Add.
    EXPECT_TRUE(seen.id.isEmpty() && seen.name.isEmpty() && seen.password.isEmpty() &&
                seen.description.isEmpty());
    // Operator 9 was added with an empty description, and its cell is empty.
    EXPECT_EQ(CellText(list, 2, "User Descripion"), QString());
}

// The box takes 30 characters, and no more than the column's 50 stored bytes.
TEST_P(OperatorWindow, TheDescriptionBoxTakesThirtyCharactersThatFitTheColumn)
{
    // The third argument turns the description box on; no window is passed as the dialog's parent.
    frmEditUser dialog(uniVni, nullptr, true);
    dialog.show();
    hall::test::SaveScreenshot(&dialog, QStringLiteral("frmEditUserDescription"));
    auto *desc = dialog.findChild<QLineEdit *>(QStringLiteral("txtDesc"));
    EXPECT_TRUE(desc->isVisible());
    EXPECT_EQ(desc->maxLength(), 30);
    desc->setFocus();
    for (int i = 0; i < 30; ++i)
        desc->insert(QStringLiteral(u"\u1EA7")); // two stored bytes each
    // The box allows 30 characters, but 30 two-byte letters would be 60 bytes. The stored text is
    // expected to stop at 50 bytes, the first 25 letters, with the remaining inserts refused.
    EXPECT_EQ(dialog.DescriptionBytes()->size(), 50);
}

TEST_P(OperatorWindow, TheBoxesTakeTwoThirtyAndFourCharacters)
{
    frmEditUser dialog(uniVni);
    dialog.show();
    hall::test::SaveScreenshot(&dialog, QStringLiteral("frmEditUser"));
    // The ID box takes at most two characters and the password box four, and the password is
    // masked.
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtUserId"))->maxLength(), 2);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtUserPsw"))->maxLength(), 4);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtUserPsw"))->echoMode(),
              QLineEdit::Password);
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    EXPECT_EQ(name->maxLength(), 30);
    // A Vietnamese letter may take two stored bytes: the box refuses what would not fit.
    name->setFocus();
    // 28 one-byte letters plus one two-byte letter make 30 bytes, which is exactly the limit.
    name->setText(QString(28, QLatin1Char('a')));
    name->end(false);
    name->insert(QStringLiteral(u"\u1EA7")); // ầ: two bytes, 30 in all
    EXPECT_EQ(dialog.NameBytes().size(), 30);
    name->insert(QStringLiteral(u"\u1EA7"));
    // A second two-byte letter would make 32 bytes, so it is refused and the count stays 30.
    EXPECT_EQ(dialog.NameBytes().size(), 30);
    // The dialog was never confirmed or cancelled, so its result is still 0.
    EXPECT_EQ(dialog.EditResult(), 0);
}

// Every test above runs once per engine, and EngineName labels each instance.
INSTANTIATE_TEST_SUITE_P(Engines, OperatorWindow,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
