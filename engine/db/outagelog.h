// The log lines of a database outage, an episode at a time: one line when it begins, one
// each time its reason changes to one the episode has not told yet, one when it ends. The
// hall's connection (a loss) and its ticket work (a store that failed) tell their failures
// here, so an episode that both see opens with one line, not with one of each; a reason told
// once is not told again however often the failures alternate between reasons (a server
// that restarts, refuses logins, is in recovery, lets them in again).
#pragma once

#include "engine/shared/logwriter.h"

#include <QByteArray>

#include <vector>

namespace hall {

class OutageLog
{
public:
    // A failure for `reason` (the driver's or the routine's words). When no episode is open
    // it opens one with `opening`, the caller's line naming the reason; within one, a reason
    // it has not told yet is told ("Database still unavailable: ...") unless `quietInside`
    // (a failure that follows from the episode's, as the hall's connection closed for a
    // server the writer found silent).
    void Failed(const QByteArray &opening, const QByteArray &reason, bool quietInside = false);
    // Ends the open episode with `line`; nothing when none is open (another failing side
    // ended it). True when it logged.
    bool End(const QByteArray &line, LogStyle style = LogStyle::Information);
    // Forgets the episode without a line (the database closed on purpose).
    void Reset();
    bool IsOpen() const { return m_open; }
    // The reason of the episode's last failure; empty outside an episode.
    const QByteArray &Reason() const { return m_reason; }

private:
    bool m_open = false;
    QByteArray m_reason;
    std::vector<QByteArray> m_told; // the reasons told in this episode, as compared
};

// What a reason is compared by: the trouble its words name when they name one that sides
// word differently (the server stopped, restarting or recovering, the server silent, the
// server read-only whatever the statement); else its words, with each quoted part left
// empty and each word that holds a digit (with its unit of time) or is a long run of hex
// digits one mark, so a path, a session's or a row's number, a time-out's length, an age or
// a fresh value in a rule's words does not make it another reason. The outage's lines and
// the judge of refused work (engine/journal/refusedwork.h) compare by this one key.
QByteArray OutageReasonKey(const QByteArray &reason);

} // namespace hall
