// The system information tool that the about boxes start: found on the PATH, started
// detached, and a box when there is none.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hall {

// The programs that show the machine's system information, in the order they are tried.
QStringList SysInfoTools();
// The first of `tools` found in `searchPaths` (the PATH when empty); empty when none is.
QString FindSysInfoTool(const QStringList &tools, const QStringList &searchPaths = {});

inline const char kSysInfoUnavailable[] = "System Information Is Unavailable At This Time";

// Starts the first tool found in `searchPaths` (the PATH when empty). When none is found or
// it does not start, shows kSysInfoUnavailable in a critical box over `parent`, titled
// with the program's name, and gives false.
bool StartSysInfo(QWidget *parent, const QStringList &searchPaths = {});

} // namespace hall
