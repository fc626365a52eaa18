// The system information tool.
#include "engine/shared/ui/sysinfo.h"

#include "engine/shared/programstart.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>

namespace hall {

QStringList SysInfoTools()
{
    // The order here is the order FindSysInfoTool tries them.
    return {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

QString FindSysInfoTool(const QStringList &tools, const QStringList &searchPaths)
{
    for (const QString &tool : tools) {
        // With an empty searchPaths, Qt's findExecutable searches the PATH.
        const QString path = QStandardPaths::findExecutable(tool, searchPaths);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool StartSysInfo(QWidget *parent, const QStringList &searchPaths)
{
    const QString path = FindSysInfoTool(SysInfoTools(), searchPaths);
    // RunApp runs only when a path was found. A tool that was not found and a tool that would not
    // start both end in the same box.
    if (!path.isEmpty() && RunApp(path))
        return true;
    QMessageBox::critical(parent, QCoreApplication::applicationName(),
                          QString::fromLatin1(kSysInfoUnavailable));
    return false;
}

} // namespace hall
