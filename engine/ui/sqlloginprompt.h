// The login window as the LoginPrompt of OpenDatabase: shown modally after a failed open,
// and on demand ("Change location"). One window serves both for the whole run.
#pragma once

#include "engine/db/database.h"

#include <memory>

class QWidget;

namespace hall {

class IniFile;
class frmSQLLogin;

class SqlLoginPrompt final : public LoginPrompt
{
public:
    // `ini` receives the settings on "Set" and must outlive the prompt.
    explicit SqlLoginPrompt(const IniFile &ini, QWidget *parent = nullptr);
    ~SqlLoginPrompt() override;

    bool AskLogin(SqlLogin &login) override;

    // Shows the login window modally; true when the user stored new settings with "Set"
    // (they are then in Corsys.ini and in Window()->Values()). The window is made at the
    // first call, filled from `login`, and kept for the run, so later calls show what was
    // last typed.
    bool ShowLoginWindow(const SqlLogin &login);

    // The window while it exists.
    frmSQLLogin *Window() const { return m_window.get(); }

private:
    const IniFile &m_ini;
    QWidget *m_parent = nullptr;
    std::unique_ptr<frmSQLLogin> m_window;
};

} // namespace hall
