// How every database routine runs: one transaction (a single read may be its statement's
// own, WorkScope::OneRead), bound values only, and on the first failure a rollback and
// one log line naming the routine and the driver's text. No value of a statement is ever
// logged (staff's and customers' texts among them): of the server's words that name one (a
// refused input, a key, a failing row) the log and the work's FailureText keep the first
// line, the values in it left out. On PostgreSQL a statement's values go in its text as
// the driver's own literals (statementtext.h): one round trip a statement, not three.
//
// Work begun while another work is open on the same database (a routine called inside
// another routine's transaction) joins it through a savepoint: its failure rolls back its
// own part only and is reported to its caller; the outer work decides what to do, and its
// rollback undoes everything, the inner parts included (or, inside a work that asked so,
// JoinWhole, it joins with no savepoint and its failure fails the outer work too). Works
// end innermost first (each
// is a scope inside the one that encloses it); a work begun inside a work that has
// already failed fails at once.
//
// A connection lost before the commit fails the work whole (ConnectionLostBeforeCommit):
// nothing of it is stored, and none of its statements is run again on another connection,
// since a later statement may use what an earlier one returned (a new row's ID, which the
// server never gives out twice). Its caller may run the work again from its start, on a
// connection the next work opens: a lost SQLite file is opened again by the next outermost
// work (Database::Reconnect), as is a worker's connection. A lost PostgreSQL connection of
// the hall is never opened by a work (the host may not answer, and the hall's thread must
// not wait for it): every work fails at once until the database's probe found the server
// and opened the connection again. A connection lost during the commit is not retried,
// since the commit may have been stored (CommitCutOff).
//
// Every call into the driver is bounded (statementdeadline.h), a result's rows included:
// they are read whole within the statement's call. The session's time-outs are
// the short work's, a Long work sets its own for its transaction, and the client's deadline
// ends a connection whose server never answers, which then counts as lost (never run
// again on the spot). A statement given up for a lock, a statement time-out or no answer
// fails its work with that reason, in one log line for the whole episode (Database).
//
// A failure is either of the moment (a lock, a time-out, a serialization failure or
// deadlock, a lost, full, read-only or stopping server, too many sessions: the same work may
// pass later) or a refusal (Refused): a value the database cannot hold, a constraint or a
// trigger of its tables, which the same work meets as long as the tables stay as they are.
#pragma once

#include "engine/db/statementdeadline.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <utility>
#include <vector>

namespace hall {

class Database;

// How long a work's statements may take (statementdeadline.h): Short, the hall's routines;
// Long, work long by nature (the daily archive, the archive's deletes, the schema scripts).
enum class WorkLength : std::uint8_t { Short, Long };

// What an outermost work holds: a transaction of its own, or a single statement that only
// reads (OneRead), which the server runs as its own transaction: no BEGIN and no COMMIT, two
// round trips less (a start's reads over a far link). A OneRead work's second statement
// fails it; a Long one, or one begun inside another work, is an ordinary work.
enum class WorkScope : std::uint8_t { Transaction, OneRead };

class DbWork
{
public:
    // Begins the transaction (or the savepoint inside the open one); `routine` names the
    // work in the log line of a failure. `db` must outlive the work. A work inside a Long
    // one is Long too.
    DbWork(Database &db, QByteArray routine, WorkLength length = WorkLength::Short,
           WorkScope scope = WorkScope::Transaction);
    // Rolls back when Commit was not reached.
    ~DbWork();
    DbWork(const DbWork &) = delete;
    DbWork &operator=(const DbWork &) = delete;

