// The ticket work the database has not stored yet, as records, and the journal file that
// keeps it across a crash. No database here.
//
// File layout: the 8-byte header kJournalMagic, then records, each
//   length (4 bytes, little endian: the payload's size)
//   checksum (4 bytes, little endian: CRC-32 of the payload)
//   payload (one TicketEvent, see EncodeTicketEvent; a payload that ends with the text
//            or with the queue places is one of an earlier layout, without the queue
//            places or without the work key, and reads as such)
// A record is appended whole and flushed to the disk before the work it holds is
// answered, so a crash can leave at most the last record torn: a tail shorter than its
// length says, with no whole record after it, is the end of the journal, not damage.
// After damage (a bad header, length or checksum, a payload that is no event, a run of
// zero bytes) the reader goes on at the next place where a record's length and checksum
// hold, and reports the bytes it passed over once, with the reason.
//
// The file is the journal only when it is a regular file; anything else of its name (a
// folder, a FIFO, a device) is never opened for good and fails every call with a reason.
// It is created readable by its owner only (it holds ticket data), and its folder is
// flushed once it is created. A rewrite goes beside it and is renamed over it, so the
// journal is always whole under its name. The upkeep (StartUpkeep) writes it anew the same
// way, off the calling thread: its copy is written and flushed by a worker of its own
// (engine/journal/journalupkeep.h), the records appended meanwhile are added to the copy on
// the calling thread, then the copy is renamed over the journal. A copy a kill left beside
// it is removed by the next start (RemoveLeftovers).
//
// The journal keeps space reserved past its end (fallocate with FALLOC_FL_KEEP_SIZE: the
// blocks are the file's, its size and layout stay as they are), renewed whenever less than
// half of it is left ahead of the end, so a disk that anything else filled (the database's
// own growth) still takes an outage's work. Only once that reserve is spent does an append
// fail for lack of space, and it says so. A renewal that finds the disk full is logged once
// until one succeeds again; a file system that cannot reserve is logged once.
#pragma once

#include "engine/journal/journalupkeep.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hall {

// One ticket event as the engine records it. `ticket` is the row's ID, or, for a ticket
// whose row is not stored yet, a placeholder below 0 that its AddTicket event carries.
struct TicketEvent
{
    enum class Kind : uint8_t {
        AddTicket = 1,     // a new rData row: ticketNo, serviceId, counterId, userId,
                           // flags, emergency, text (the chain); `ticket` its placeholder
        Announced = 2,     // called: counterId, userId, serviceId, value (the call state)
        Finish = 3,        // finished: value (the action)
        Waiting = 4,       // passed back into its queue
        CounterTicket = 5, // Display.LastInfo of counter `display`: `ticket` ("0" for 0)
        DisplayText = 6,   // Display.LastInfo of main display `display`: text
        Place = 7,         // a waiting ticket's place: order, queueId (-1: as it was)
        UnitStatus = 8,    // the last status unit `display` (d_Id) reported, kept in
                           // DisplayStatus: value (its status), serviceId and counterId
                           // (the row's two values)
        Renew = 9,         // the daily renew: `when` the moment the old day ended (its
                           // ResetAt), `counterId` the seconds from then to the renew
                           // itself (0: not known, a record of an earlier layout); rows
                           // issued before `when`, or stamped after the renew (a clock
                           // fast since), go to the archive with the LastInfo that names
                           // none of the rows left, issuing is let on again, and the renew
                           // is recorded (its date the date of `when`, `when` itself and
                           // the highest row ID stored before the archive), in the same
                           // work
        ClearTickets = 10, // the system reset: every rData row deleted and every
                           // Display.LastInfo emptied, after the work before it; no values
        EarlierDay = 11,   // a start's move to the archive of rows of an earlier day stored
                           // after the renew that ended it: those issued before `when`
                           // with an ID above `userId` (-1: whatever their ID)
        OldArchive = 12,   // the archive's auto-delete: the qData rows issued before `when`
        Offer = 13,        // unit `display` (d_Id) was offered number `ticketNo` of service
                           // `serviceId` (q_Id) and holds it until it reports its ticket
                           // (ticketNo 0: it reported it), kept in TicketOffer
        WrongClock = 14,   // the renew recorded last was made under a wrong clock, noticed
                           // at `when`: kept with its record (SystemRenew)
    };
    Kind kind = Kind::AddTicket;
    QDateTime when; // the moment it happened (local time), stored to the millisecond
    int32_t ticket = 0;
    int16_t ticketNo = 0;
    int32_t serviceId = 0;
    int32_t counterId = 0;
    int32_t userId = 0;
    int32_t display = 0;
    int16_t value = 0;
    int16_t flags = 0;
    bool emergency = false;
    QByteArray text;
    // The columns a restart gives each queue back by (schema script 007). AddTicket: the
    // ticket's own emergency `mark` when it waits in a queue of the other kind (-1: as
    // its flag). Waiting: its `passes`, the q_Id `queueId` of the service whose queue it
    // waits in and its place `order` there (0: its ID); queueId -1 (a record of the
    // earlier layout) leaves them as they are. Place: `order` and `queueId` alone.
    int16_t passes = 0;
    int16_t mark = -1;
    int32_t queueId = -1;
    double order = 0;
    // Which journalled work it is: the key of the outage's work (0: none, an event that
    // was never journalled or one of an earlier layout) and its number there (1, 2, ...).
    // The database keeps the highest number of each key it stored (AppliedWork) and each
    // event stored past an earlier one of its key (AppliedEvents), so a journal read again
    // never applies an event a second time.
    int64_t workKey = 0;
    int32_t workSeq = 0;

