// The program's own message box: a text with the exclamation or the critical picture, OK
// alone or OK and Cancel, no caption. Vietnamese text comes in as Unicode (VniToUnicode)
// and shows in the ordinary font.
#pragma once

#include <QDialog>

namespace Ui {
class frmMsgBox;
}

namespace hall {

// With kMsgBoxOkCancel the box has a Cancel button beside OK.
inline constexpr int kMsgBoxOkOnly = 0;
inline constexpr int kMsgBoxOkCancel = 1;
// kMsgBoxExclamation shows the exclamation picture; any other value the critical one.
inline constexpr int kMsgBoxExclamation = 0;
inline constexpr int kMsgBoxCritical = 1;

class frmMsgBox : public QDialog
{
    Q_OBJECT

public:
    frmMsgBox(const QString &text, int buttons, int icon, QWidget *parent = nullptr);
    ~frmMsgBox() override;

    // OK was pressed. A box closed any other way (Cancel, Esc, its frame) was not answered
    // with OK.
    bool OkPressed() const { return m_okPressed; }

private:
    Ui::frmMsgBox *m_ui = nullptr;
    bool m_okPressed = false;
};

// Shows the box modally; true only when OK was pressed.
bool ShowMessageBox(QWidget *parent, const QString &text, int buttons, int icon);

} // namespace hall
