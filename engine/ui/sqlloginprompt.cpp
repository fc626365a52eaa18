// OpenDatabase's prompt: the login window shown modally.
#include "engine/ui/sqlloginprompt.h"

#include "engine/ui/frmsqllogin.h"

namespace hall {

SqlLoginPrompt::SqlLoginPrompt(const IniFile &ini, QWidget *parent) : m_ini(ini), m_parent(parent)
{
}

SqlLoginPrompt::~SqlLoginPrompt() = default;

bool SqlLoginPrompt::AskLogin(SqlLogin &login)
{
    if (!ShowLoginWindow(login))
        return false;
    // Values() is read only when "Set" stored new settings; otherwise `login` is left unchanged.
    login = m_window->Values();
    return true;
}

bool SqlLoginPrompt::ShowLoginWindow(const SqlLogin &login)
{
    if (!m_window) {
        m_window = std::make_unique<frmSQLLogin>(m_ini, m_parent);
        // The window is filled only when it is made, so later showings keep what was last typed
        // and ignore the `login` passed in.
        m_window->Load(login);
    }
    // The flag is cleared before each showing so that a "Set" from an earlier showing is not
    // reported again.
    m_window->SetLoginSet(false);
    m_window->exec();
    return m_window->LoginSet();
}

} // namespace hall
