// The log file of a program: one line per call, "<date time>##<message>" CR LF, appended to
// Log<day>.txt (or Log<day>_<n>.txt) in the data folder's Log folder. Opened and closed per
// line; every failure is swallowed, so logging never stops the hall. A full file moves to
// Log<day>.1.txt and the day goes on in a new one. One event is one line:
// line breaks in a message are folded and other control bytes escaped.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace hall {

class Clock;

// The severity a caller gives a log line. The values are the ones the system has always used
// for these severities; the line's bytes are the same whatever the style.
enum class LogStyle : int { Other = 0, Error = 16, Warning = 48, Information = 64 };

class LogWriter
{
public:
    // `clock` must outlive the writer.
    LogWriter(QString dataPath, const Clock &clock);

    // Stamps the message with the present date and time and writes the line. `style` is
    // the caller's severity and changes nothing in the line; `fileNo` other than 0 selects
    // Log<day>_<fileNo>.txt.
    void AddLog(const QByteArray &message, LogStyle style = LogStyle::Other, int fileNo = 0) const;
    // Appends one finished line (without CR LF) to the day's file.
    void WriteLogFile(const QByteArray &line, int fileNo = 0) const;

    // The file a line of today goes to; the Log folder is not created by this.
    QString LogFilePath(int fileNo = 0) const;
    const QString &DataPath() const { return m_dataPath; }

private:
    QString LogFolder() const;
    QString LogFilePath(int fileNo, const QDate &day) const;
    void WriteLine(const QByteArray &line, int fileNo, const QDate &day) const;

    QString m_dataPath;
    const Clock &m_clock;
    // Found once (the data folder is listed only when the name's case differs), and again
    // only when it has gone; the same for the last file written.
    mutable QString m_logFolder;
    mutable QString m_lastFile;
    mutable int m_lastFileNo = 0;
    mutable QDate m_lastFileDay;
};

// A message as one log line: each line break (CR LF, LF or CR) becomes a blank, a break at
// the end is dropped, and every other control byte is written as \x and two hex digits.
// Driver texts and raw INI values reach the log as they stand, so this is done for every
// line.
QByteArray LogLineText(const QByteArray &message);

// A file of this size or more is started afresh before the next line; what it held is
// kept beside it (KeptLogFilePath), replacing the part kept before.
inline constexpr qint64 kLogRestartSize = 1'000'001;
// Where a full log file is kept: "Log7.txt" -> "Log7.1.txt", "Log7_5.txt" -> "Log7_5.1.txt".
QString KeptLogFilePath(const QString &logFile);

// The process-wide log that background paths write to. The start routine installs its
// writer; until then (and after SetLogWriter(nullptr)) lines go nowhere. The writer must
// outlive its installation. Lines are written on the thread that installed it (the
// hall's, the application's): another thread's AddLog hands its line to that thread's
// event loop, so a worker never touches the file or the clock.
void SetLogWriter(const LogWriter *writer);
const LogWriter *CurrentLogWriter();
void AddLog(const QByteArray &message, LogStyle style = LogStyle::Other, int fileNo = 0);

} // namespace hall
