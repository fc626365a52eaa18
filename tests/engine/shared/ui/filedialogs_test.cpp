// The programs' file dialogs: listing the data folder leaves the live databases' locks in
// place (Qt's dialog with its own icon provider does not), and a dialog without a folder
// of its own starts in Documents or home, never in the working folder.
#include "engine/shared/ui/filedialogs.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/livedatafolder.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <functional>

using hall::test::BrowseCheck;
using hall::test::BrowseToDataFolder;
using hall::test::DialogAnswerer;
using hall::test::LiveDataFolder;

TEST(FileDialogs, ListingTheDataFolderLeavesTheDatabasesLocksInPlace)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &start)> ask;
    } cases[] = {
        {"open", [](const QString &start) { hall::AskOpenFileName(nullptr, {}, start, {}); }},
        {"save",
         [](const QString &start) {
             hall::AskSaveFileName(nullptr, {}, start, QStringLiteral("x.pdf"),
                                   QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
         }},
        {"folder", [](const QString &start) { hall::AskExistingFolder(nullptr, {}, start); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LiveDataFolder folder;
        ASSERT_TRUE(folder.IsLive());
        BrowseCheck check;
        DialogAnswerer<QFileDialog> answer(BrowseToDataFolder(folder, check));
        c.ask(folder.Home());
        EXPECT_EQ(check.shown, 1);
        EXPECT_TRUE(check.listed);
        EXPECT_EQ(check.locksAfter, folder.HeldLocks());
    }
}

// The check above can see the fault: Qt's dialog as it comes tells the types of the files
// it lists by their content, and its opens and closes end SQLite's locks.
TEST(FileDialogs, QtsOwnIconProviderEndsTheLocksTheCheckWatches)
{
    LiveDataFolder folder;
    ASSERT_TRUE(folder.IsLive());
    QFileDialog dialog(nullptr, QString(), folder.Home());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    BrowseCheck check;
    DialogAnswerer<QFileDialog> answer(BrowseToDataFolder(folder, check));
    dialog.exec();
    EXPECT_TRUE(check.listed);
    EXPECT_LT(check.locksAfter, folder.HeldLocks());
}

TEST(FileDialogs, WithoutAFolderOfTheirOwnTheyStartInDocumentsElseHome)
{
    LiveDataFolder folder; // the working folder is the data folder
    auto startOf = [](const QString &start) {
        BrowseCheck check;
        DialogAnswerer<QFileDialog> answer([&check](QFileDialog &dialog) {
            check.startFolder = dialog.directory().absolutePath();
            dialog.reject();
        });
        hall::AskOpenFileName(nullptr, {}, start, {});
        return check.startFolder;
    };
    const QString home = QDir(folder.Home()).absolutePath();
    EXPECT_EQ(hall::DefaultDialogFolder(), folder.Home());
    EXPECT_EQ(startOf(QString()), home);
    EXPECT_EQ(startOf(QDir(folder.Home()).filePath(QStringLiteral("gone"))), home);

    ASSERT_TRUE(QDir(folder.Home()).mkdir(QStringLiteral("Documents")));
    const QString documents = QDir(folder.Home()).filePath(QStringLiteral("Documents"));
    EXPECT_EQ(hall::DefaultDialogFolder(), documents);
    EXPECT_EQ(startOf(QString()), documents);
    // A folder of its own is kept.
    EXPECT_EQ(startOf(folder.Path()), QDir(folder.Path()).absolutePath());
}
