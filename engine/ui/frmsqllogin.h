// The database login window "SQL Database ": shows the [SQLLogin] settings with the choice
// of engine, and on "Set" stores them (the password scrambled) and marks LoginSet.
#pragma once

#include "engine/db/sqllogin.h"

#include <QDialog>

namespace Ui {
class frmSQLLogin;
}

namespace hall {

class IniFile;

class frmSQLLogin : public QDialog
{
    Q_OBJECT

public:
    // `ini` is where "Set" writes and must outlive the window.
    explicit frmSQLLogin(const IniFile &ini, QWidget *parent = nullptr);
    ~frmSQLLogin() override;

    // Shows `login` in the boxes.
    void Load(const SqlLogin &login);
    // The settings as typed.
    SqlLogin Values() const;

    // True after "Set" stored the settings; false after "Close". The caller clears it
    // before showing the window.
    bool LoginSet() const { return m_loginSet; }
    void SetLoginSet(bool set) { m_loginSet = set; }

private:
    void OnModeChanged(int index);
    void OnSetClicked();
    void OnCloseClicked();

    Ui::frmSQLLogin *m_ui = nullptr;
    const IniFile &m_ini;
    bool m_loginSet = false;
};

} // namespace hall
