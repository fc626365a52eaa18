// A page that fills one of the queue configuration window's later tabs ("Main Display",
// "HUB Assignment"). The window owns it once installed and asks it to read its lists
// again when the window loads, on UpdateAll, and on the tab's own refresh.
#pragma once

#include <QWidget>

namespace hall {

class SetupTabPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Re-reads the page's lists from the database and redisplays them.
    virtual void Reload() = 0;
};

} // namespace hall