    // Prepares `sql`, binds `values` to its "?" in order and runs it (a statement without
    // values runs unprepared). Every name in `sql` must be spelt as in dbnames.h. After a
    // failure the work is spoilt: later calls do nothing and return false.
    bool Exec(const QString &sql, const QVariantList &values = {});
    // The last statement's query, positioned before its first row. Its rows came whole
    // within the statement's deadline: stepping through them waits on nothing.
    QSqlQuery &Query() { return m_query; }
    // Marks the work failed with a reason of the routine's own (logged once).
    void Fail(const QByteArray &reason);
    bool Ok() const { return m_ok; }
    // No failure line: the caller reports the failure itself (FailureText) once.
    void Quiet() { m_quiet = true; }
    // Works begun inside this one from now on join it without a savepoint of their own (a
    // round trip each way, seconds over a far link for a start's dozen reads): their
    // first failure fails this work too, so it stands or falls whole (a start's read of
    // the hall, tried again whole). For reads: a work inside that ends without its commit
    // undoes nothing of its own.
    void JoinWhole() { m_whole = true; }
    // The reason of the first failure; empty while none.
    const QByteArray &FailureText() const { return m_failure; }
    // The connection went during the commit: the work may or may not be stored.
    bool CommitCutOff() const { return m_cutOff; }
    // The connection went before the commit: nothing of the work is stored.
    bool ConnectionLostBeforeCommit() const { return m_lost; }
    // Why a statement of the work was given up (None: none was).
    GiveUp GaveUp() const { return m_gaveUp; }
    // The database refused the work (or its data) otherwise than for the moment: no lost
    // connection, time-out, serialization failure, deadlock, lock, read-only or full server,
    // too many sessions or shutdown. Whose the refusal is, the data's or a rule's that
    // refuses every row (a constraint, a trigger someone added), the database's code does not
    // say: its caller tells by other work (refusedwork.h). Also a text value that holds a NUL
    // byte on PostgreSQL, which it never stores (not sent: the driver would cut the
    // statement's text there).
    bool Refused() const { return m_refused; }
    // Of those, one the work found itself before any statement (the NUL byte): the data's
    // for certain.
    bool RefusedForCertain() const { return m_certain; }
    // The driver's code of the failure ("23505", SQLite's extended "2067"); empty for a
    // failure of the work's own.
    const QByteArray &FailureCode() const { return m_code; }
    // The name of the rule that refused it (Refused, from the server): the constraint's or
    // index's, a column's for a NOT NULL on SQLite, else the server's words (values left
    // out); empty for other failures.
    const QByteArray &FailureRule() const { return m_rule; }

    // Commits (or releases the savepoint) when every statement succeeded, else rolls back;
    // true when committed.
    [[nodiscard]] bool Commit();

private:
    bool Begin();
    // Runs `call` (a call into the driver) under the deadline of this work's statements.
    template <typename Call> bool Bounded(Call call);
    // After a failed call: whether the statement was given up, and if so says so (once per
    // episode) and, when the server never answered, has the connection counted as lost.
    bool GivenUp(const QSqlError &error);
    // The failure means the connection is gone: the driver's word or the client's deadline.
    bool Lost(const QSqlError &error) const;
    // Fails the work with the driver's `error`, noting whether it refuses the data for good.
    void FailWith(const QSqlError &error);
    // A fresh query on the connection, after it was opened again.
    void NewQuery();
    // Has the query read each result whole within its statement's call.
    void ReadWhole();
    bool Run(const QString &sql, const QVariantList &values);
    void RollBack();
    void End();
    bool Nested() const { return m_depth > 0; }
    QString Savepoint() const;

    Database &m_db;
    QByteArray m_routine;
    QSqlDatabase m_conn;
    QSqlQuery m_query;
    int m_depth = 0; // works open around this one
    bool m_ok = false;
    bool m_open = false; // the transaction or savepoint is open
    bool m_quiet = false;
    bool m_cutOff = false;
    bool m_lost = false;    // the connection went before the commit
    bool m_refused = false; // the first failure refused the work's data for good
    bool m_certain = false; // the work found the refusal itself (RefusedForCertain)
    QByteArray m_code;      // the first failure's code (FailureCode)
    QByteArray m_rule;      // the rule that refused it (FailureRule)
    GiveUp m_gaveUp = GiveUp::None;
    bool m_long = false;
    bool m_oneRead = false;     // an outermost OneRead work: no transaction is sent
    int m_statements = 0;       // statements run
    bool m_whole = false;       // works inside join it without a savepoint (JoinWhole)
    DbWork *m_joined = nullptr; // the work this one joined without a savepoint
    bool m_noAnswer = false;    // the client's deadline ended the connection
    QByteArray m_failure;
};

// A failure of the driver as a routine's line gives it: the server's first line with the
// values it quotes left out, then the driver's words. For a failure met outside a DbWork
// (a table model's read or write).
QByteArray FailureWords(const QSqlError &error);

// A routine of one statement: `sql` with `values` as one work named `routine`; true when
// committed.
bool RunStatement(Database &db, const char *routine, const QString &sql,
                  const QVariantList &values = {});

// Text columns hold bytes, each as the character of the same code, so VNI text survives
// both engines unchanged.
QVariant BytesValue(const QByteArray &bytes);
QByteArray ValueBytes(const QVariant &value);
// A whole-number column with the value a null gives.
int32_t ValueInt(const QVariant &value, int32_t ifNull);

} // namespace hall
