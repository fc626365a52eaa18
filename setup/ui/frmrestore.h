// The database restore window "Restore": lists the backups of Corbase.mdb and copies the
// chosen one back over the working file.
#pragma once

#include "setup/backuprestore.h"

#include <QDialog>

namespace Ui {
class frmRestore;
}

namespace hall {

class IniFile;

class frmRestore : public QDialog
{
    Q_OBJECT

public:
    // `target` and `corsys` (Corsys.ini, for the captions) must outlive the window. The
    // list is read when the window is made.
    frmRestore(const RestoreTarget &target, const IniFile &corsys, QWidget *parent = nullptr);
    ~frmRestore() override;

    // Fills the list from the data folder and Corsys.ini, each entry carrying its backup
    // number as item data (Qt::UserRole).
    void LoadBakList();

private:
    void OnRestoreClicked();

    Ui::frmRestore *m_ui = nullptr;
    RestoreTarget m_target;
    const IniFile &m_corsys;
};

} // namespace hall
