// The data maintenance window "Data Maintenance": deletes archived tickets up to a year or
// within a range of days, edits the start-up auto-delete settings, shows the database in
// use and opens the login window to change it.
#pragma once

#include <QDialog>

namespace Ui {
class frmUtils;
}

class QLineEdit;

namespace hall {

class Database;
class IniFile;
class SqlLoginPrompt;
struct SqlLogin;
struct SystemOptions;

class frmUtils : public QDialog
{
    Q_OBJECT

public:
    // Everything given must outlive the window: the main connection `db` opened with
    // `login`, the program's login window `loginPrompt`, the options in memory and
    // Corsys.ini. The settings are read when the window is made.
    frmUtils(Database &db, const SqlLogin &login, SqlLoginPrompt &loginPrompt,
             SystemOptions &options, const IniFile &corsys, QWidget *parent = nullptr);
    // The configuration program's window on its working database: no database line, and
    // a "from" day alone deletes up to the start of today.
    frmUtils(Database &db, SystemOptions &options, const IniFile &corsys,
             QWidget *parent = nullptr);
    ~frmUtils() override;

    // Puts the in-memory auto-delete settings into the boxes and selects the year mode.
    void LoadAutoDeleteSettings();

private:
    void Build();
    void SetYearMode(bool yearMode);
    void SetEditable(QLineEdit *edit, bool editable);
    void OnChangeClicked();
    void OnDeleteClicked();
    void DeleteUpToYear();
    void DeleteDays();

    Ui::frmUtils *m_ui = nullptr;
    Database &m_db;
    const SqlLogin *m_login = nullptr; // none: no database line
    SqlLoginPrompt *m_loginPrompt = nullptr;
    SystemOptions &m_options;
    const IniFile &m_corsys;
};

} // namespace hall
