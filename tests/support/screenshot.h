// Pictures of the windows for a person to look at: when HALL_SCREENSHOT_DIR is set, a
// window test saves what it shows there as <name>.png.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace hall::test {

inline void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("HALL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace hall::test