    friend bool operator==(const TicketEvent &, const TicketEvent &) = default;
};

// The space kept reserved past the journal's end: some thousands of events (most records
// are under 100 bytes, a main display's text up to kJournalMaxText).
inline constexpr qint64 kJournalReserve = 4096 * 256;

// The moment renew `e` (TicketEvent::Renew) ran: a row stored before it and stamped later
// was stamped by a clock that was fast. Invalid when its record does not say.
inline QDateTime RenewedAt(const TicketEvent &e)
{
    return e.counterId > 0 ? e.when.addSecs(e.counterId) : QDateTime();
}

inline constexpr char kJournalMagic[] = "HALLPWJ1";
inline constexpr int kJournalMagicSize = 8;
inline constexpr int kJournalRecordHeader = 4 + 4; // length, checksum
// The longest text a record carries (a chain, a main display's table).
inline constexpr int kJournalMaxText = 4096;

uint32_t Crc32(const QByteArray &bytes);

// The payload of one event; false when it cannot be held (text over kJournalMaxText).
bool EncodeTicketEvent(const TicketEvent &event, QByteArray &payload);
// The event of a payload; false when the payload is not one.
bool DecodeTicketEvent(const QByteArray &payload, TicketEvent &event);
// A whole record (header and payload); empty when the event cannot be held.
QByteArray JournalRecord(const TicketEvent &event);

// Reads a journal's bytes: every whole record, in order. Each run of damage (a bad
// header, length or checksum, a payload that is no event, zero bytes) goes to
// `corruption` once, with the bytes dropped and the reason, and the reading goes on at
// the next whole record; a torn last record is dropped without a report (Load logs it).
// `tornBytes` (when given) is the size of that tail.
std::vector<TicketEvent>
ReadJournal(const QByteArray &bytes,
            const std::function<void(qsizetype dropped, const char *reason)> &corruption,
            qsizetype *tornBytes = nullptr);

// What a journal's Load found beside its events.
struct JournalFound
{
    qsizetype torn = 0;    // bytes of a torn last record (or header)
    qsizetype damaged = 0; // bytes dropped as damage (each run logged once)
    bool unusable = false; // there is something of its name that cannot be read (logged)
};

// The journal file. Every write reaches the disk (fsync) before it returns true; a failed
// one names the system's error in `error`. Once Reserve was called, each write keeps the
// reserve past the end.
class WorkJournal
{
public:
    explicit WorkJournal(QString path) : m_path(std::move(path)) {}
    // Ends an upkeep under way (StopUpkeep, by kWorkerStopWait).
    ~WorkJournal();
    WorkJournal(const WorkJournal &) = delete;
    WorkJournal &operator=(const WorkJournal &) = delete;

