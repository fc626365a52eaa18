// The small rules of the main window, callable without it: the raw traffic pane, the
// information frame's countdown, the menu entries that depend on the loaded units.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hall {

struct HallTables;

// The raw traffic pane is emptied before an append once it holds more than this.
inline constexpr int kRawTrafficLimit = 300;
// The pane after `bytes` arrived: emptied first when it held more than kRawTrafficLimit
// characters, then the bytes appended as one running text (no line breaks added), as the
// configuration program's echo shows them (ReadableBytes: STX as "<2>"), since the fonts of
// a desktop draw the symbols of control codes as empty boxes.
QString AddLog1Text(const QString &pane, const QByteArray &bytes);

// One tick of the information frame's countdown (seconds; -1 pinned): counts a positive
// value down; true when the frame, shown, is to be hidden now (the countdown is 0).
bool InfoCountdownTick(int16_t &countdown, bool frameShown);

// The status bar's word while ticket work waits for the database: empty when none waits;
// where it is kept when the journal cannot keep it (`inMemoryOnly`: the journal refused a
// write, `journalFull`: its disk is full and its reserve spent). Work that memory alone
// holds refuses the dispensers new tickets, and the word says so; then why the database
// does not store (`reason`, the last failure's words), when known.
QString StoreStatusText(int waiting, bool inMemoryOnly, bool journalFull = false,
                        const QString &reason = {});
// Why the database stores nothing when a rule of its tables (`rule`, its name) refuses
// every new ticket: StoreStatusText's `reason` then.
QString RefusingRuleReason(const QString &rule);
// The status bar's word while the database stores, but late: how many records wait and how
// long the oldest has (whole seconds); empty when none waits.
QString StoreLateText(int waiting, qint64 oldestMs);

// The status bar's lasting word on ticket events the database refused for good, set aside
// in the file `fileName` (its name alone), that no person acknowledged yet: empty when none.
QString SetAsideText(int events, const QString &fileName);
// The question of the set-aside word's box, and what its Yes covers: the `events` it shows,
// not the later events of the same tickets, which are set aside and shown again.
QString SetAsideQuestion(int events);
// The status bar's word on refused events the set-aside file `fileName` could not take,
// which the journal keeps meanwhile: empty when none.
QString SetAsideHeldText(int events, const QString &fileName);

// Whether a hub on the bus is loaded: "&Init Hub" has something to do.
bool HubOnBusLoaded(const HallTables &tables);

} // namespace hall
