// The process log, written to a folder of the test's own while a LogCapture lives, read
// back as the day's lines without their time stamps.
#pragma once

#include "engine/shared/logwriter.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QList>

namespace hall {
class Clock;
}

namespace hall::test {

// The lines of a log file, each without "<date time>##" and its CR LF; empty when the file
// cannot be read.
QList<QByteArray> LogFileLines(const QString &path);

class LogCapture
{
public:
    // Installs its writer as the process log; `clock` must outlive the capture.
    explicit LogCapture(const hall::Clock &clock);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Today's lines, each without "<date time>##" and its CR LF.
    QList<QByteArray> Lines() const;
    // The lines that start with `prefix`.
    QList<QByteArray> LinesStartingWith(const QByteArray &prefix) const;
    // How many lines contain `text`; whether one does.
    qsizetype Count(const QByteArray &text) const;
    bool Contains(const QByteArray &text) const { return Count(text) > 0; }

private:
    TestDir m_dir;
    hall::LogWriter m_writer;
};

} // namespace hall::test
