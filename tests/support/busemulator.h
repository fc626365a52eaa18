// The bus units, emulated on the far end of a pseudo-terminal: the program under test opens
// DevicePath() as its [Comm] Device and talks BusFrame to units that answer by address,
// acknowledge like units, record every command and answer from a script.
//
// Each unit kind has an idle answer; later suites teach the kinds their commands by
// queueing answers or setting a responder.
#pragma once

#include "tests/support/rawpty.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace hall::test {

enum class UnitKind {
    CounterKeypad,
    TicketDispenser,
    AskingDispenser,
    MainDisplay,
    Hub,
    PowerUnit
};

// One command as a unit received it. `frame` is the whole frame STX to ETX.
struct ReceivedCommand
{
    char sequence = 0;
    char letter = 0;
    QByteArray data;
    QByteArray frame;
};

// What a unit does with one command.
struct Answer
{
    enum class Kind {
        Reply,       // a frame with `letter` (0: the command's letter) and `data`
        Silence,     // nothing at all
        BadChecksum, // the reply frame with its checksum one too high
        Raw,         // `data` exactly as given, no frame around it
    };
    Kind kind = Kind::Reply;
    char letter = 0;
    QByteArray data;
    QByteArray noise;                   // bytes written before the reply (line noise)
    std::chrono::milliseconds delay{0}; // the reply goes out this late
    bool held = false;                  // the reply waits for BusEmulator::ReleaseHeld()

    static Answer Reply(QByteArray data, char letter = 0);
    static Answer Silent();
    static Answer BadSum(QByteArray data);
};

// What a dispenser took in from the uploads it answered, de-escaped and put together as
// the dispenser stores it.
struct UploadRecord
{
    int formLength = -1;         // announced by the last "L"; -1 before any
    QByteArray formChunks;       // the "O" data since that "L"
    QByteArray form;             // the chunks as they stood at the last "V"
    char formEndFlag = 0;        // that "V"'s data: "1" from a menu, "!" at start-up
    int formsEnded = 0;          // "V" commands answered
    bool formChecksumOk = false; // the last form had the announced length and its checksum
    QByteArray logoChunks;       // the "Y" data since the last "X"
    QByteArray logo;             // as it stood at the last "Z"
    int logosEnded = 0;
    QByteArray fontChunks; // the "J" data since the last "G"
    QByteArray font;       // as it stood at the last "T"
    int fontsEnded = 0;
};

class EmulatedUnit
{
public:
    using Responder = std::function<Answer(const ReceivedCommand &)>;

    EmulatedUnit(int address, UnitKind kind) : m_address(address), m_kind(kind) {}

    int Address() const { return m_address; }
    UnitKind Kind() const { return m_kind; }
    const QList<ReceivedCommand> &Received() const { return m_received; }

    // Answers used once each, in order, before the responder or the idle answer.
    void QueueAnswer(Answer answer) { m_script.push_back(std::move(answer)); }
    // Answers every command when no queued answer is left.
    void SetResponder(Responder responder) { m_responder = std::move(responder); }

    // The test commands of the device test window, as the idle answers give them: a
    // dispenser answers "P" with its six status flags ("111111": tables, form, VNI table
    // and scheduler in order, XON on) and "W" (a test print) with no data; a hub answers
    // "Y" + slot character only when a counter sits at that slot; a power unit answers
    // "G" "77" and "T" "68" and nothing else.
    //
    // Hubs only: a unit behind the hub (a counter keypad unless told). "G" reaches a member
    // by its address character. "N" reaches a counter by its slot character (slot + 48):
    // the slots are the members of the list the hub was last given with "W" or "L", else
    // its counters in the order they were added; an "N" whose character names no slot
    // reaches the member with that address (a dispenser behind the hub).
    EmulatedUnit &AddMember(int address, UnitKind kind = UnitKind::CounterKeypad);
    EmulatedUnit *Member(int address);
    // Hubs: the member list last sent with "W" or "L" (count character, then per member its
    // type and address characters); empty before. With no queued answer or responder, a
    // hub answers "V" with "1" for each of its slots.
    const QByteArray &HubConfig() const { return m_hubConfig; }
    // Hubs: the HUB configuration block of the configuration program (an "L" whose data
    // names it after two length digits), de-escaped; it leaves the member list as it was.
    // Empty before one.
    const QByteArray &HubBlock() const { return m_hubBlock; }
    // Hubs: the last option "K" and clock "U" data; whether the last "J" stopped its
    // polling ("0"; "1" starts it again).
    const QByteArray &HubOption() const { return m_hubOption; }
    const QByteArray &HubClock() const { return m_hubClock; }
    bool HubScanStopped() const { return m_hubScanStopped; }
    // Dispensers: what the answered uploads taught it.
    const UploadRecord &Uploads() const { return m_uploads; }
    // Power units: the supply was last switched on ("G" "77") or off ("T" "68"); on
    // before either.
    bool PowerOn() const { return m_powerOn; }

