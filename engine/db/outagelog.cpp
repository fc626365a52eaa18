// An outage's log lines: its beginning, each new reason, its end.
#include "engine/db/outagelog.h"

#include <algorithm>

namespace hall {

namespace {

// Words by which the sides that meet an outage name the same trouble: the hall's connection
// and the writer say it in the server's words, with or without a path, a reopen in libpq's
// with its hint, the writer in its own; a silent server is a deadline to the one and a
// connect time-out to the other; a read-only server names the statement it refused.
// Compared in lower case.
struct Trouble
{
    const char *words;
    const char *key;
};
constexpr char kNotRunning[] = "the server is not running";
constexpr char kSilent[] = "the server does not answer";
constexpr char kReadOnly[] = "the server takes no writes";
constexpr Trouble kTroubles[] = {
    // A server that restarts is down, then recovers before it lets logins in.
    {"the database system is not yet accepting connections", kNotRunning},
    {"terminating connection due to administrator command", kNotRunning},
    {"server closed the connection unexpectedly", kNotRunning},
    {"the database system is shutting down", kNotRunning},
    {"the database system is starting up", kNotRunning},
    {"the database system is in recovery mode", kNotRunning},
    {"connection refused", kNotRunning},
    {"no such file or directory", kNotRunning},
    {"no connection to the server", kNotRunning},
    {"its session was ended", kNotRunning},
    {"no answer within", kSilent},
    {"timeout expired", kSilent},
    {"connection timed out", kSilent},
    // A server turned read-only (a standby, default_transaction_read_only) refuses each
    // statement by its name: one trouble whatever the statement.
    {"in a read-only transaction", kReadOnly},
};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character of a word in a reason's words.
bool InWord(char c)
{
    return IsDigit(c) || IsLetter(c) || c == '_' || c == '-';
}

bool IsHexOrDash(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

// The shortest run of hex digits alone that is read as a value (a key, an incident's UUID)
// rather than a word: no English word of eight letters is spelled with a-f alone.
constexpr qsizetype kHexValueLength = 8;

// The length of a unit of time at `at` ("ms", "s", "min", "h", after an optional space)
// that ends its word; 0 for none.
qsizetype UnitLength(const QByteArray &text, qsizetype at)
{
    const qsizetype space = at < text.size() && text.at(at) == ' ' ? 1 : 0;
    for (const char *unit : {"ms", "min", "s", "h"}) {
        const qsizetype end = at + space + qsizetype(qstrlen(unit));
        if (text.mid(at + space).startsWith(unit) &&
            (end >= text.size() || !IsLetter(text.at(end))))
            return end - at;
    }
    return 0;
}

} // namespace

QByteArray OutageReasonKey(const QByteArray &reason)
{
    const QByteArray text = reason.simplified();
    const QByteArray lower = text.toLower();
    for (const Trouble &trouble : kTroubles) {
        if (lower.contains(trouble.words))
            return trouble.key;
    }
    // A quoted part (a path, a host, a name) says where, not what; a word that holds a digit,
    // or a long one of hex digits alone (a row's number, a session's, a key, an incident's
    // UUID, a time-out's length with its unit), which value, not what.
    QByteArray key;
    key.reserve(text.size());
    bool quoted = false;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text.at(i);
        if (c == '"') {
            quoted = !quoted;
            key += c;
            ++i;
            continue;
        }
        if (quoted || !InWord(c)) {
            if (!quoted)
                key += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        bool digit = false;
        bool hex = true;
        for (; end < text.size() && InWord(text.at(end)); ++end) {
            digit = digit || IsDigit(text.at(end));
            hex = hex && IsHexOrDash(text.at(end));
        }
        if (digit || (hex && end - i >= kHexValueLength)) {
            key += '#';
            end += digit ? UnitLength(text, end) : 0;
        } else {
            key += text.mid(i, end - i);
        }
        i = end;
    }
    return key;
}

void OutageLog::Failed(const QByteArray &opening, const QByteArray &reason, bool quietInside)
{
    const QByteArray key = OutageReasonKey(reason);
    if (!m_open) {
        m_open = true;
        m_told = {key};
        m_reason = reason.simplified();
        AddLog(opening, LogStyle::Error);
        return;
    }
    if (quietInside)
        return;
    m_reason = reason.simplified();
    if (std::find(m_told.begin(), m_told.end(), key) != m_told.end())
        return;
    m_told.push_back(key);
    AddLog("Database still unavailable: " + m_reason, LogStyle::Error);
}

bool OutageLog::End(const QByteArray &line, LogStyle style)
{
    if (!m_open)
        return false;
    Reset();
    AddLog(line, style);
    return true;
}

void OutageLog::Reset()
{
    m_open = false;
    m_reason.clear();
    m_told.clear();
}

} // namespace hall