    const QString &Path() const { return m_path; }
    // The events in the file, logged per damaged run and for a torn last record (with its
    // size); none when there is no file. `found` (when given) says what else it held.
    std::vector<TicketEvent> Load(JournalFound *found = nullptr) const;
    // Reserves the space past the file's end, the file made (empty) when there is none,
    // and keeps it from now on: a start calls it, so the reserve is there before a full
    // disk is. (A file written once, as the work a stop sets aside, reserves nothing.)
    bool Reserve(QByteArray &error);
    // Appends `events` at the end (the header first in an empty or new file).
    bool Append(const std::vector<TicketEvent> &events, QByteArray &error);
    // Writes the file anew with `events` alone (a torn or damaged tail, some appends that
    // could not be written): beside it first, then renamed over it. On failure the file
    // is as it was. An upkeep under way is cancelled (its copy would miss what this drops).
    bool Rewrite(const std::vector<TicketEvent> &events, QByteArray &error);
    // Empties the file, once everything in it is stored; its reserve is made again (an
    // upkeep under way is cancelled). The cut
    // is not synced (what comes back of it after a crash is stored work); the next
    // append's sync makes it durable.
    bool Clear(QByteArray &error);
    // Keeps a copy of the file as it is at `aside`, a name of its own beside it (its path
    // with ".bad" added, then ".bad.2", ".bad.3", ...), never over an earlier copy: each
    // damaged journal is kept for a look before it is written anew.
    bool KeepAside(QString &aside, QByteArray &error) const;
    // Renames the file to its path with `suffix` added (then `suffix`.2, `suffix`.3, ...)
    // into `to`, never over another file: work that is stored is kept for a person.
    bool MoveAside(const QString &suffix, QString &to, QByteArray &error) const;
    // Something of its name is there that is no regular file (a folder, a FIFO).
    bool NotAFile() const;

    // The upkeep: writes the file anew with `events` (what it must keep, by value), as
    // Rewrite does, but off this thread: a worker writes them beside the file
    // (kUpkeepSuffix) and flushes them, touching nothing else. Appends go on meanwhile as
    // ever, to the file, and are noted; once the copy is written, this thread appends those
    // to it (flushed, as an append is) and renames it over the file. `done` is then called
    // on this thread with whether the file is the copy now and the records it holds, or
    // why it is not (the file as it was). A Rewrite or Clear cancels an upkeep under way
    // (`done` is not called). One at a time: false, and nothing done, while one runs.
    using UpkeepDone = std::function<void(bool ok, size_t records, const QByteArray &error)>;
    bool StartUpkeep(std::vector<TicketEvent> events, UpkeepDone done);
    bool UpkeepRunning() const { return m_upkeep && m_upkeep->Running(); }
    // Cancels an upkeep under way and waits for its worker until `end` (the worker checks
    // between records); one still in a call then is logged and left to end by itself.
    // False then.
    bool StopUpkeep(QDeadlineTimer end);
    // Removes the copies a kill left beside the file (an upkeep's, a rewrite's): the file
    // under its name is whole. A start calls it before anything writes beside the file.
    void RemoveLeftovers() const;
    // The last append or rewrite failed for lack of space (the disk is full, the reserve
    // spent).
    bool Full() const { return m_full; }

private:
    bool ReadFile(QByteArray &bytes, QByteArray &error) const;
    // Renews the reserve past `end` of the open file `fd` when less than half is left.
    void KeepReserve(int fd, qint64 end);
    // The upkeep's word: the tail appended to its copy, the copy renamed over the file.
    void TakeUpkeep(const QString &copy, UpkeepWritten written);
    bool AppendTail(const QString &copy, const UpkeepWritten &written,
                    const std::vector<TicketEvent> &tail, QByteArray &error);
    void CancelUpkeep();

    QString m_path;
    bool m_keepReserve = false;   // Reserve was called
    qint64 m_reservedTo = 0;      // the end of the space reserved, as far as known
    bool m_cannotReserve = false; // its file system has no such reservation (logged)
    bool m_reserveShort = false;  // the last renewal found the disk full (logged)
    bool m_full = false;
    std::unique_ptr<JournalUpkeep> m_upkeep;
    bool m_noting = false;                 // an upkeep under way wants the appends
    std::vector<TicketEvent> m_upkeepTail; // appended since its snapshot
    UpkeepDone m_upkeepDone;
};

} // namespace hall
