// The file dialogs of the ticket designer and the logo editor: layouts and logo pictures
// lie in the data folder's Data. The programs' shared dialogs (engine/shared/ui/filedialogs.h).
#pragma once

#include <QString>

class QWidget;

namespace hall {

// Asks for a file of `filter` in the Data folder of `dataPath` (made when a save needs
// it); a save adds `suffix` to a name without one. Empty when cancelled.
QString ChooseDataFile(QWidget *parent, const QString &dataPath, const QString &filter,
                       const QString &suffix, bool save);

} // namespace hall
