// The start of the announcer: the transport its version hints at, and the wait for an
// announcer left running from before to end after it was asked to close, so the fresh one
// does not find its window and end at once.
#pragma once

#include "engine/shared/systemoptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalSocket;

namespace hall {

// The file name of the announcer in the program folder.
inline constexpr char kAnnouncerProgram[] = "Sonvik";
// How long an announcer left running gets to end after its close request.
inline constexpr std::chrono::milliseconds kAnnouncerEndTimeout{5000};

// The transport to the common announcer when voice.ini names none, by the announcer's
// version: 6.0 and above, and 4.0 up to below 5.0, the network; 5.0 up to below 6.0 the
// window message; below 4.0 (or "0.0", no version) none. Versions compare as numbers,
// component by component: "10.0" is above "6.0", "6.02" above "6.0".
VoiceTransport VoiceModeFromVersion(const QByteArray &version);

// Holds a connection to the window channel of a running announcer, whose end closes it.
class AnnouncerWatch final : public ::QObject
{
    Q_OBJECT

public:
    explicit AnnouncerWatch(::QObject *parent = nullptr);
    ~AnnouncerWatch() override;

    // False when no window of that title is open.
    bool Watch(const QString &title);
    // Waits until the watched announcer has ended or `timeout` has passed; true when it is
    // gone (or none was watched). A wait: never call it inside one.
    bool WaitGone(std::chrono::milliseconds timeout = kAnnouncerEndTimeout);

private:
    QLocalSocket *m_socket = nullptr;
};

} // namespace hall
