// Browses an open file dialog to a folder, as a user would, and waits until the dialog has
// listed it: the moment a dialog that reads the files it lists has opened them.
#pragma once

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QString>
#include <QTest>

#include <chrono>

namespace hall::test {

// The folder must hold a subfolder, which every dialog shows: its row tells that the
// listing is in (the model takes a folder's entries, asks each one's icon and type, and
// only then shows them). False when the dialog has no file model of its own (a desktop's
// dialog) or the listing did not come within the deadline.
inline bool BrowseFileDialogTo(QFileDialog &dialog, const QString &folder)
{
    constexpr std::chrono::milliseconds kListingDeadline{10000};
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (model == nullptr)
        return false;
    dialog.setDirectory(folder);
    return QTest::qWaitFor(
        [&] {
            const QModelIndex listed = model->index(folder);
            return listed.isValid() && model->rowCount(listed) > 0;
        },
        int(kListingDeadline.count()));
}

} // namespace hall::test
