// The login window as the LoginPrompt of OpenDatabase: shown modally after a failed open.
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

    // The window while it exists (created at the first AskLogin, then kept for the run, so
    // it shows what was last typed).
    frmSQLLogin *Window() const { return m_window.get(); }

private:
    const IniFile &m_ini;
    QWidget *m_parent = nullptr;
    std::unique_ptr<frmSQLLogin> m_window;
};

} // namespace hall