    // Records the command and decides the answer.
    Answer Take(const ReceivedCommand &command);

private:
    Answer IdleAnswer(const ReceivedCommand &command) const;
    Answer Route(const ReceivedCommand &command);
    EmulatedUnit *SlotMember(int slot);
    int SlotCount() const;
    // What an answered command changes in the unit.
    void Learn(const ReceivedCommand &command);

    int m_address;
    UnitKind m_kind;
    QList<ReceivedCommand> m_received;
    QList<Answer> m_script;
    Responder m_responder;
    std::map<int, std::unique_ptr<EmulatedUnit>> m_members;
    QList<int> m_counterOrder; // addresses of the counter members, in the order added
    QByteArray m_hubConfig;
    QByteArray m_hubBlock;
    QByteArray m_hubOption;
    QByteArray m_hubClock;
    bool m_hubScanStopped = false;
    UploadRecord m_uploads;
    bool m_powerOn = true;
};

// The frame layer as a unit hears the PC: an STX starts a frame (a second one restarts it),
// an ETX ends it and runs chkCS, an ACK is counted and never stored, bytes outside a frame
// are dropped. EOT is data here: the PC sends it unescaped inside its frames.
class UnitFrameReader
{
public:
    // The frames with a good checksum that ended in `chunk`, each STX to ETX.
    QList<QByteArray> Feed(const QByteArray &chunk);
    qint64 AckCount() const { return m_acks; }

private:
    QByteArray m_frame;
    bool m_inFrame = false;
    qint64 m_acks = 0;
};

class BusEmulator final : public ::QObject
{
    Q_OBJECT
public:
    BusEmulator();
    ~BusEmulator() override;
    BusEmulator(const BusEmulator &) = delete;
    BusEmulator &operator=(const BusEmulator &) = delete;

    bool IsOpen() const { return m_line.IsOpen(); }
    // The pseudo-terminal the program opens, as a [Comm] Device value.
    QByteArray DevicePath() const { return m_line.DevicePath(); }

    EmulatedUnit &AddUnit(int address, UnitKind kind);
    EmulatedUnit *Unit(int address);
    // Each frame from the program as "<address>:<letter><data>", in order.
    QList<QByteArray> Heard() const;
    // The commands with `letter` that unit `address` received (none for a unit not added).
    QList<ReceivedCommand> Received(int address, char letter) const;

    // Every frame from the program (broadcasts too), ACK bytes, and all raw bytes.
    const QList<QByteArray> &Frames() const { return m_frames; }
    qint64 AckCount() const { return m_reader.AckCount(); }
    const QByteArray &ReceivedBytes() const { return m_bytes; }

    // Replies wait for the line time of the command and the reply at this speed (0: none),
    // as a real line would make them.
    void SetPacing(int baud) { m_pacingBaud = baud; }
    // Writes bytes to the program as they are.
    void SendRaw(const QByteArray &bytes);
    // A looped-back line (a converter that echoes the PC's bytes): every byte from the
    // program goes straight back to it, before any unit answers.
    void SetEcho(bool on) { m_echo = on; }
    // Sends the replies held back (Answer::held), in order: a test lets a unit answer at
    // the moment it chooses, whatever the load of the machine.
    void ReleaseHeld();
    // The units go dark: the far end of the pseudo-terminal closes.
    void SwitchOff();

signals:
    // After every frame from the program has been handled.
    void FrameHandled();

private:
    void OnBytesArrived(const QByteArray &chunk);
    void Handle(const QByteArray &frame);
    void Send(const ReceivedCommand &command, int address, const Answer &answer);

    RawPty m_line;
    UnitFrameReader m_reader;
    std::map<int, std::unique_ptr<EmulatedUnit>> m_units;
    QList<QByteArray> m_frames;
    QByteArray m_bytes;
    QList<QByteArray> m_held;
    int m_pacingBaud = 0;
    bool m_echo = false;
};

} // namespace hall::test
