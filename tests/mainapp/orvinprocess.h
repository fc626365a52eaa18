// The real Orvin (or Orvinsql) program run by a test: its own shared-base folder (started with
// "noroam"), reserved ports, window names and announcer settings; the emulated units of a small
// hall on a pseudo-terminal, so it starts without its pauses ("--no-start-pauses"); the log read
// back; and the end of any announcer it started. A wait for a log line gives up as soon as the
// program ends or shows a box (a box waits unseen for an answer), and a failed wait shows the
// program's last log lines.
#pragma once

#include "engine/shared/windowchannel.h"
#include "tests/support/busemulator.h"
#include "tests/support/reservedport.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace hall::test {

inline constexpr int kOrvinWaitMs = 60000;

// A small hall: service "Savings" (q_Number 1); a keypad at address 1 (counter 1), a
// dispenser at address 32 (number 50), a main display at address 40 (number 2), all in
// the scan plan; the software counter "Counter 12" (number 12). Counter 1 and counter 12
// serve Savings; the display shows both.
class OrvinHall
{
public:
    // `program`: the main program to run, Orvin when empty.
    explicit OrvinHall(const QString &program = {});
    ~OrvinHall();
    OrvinHall(const OrvinHall &) = delete;
    OrvinHall &operator=(const OrvinHall &) = delete;

    // Writes a Corsys.ini key before the program starts.
    void Setting(const char *section, const char *key, const QByteArray &value);
    // Runs statements on the hall's database (before the program starts).
    void Seed(std::initializer_list<const char *> statements);

    // Runs the program with `folder` as its program folder (HALL_PROGRAM_DIR) from now on.
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Runs the program with `name` set to `value` in its environment from now on.
    void SetEnvironment(const QString &name, const QString &value)
    {
        m_environment.insert(name, value);
    }
    // Starts one Orvin on this hall, with `words` after the test's own; it runs until it
    // ends or the hall goes.
    QProcess &Start(const QStringList &words = {});
    // Waits until the log holds `line` `count` times. Fails at once when the log names a
    // box or no program of this hall runs any more, and then after `ms`; the failure holds
    // the log's last lines.
    ::testing::AssertionResult WaitLogged(const QByteArray &line, int count = 1,
                                          int ms = kOrvinWaitMs);
    // The messages of the log (without their time), in order.
    QList<QByteArray> Log() const;
    // Posts the close request to the running Orvin's main window channel.
    bool Close();
    // True once the announcer this hall's Orvin started has ended.
    bool AnnouncerGone(int ms = kOrvinWaitMs);
    // True once that announcer's window is up: a close the program posts before then never
    // reaches it.
    bool AnnouncerUp(int ms = kOrvinWaitMs);

    quint16 ClientPort() const { return m_clientPort.Port(); }
    quint16 VoicePort() const { return m_voicePort.Port(); }
    const QString &DataPath() const { return m_dataPath; }
    BusEmulator &Emulator() { return m_emulator; }
    EmulatedUnit &Dispenser() { return *m_dispenser; }
    const QString &InstanceTitle() const { return m_instance; }

private:
    void WriteSettings();
    void SeedDatabase();
    QStringList Arguments() const;
    bool AnyRunning() const;

    TestDir m_dir;
    QString m_program;
    QString m_programFolder;
    QProcessEnvironment m_environment;
    QString m_dataPath;
    QString m_instance;
    QString m_announcer;
    QString m_announcerMessages;
    ReservedPort m_clientPort;
    ReservedPort m_voicePort;
    BusEmulator m_emulator;
    EmulatedUnit *m_dispenser = nullptr;
    WindowMessagePoster m_poster;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace hall::test
