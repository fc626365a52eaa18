// The about box: the program's title and version, and a button that starts the system
// information tool. Shift and a click on the logo show the build information.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

namespace Ui {
class frmAbout;
}

namespace hall {

class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // `title` is the program's ("About " + title is the caption), `version` its version
    // text ("6.8.0").
    frmAbout(const QString &title, const QString &version, QWidget *parent = nullptr);
    ~frmAbout() override;

    // The printer model named by the build information; 0 until set.
    void SetPrinterType(int printerType) { m_printerType = printerType; }

    // Where the "&System Info..." button looks for the tool (the PATH when empty).
    void SetSysInfoSearchPaths(const QStringList &paths) { m_sysInfoPaths = paths; }

    // The windows' message boxes, replaceable so that tests read them.
    using MessageSink = std::function<void(QWidget *parent, const QString &text, bool critical)>;
    void SetMessageSink(MessageSink sink) { m_messages = std::move(sink); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnSysInfoClicked();
    void ShowMessage(const QString &text, bool critical);

    Ui::frmAbout *m_ui = nullptr;
    QString m_version;
    int m_printerType = 0;
    QStringList m_sysInfoPaths;
    MessageSink m_messages;
};

} // namespace hall
