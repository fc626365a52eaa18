// The database restore window.
#include "setup/ui/frmrestore.h"

#include "ui_frmrestore.h"

#include "setup/ui/maintenancebox.h"

#include <QListWidgetItem>

namespace hall {

frmRestore::frmRestore(const RestoreTarget &target, const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmRestore), m_target(target), m_corsys(corsys)
{
    m_ui->setupUi(this);
    connect(m_ui->cmdRestore, &QPushButton::clicked, this, &frmRestore::OnRestoreClicked);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::close);
    LoadBakList();
}

frmRestore::~frmRestore()
{
    delete m_ui;
}

void frmRestore::LoadBakList()
{
    FillBakList(*m_ui->lstBakFiles->model(), m_target.dataPath, m_corsys);
}

void frmRestore::OnRestoreClicked()
{
    const QList<QListWidgetItem *> selected = m_ui->lstBakFiles->selectedItems();
    if (selected.isEmpty()) {
        ShowExclamation(this, QStringLiteral("Please select a backup item in the list!"));
        return;
    }
    if (!AskYesNo(this, QStringLiteral("Are you sure you want to overwrite current working "
                                       "database with this one?")))
        return;
    // Every connection is open again when RestoreBackup returns, before any box below:
    // the hall goes on being served while a box is open.
    QString failure;
    if (!RestoreBackup(m_target, selected.first()->data(Qt::UserRole).toInt(), failure)) {
        ShowCritical(this, QStringLiteral("The backup was not restored.\n") + failure);
        return;
    }
    ShowExclamation(this, QStringLiteral("Please Exit and Restart program."));
}

} // namespace hall
