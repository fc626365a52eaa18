// The small rules of the main window.
#include "mainapp/mainwindowrules.h"

#include "engine/bus/rawtraffic.h"
#include "engine/queue/halltables.h"

#include <algorithm>

namespace hall {

QString AddLog1Text(const QString &pane, const QByteArray &bytes)
{
    // The limit is checked against the pane as it stands before this append, so the returned text
    // can run past kRawTrafficLimit until the next call empties it; a pane of exactly 300
    // characters is kept.
    QString text = pane.size() > kRawTrafficLimit ? QString() : pane;
    // Each byte is passed on its own, so a control code becomes its readable form without regard
    // to the bytes around it.
    for (const char c : bytes)
        AppendReadableByte(text, c, false);
    return text;
}

bool InfoCountdownTick(int16_t &countdown, bool frameShown)
{
    // A pinned -1 and a spent 0 are left as they are; only a positive count moves, so 1 becomes 0
    // on this tick.
    if (countdown > 0)
        --countdown;
    // This stays true on every later tick while the frame is shown and the count is 0, not only on
    // the tick that reached 0.
    return frameShown && countdown == 0;
}

bool HubOnBusLoaded(const HallTables &tables)
{
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        // Only DeviceType::BusHub counts here; a NetHub does not enable "&Init Hub".
        if (tables.QObjects[i].d_Type == DeviceType::BusHub)
            return true;
    }
    return false;
}

QString StoreStatusText(int waiting, bool inMemoryOnly, bool journalFull, const QString &reason)
{
    if (waiting <= 0)
        return {};
    QString text = QStringLiteral("Database not storing: %1 records waiting").arg(waiting);
    // `journalFull` alone adds nothing: it only picks the disk-full wording when `inMemoryOnly` is
    // also set.
    if (inMemoryOnly && journalFull)
        text += QStringLiteral(", journal's disk full (in memory only, no new tickets)");
    else if (inMemoryOnly)
        text += QStringLiteral(", journal not writable (in memory only, no new tickets)");
    if (!reason.isEmpty())
        text += QStringLiteral("; ") + reason;
    return text;
}

QString RefusingRuleReason(const QString &rule)
{
    return QStringLiteral("the database refuses every new ticket: ") + rule;
}

QString StoreLateText(int waiting, qint64 oldestMs)
{
    if (waiting <= 0)
        return {};
    return QStringLiteral("Database storing late: %1 records waiting, the oldest for %2 s")
        .arg(waiting)
        .arg(std::max<qint64>(0, oldestMs) / 1000);
}

QString SetAsideText(int events, const QString &fileName)
{
    if (events <= 0)
        return {};
    // The count of 1 gets its own singular text; any other positive count goes through %1.
    return (events == 1 ? QStringLiteral("1 ticket event refused by the database")
                        : QStringLiteral("%1 ticket events refused by the database").arg(events)) +
           QStringLiteral(", set aside in %1: see the log").arg(fileName);
}

QString SetAsideQuestion(int events)
{
    return QStringLiteral(
               "Today's tickets among them wait in their queues until called. Were they seen "
               "to?\n\nA Yes covers %1 shown here: the status bar then says nothing more "
               "of %2 (the file keeps %2). A later event of the same tickets, their call or "
               "finish, is set aside there too and shows here again.")
        .arg(events == 1 ? QStringLiteral("the 1 event")
                         : QStringLiteral("the %1 events").arg(events),
             events == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString SetAsideHeldText(int events, const QString &fileName)
{
    if (events <= 0)
        return {};
    return (events == 1
                ? QStringLiteral("1 ticket event refused by the database waits")
                : QStringLiteral("%1 ticket events refused by the database wait").arg(events)) +
           QStringLiteral(" in the journal: %1 cannot be written, see the log").arg(fileName);
}

} // namespace hall
