// The database tool's window "Zel Orv Tools": "Compact Orv Database" compacts Corbase.mdb,
// "&Restore" copies the backup chosen from the list over it. The list is read once, when
// the window is made. The work is dbtools.h's; the window asks and shows the boxes.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

namespace hall::dbtools {

namespace Ui {
class frmRestore;
}

class frmRestore : public QDialog
{
    Q_OBJECT

public:
    // Corbase.mdb, its backups and Corsys.ini (the backups' register) are in `programFolder`.
    explicit frmRestore(const QString &programFolder, QWidget *parent = nullptr);
    ~frmRestore() override;

private:
    // Fills the list: one line per backup with a date in the register, the backup's number
    // as its item data (Qt::UserRole).
    void LoadBakList();
    void OnCompactClicked();
    void OnRestoreClicked();
    void ShowBox(QMessageBox::Icon icon, const QString &text);

    Ui::frmRestore *m_ui = nullptr;
    QString m_programFolder;
};

} // namespace hall::dbtools
