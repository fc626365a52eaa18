// The start-up checker window "Orv Startup": the progress of the start delay and of the
// port check. It is loaded while shown; the user's close unloads it and ends the waits.
#pragma once

#include "engine/bus/portcheck.h"

#include <QDialog>

namespace Ui {
class frmQS;
}

namespace hall {

class frmQS final : public QDialog, public StartupCheckView
{
    Q_OBJECT

public:
    explicit frmQS(QWidget *parent = nullptr);
    ~frmQS() override;

    // The progress label; an error shows in red.
    void ShowCheckText(const QString &text, bool error) override;
    QString CheckText() const;
    bool IsLoaded() const { return m_loaded; }
    // Shows the window (it counts as loaded) and lets it draw its text.
    void Load();
    void Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::frmQS *m_ui = nullptr;
    bool m_loaded = false;
};

} // namespace hall
