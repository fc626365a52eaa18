// The splash window of the start: the product's name, version and build, and the countdown
// of the start's wait. A key press or a click on it closes it, which ends that wait early.
#pragma once

#include <QWidget>

namespace Ui {
class frmSplash;
}

namespace hall {

// The product name under the title.
inline constexpr char kSplashProductName[] = "Orvin6";
// A logo of the installation's own in the program folder takes the drawn one's place.
inline constexpr char kSplashLogoFile[] = "slogo.bmp";

class frmSplash final : public QWidget
{
    Q_OBJECT

public:
    // `fileVersion` is the program's numeric file version ("6.10.8.4").
    frmSplash(const QString &programFolder, const QString &fileVersion, QWidget *parent = nullptr);
    ~frmSplash() override;

    // The seconds left of the start's wait, shown as a whole number.
    void SetStatus(float seconds);
    // A line of what the start waits for, in place of the seconds.
    void SetStatusText(const QString &text);
    // True from the load until the window is closed, by the user or by the start.
    bool Loaded() const { return m_loaded; }

signals:
    // The window was closed.
    void Unloaded();

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::frmSplash *m_ui = nullptr;
    bool m_loaded = false;
};

} // namespace hall
