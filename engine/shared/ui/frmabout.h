// The about box of every program: its title and version, up to three lines about its
// maker, and a button that starts the system information tool. Shift and a click on the
// logo show the build information, where the program has it.
#pragma once

#include <QDialog>
#include <QStringList>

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
    // The build information names the SQL edition ("-SQL"); off until set.
    void SetSqlBuildInfo(bool shown) { m_sqlBuildInfo = shown; }
    // Whether Shift and a click on the logo show the build information (on until set).
    void SetBuildInfoShown(bool shown) { m_buildInfoShown = shown; }
    // The version label in place of "Version a.b.c" (a program that shows its build and
    // more lines under it).
    void SetVersionText(const QString &text);
    // The line of what the program works with under the version; none until set.
    void SetFeatureText(const QString &text);
    // The maker's lines under the version, at most three; the box shows no others.
    void SetMakerLines(const QStringList &lines);

    // Where the "&System Info..." button looks for the tool (the PATH when empty).
    void SetSysInfoSearchPaths(const QStringList &paths) { m_sysInfoPaths = paths; }

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    void OnSysInfoClicked();

    Ui::frmAbout *m_ui = nullptr;
    QString m_version;
    int m_printerType = 0;
    bool m_buildInfoShown = true;
    bool m_sqlBuildInfo = false;
    QStringList m_sysInfoPaths;
};

} // namespace hall
