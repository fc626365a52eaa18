// SIGTERM as a Qt signal: the system's request to end (a power-off, a log-out, `kill`)
// reaches the program's event loop, which ends the program as its close does.
#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace hall {

// One per process: the handler of SIGTERM writes to this object's socket pair, whose read
// end the event loop watches. The handler before it comes back when it goes.
class TerminateSignal final : public ::QObject
{
    Q_OBJECT

public:
    explicit TerminateSignal(::QObject *parent = nullptr);
    ~TerminateSignal() override;
    TerminateSignal(const TerminateSignal &) = delete;
    TerminateSignal &operator=(const TerminateSignal &) = delete;

    // False when the handler could not be installed (logged).
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    // SIGTERM arrived (once per arrival, from the event loop).
    void Received();

private:
    void OnReadable();

    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous
    {
    };
};

} // namespace hall
