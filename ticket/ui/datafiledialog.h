// The file dialogs of the ticket designer and the logo editor: layouts and logo pictures
// lie in the data folder's Data. The programs' shared dialogs (engine/shared/ui/filedialogs.h).
// A file of the program's live database is refused whichever window picked it.
#pragma once

#include <QString>

class QWidget;

namespace hall {

// Asks for a file of `filter` in the Data folder of `dataPath` (made when a save needs
// it); a save adds `suffix` to a name without one. Empty when cancelled, and when the
// file chosen is refused by RefusedAsLiveDatabase.
QString ChooseDataFile(QWidget *parent, const QString &dataPath, const QString &filter,
                       const QString &suffix, bool save);

// True, after a box that says so, when `path` (picked or typed, to read or to write) is one
// of the program's open database files or a companion of one (LiveDatabaseOf): opening or
// writing it would end SQLite's locks, or replace the database. Opens nothing.
bool RefusedAsLiveDatabase(QWidget *parent, const QString &path);

} // namespace hall
