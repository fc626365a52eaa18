// The database tool's window.
#include "tools/orvdbtools/frmrestore.h"

#include "ui_frmrestore.h"

#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "setup/backuprestore.h"
#include "tools/orvdbtools/dbtools.h"

#include <QListWidgetItem>
#include <QMessageBox>

namespace hall::dbtools {

frmRestore::frmRestore(const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmRestore), m_programFolder(programFolder)
{
    // The buttons are connected after setupUi creates them, and the backup list is read only once,
    // here.
    m_ui->setupUi(this);
    connect(m_ui->cmdCompact, &QPushButton::clicked, this, &frmRestore::OnCompactClicked);
    connect(m_ui->cmdRestore, &QPushButton::clicked, this, &frmRestore::OnRestoreClicked);
    LoadBakList();
}

frmRestore::~frmRestore()
{
    // The dialog owns m_ui and deletes it here.
    delete m_ui;
}

void frmRestore::LoadBakList()
{
    // Corsys.ini is found whatever its case, and FillBakList fills the list's model from it.
    const IniFile corsys(FindFileNoCase(m_programFolder, QStringLiteral("Corsys.ini")));
    FillBakList(*m_ui->lstBakFiles->model(), m_programFolder, corsys);
}

void frmRestore::ShowBox(QMessageBox::Icon icon, const QString &text)
{
    // Every box carries the program's name as its title and is modal over this window.
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

void frmRestore::OnCompactClicked()
{
    DbToolFailure failure;
    // Only a failed compaction shows the failure's "<number> - <description>" text; the other
    // results show fixed messages.
    switch (CompactCorbase(m_programFolder, failure)) {
    case CompactResult::Done:
        ShowBox(QMessageBox::Information, QStringLiteral("Compact Complete!"));
        break;
    case CompactResult::NotFound:
        ShowBox(QMessageBox::Warning, QStringLiteral("Corbase.mdb file not found."));
        break;
    case CompactResult::Failed:
        ShowBox(QMessageBox::NoIcon, failure.Text());
        break;
    }
}

void frmRestore::OnRestoreClicked()
{
    const QList<QListWidgetItem *> selected = m_ui->lstBakFiles->selectedItems();
    // With nothing selected, a warning is shown and nothing is restored.
    if (selected.isEmpty()) {
        ShowBox(QMessageBox::Warning, QStringLiteral("Please select a backup item in the list!"));
        return;
    }
    QMessageBox ask(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QStringLiteral("Are you sure you want to overwrite current working database "
                                   "with this one?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Any answer other than Yes, closing the box included, leaves the database as it is.
    if (ask.exec() != QMessageBox::Yes)
        return;
    DbToolFailure failure;
    // The backup number is the Qt::UserRole data of the first selected item, as the list was
    // filled.
    if (!RestoreCorbase(m_programFolder, selected.first()->data(Qt::UserRole).toInt(), failure)) {
        ShowBox(QMessageBox::NoIcon, failure.Text());
        return;
    }
    // The list is not read again after a restore; it stays as it was when the window was made.
    ShowBox(QMessageBox::Warning, QStringLiteral("Restore database done."));
}

} // namespace hall::dbtools
