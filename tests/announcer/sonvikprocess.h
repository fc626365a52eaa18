// The real Sonvik program run by a test: its own settings file, window titles and
// recording of what it would have played.
#pragma once

#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/uniquename.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace hall::test {

inline constexpr int kSonvikWaitMs = 20000;
inline const QString kSonvik = hall::test::BuildPath(HALL_SONVIK);

// One Sonvik with its own settings file, window titles and recording.
class Sonvik
{
public:
    Sonvik(const TestDir &dir, const QByteArray &voiceIni, QStringList extra = {})
        : m_window(UniqueName(QStringLiteral("Sonvik"))),
          m_messageWindow(UniqueName(QStringLiteral("ZEL_SONVIK"))),
          m_record(dir.File(QStringLiteral("recorded.txt"))), m_dir(dir)
    {
        const QString ini = dir.Write(QStringLiteral("voice.ini"), voiceIni);
        m_process.setProgram(kSonvik);
        m_process.setArguments(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("--window"),
                                           m_window, QStringLiteral("--message-window"),
                                           m_messageWindow, QStringLiteral("--record"), m_record} +
                               extra);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(kSonvikWaitMs));
    }

    ~Sonvik()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kSonvikWaitMs);
        }
    }

    // Waits until the program has opened its main window (and so is past its start).
    bool WaitStarted()
    {
        return QTest::qWaitFor([this] { return hall::FindWindowChannel(m_window); }, kSonvikWaitMs);
    }

    // Waits for the end of the program; its exit code, or -1 when it did not end.
    int WaitExit(int ms = kSonvikWaitMs)
    {
        if (!QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, ms))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QList<QByteArray> Recorded() const
    {
        QList<QByteArray> lines = m_dir.Read(QStringLiteral("recorded.txt")).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    bool WaitRecorded(qsizetype lines)
    {
        return QTest::qWaitFor([&] { return Recorded().size() >= lines; }, kSonvikWaitMs);
    }

    const QString &Window() const { return m_window; }
    const QString &MessageWindow() const { return m_messageWindow; }

private:
    QString m_window;
    QString m_messageWindow;
    QString m_record;
    const TestDir &m_dir;
    QProcess m_process;
};

// "501, 299, pause 0.3" as the recording lists it.
inline QList<QByteArray> Steps(const char *text)
{
    QList<QByteArray> words = QByteArray(text).split(',');
    for (QByteArray &w : words)
        w = w.trimmed();
    return words;
}

} // namespace hall::test
