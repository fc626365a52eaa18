// The bus unit emulator on a pseudo-terminal.
#include "tests/support/busemulator.h"

#include "engine/bus/busframe.h"
#include "engine/bus/framereceiver.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace hall::test {

namespace {

// The hub's routing letters: data = unit address character + letter + data. "N" carries a
// command of a unit behind the hub, "G" the contents of a display behind it.
constexpr char kRouteLetter = 'N';
constexpr char kShowRouteLetter = 'G';

// The power unit's switches: the letter and its fixed data.
constexpr char kPowerOnLetter = 'G';
constexpr char kPowerOffLetter = 'T';
constexpr char kPowerOnData[] = "77";
constexpr char kPowerOffData[] = "68";
// A dispenser's answer to "P": every flag set.
constexpr char kDispenserFlags[] = "111111";

bool IsRouteLetter(char letter)
{
    return letter == kRouteLetter || letter == kShowRouteLetter;
}

QByteArray ReplyFrame(int address, char sequence, char letter, const QByteArray &data)
{
    return hall::BuildCommandFrame(address, sequence, letter, data);
}

int CharValue(char c)
{
    // The unsigned cast keeps bytes above 0x7F from turning negative before the base is taken off.
    return static_cast<unsigned char>(c) - hall::kAddressBase;
}

// The inverse of EscapeMsg: 0xC0 and the next byte stand for that byte - 0x20.
QByteArray Unescape(const QByteArray &data)
{
    QByteArray bytes;
    for (qsizetype k = 0; k < data.size(); ++k) {
        // An escape byte at the very end has no partner and is kept as it is.
        if (data.at(k) == hall::kEscape && k + 1 < data.size())
            bytes.append(static_cast<char>(data.at(++k) - hall::kEscapeOffset));
        else
            bytes.append(data.at(k));
    }
    return bytes;
}

// The configuration program's HUB configuration block: two length digits, then its name.
bool IsHubBlock(const QByteArray &data)
{
    // Data shorter than nine bytes gives a shorter slice and never matches.
    return data.mid(2, 7) == "Pelmora";
}

bool IsDispenser(UnitKind kind)
{
    return kind == UnitKind::TicketDispenser || kind == UnitKind::AskingDispenser;
}

// A form as the designer makes it: its announced length, and bytes 0 and 1 the sum of the
// rest, high byte first (worked here apart from the program's own routine).
bool FormChecksumHolds(const QByteArray &form, int announced)
{
    // Example: bytes 0x01 0x2C then 0x96 0x96: the sum of bytes 2 on is 0x12C, whose high byte
    // 0x01 and low byte 0x2C match, so it holds. Any form whose size differs from the announced
    // length fails, so does one announced as -1.
    if (form.size() != announced || form.size() < 2)
        return false;
    unsigned sum = 0;
    for (qsizetype k = 2; k < form.size(); ++k)
        sum += static_cast<unsigned char>(form.at(k));
    return static_cast<unsigned char>(form.at(0)) == ((sum >> 8) & 0xFF) &&
           static_cast<unsigned char>(form.at(1)) == (sum & 0xFF);
}

} // namespace

Answer Answer::Reply(QByteArray data, char letter)
{
    Answer a;
    a.letter = letter;
    a.data = std::move(data);
    return a;
}

Answer Answer::Silent()
{
    Answer a;
    a.kind = Kind::Silence;
    return a;
}

Answer Answer::BadSum(QByteArray data)
{
    Answer a;
    a.kind = Kind::BadChecksum;
    a.data = std::move(data);
    return a;
}

EmulatedUnit &EmulatedUnit::AddMember(int address, UnitKind kind)
{
    // Adding at an address already used replaces that member; removeAll first keeps one entry per
    // address, moves a re-added counter to the end and drops a counter that another kind replaces.
    auto &slot = m_members[address];
    slot = std::make_unique<EmulatedUnit>(address, kind);
    m_counterOrder.removeAll(address);
    if (kind == UnitKind::CounterKeypad)
        m_counterOrder.append(address);
    return *slot;
}

EmulatedUnit *EmulatedUnit::Member(int address)
{
    const auto it = m_members.find(address);
    return it == m_members.end() ? nullptr : it->second.get();
}

int EmulatedUnit::SlotCount() const
{
    // Once a member list was given, its count character decides the slots, clamped at 0, even if
    // fewer members follow or exist.
    return m_hubConfig.isEmpty() ? static_cast<int>(m_counterOrder.size())
                                 : std::max(0, CharValue(m_hubConfig.at(0)));
}

EmulatedUnit *EmulatedUnit::SlotMember(int slot)
{
    if (slot < 0 || slot >= SlotCount())
        return nullptr;
    if (m_hubConfig.isEmpty())
        return Member(m_counterOrder.at(slot));
    // Count character, then type and address characters per member.
    const qsizetype at = 2 + 2 * slot;
    // The count byte sits at 0 and each member has its type then its address, so slot 1's address
    // is at index 4; a list shorter than its count gives no member.
    return at < m_hubConfig.size() ? Member(CharValue(m_hubConfig.at(at))) : nullptr;
}

Answer EmulatedUnit::Route(const ReceivedCommand &command)
{
    // The member answers, the hub wraps it in a reply with the routing letter it was sent.
    const int target = CharValue(command.data.at(0));
    // Only "N" tries the slot first; "G", and an "N" whose slot is empty, fall back to the member
    // with that address.
    EmulatedUnit *member = command.letter == kRouteLetter ? SlotMember(target) : nullptr;
    if (!member)
        member = Member(target);
    if (!member)
        return Answer::Silent();
    // The data's second byte becomes the member's letter and the rest its data.
    ReceivedCommand inner{command.sequence, command.data.at(1), command.data.mid(2), command.frame};
    Answer answer = member->Take(inner);
    // Silence and Raw answers pass through unwrapped; a reply or bad-checksum reply becomes the
    // member's letter followed by its data, sent under the routing letter.
    if (answer.kind == Answer::Kind::Reply || answer.kind == Answer::Kind::BadChecksum) {
        const char letter = answer.letter ? answer.letter : inner.letter;
        answer.data.prepend(letter);
        answer.letter = command.letter;
    }
    return answer;
}

Answer EmulatedUnit::Take(const ReceivedCommand &command)
{
    m_received.append(command);
    // The hub records the routed command but neither its queue nor its responder answers it, and
    // it learns nothing from it; the member's own Take does that.
    if (m_kind == UnitKind::Hub && IsRouteLetter(command.letter) && command.data.size() >= 2)
        return Route(command);
    Answer answer;
    if (!m_script.isEmpty())
        answer = m_script.takeFirst();
    else if (m_responder)
        answer = m_responder(command);
    else
        answer = IdleAnswer(command);
    // Only a Reply teaches the unit; silent, raw and bad-checksum answers leave its state as it
    // was.
    if (answer.kind == Answer::Kind::Reply)
        Learn(command);
    return answer;
}

void EmulatedUnit::Learn(const ReceivedCommand &command)
{
    if (m_kind == UnitKind::Hub) {
        switch (command.letter) {
        case 'L':
            if (IsHubBlock(command.data)) {
                m_hubBlock = Unescape(command.data);
                break;
            }
            // An "L" that is not the HUB block replaces the member list, like a "W", with its data
            // as sent (not de-escaped).
            [[fallthrough]];
        case 'W':
            m_hubConfig = command.data;
            break;
        case 'K':
            m_hubOption = command.data;
            break;
        case 'U':
            m_hubClock = command.data;
            break;
        case 'J':
            // Any data other than "0" counts as polling running.
            m_hubScanStopped = command.data == "0";
            break;
        default:
            break;
        }
        return;
    }
    if (m_kind == UnitKind::PowerUnit) {
        // Only the letter is checked here, so any G or T that got a Reply switches the supply.
        if (command.letter == kPowerOnLetter || command.letter == kPowerOffLetter)
            m_powerOn = command.letter == kPowerOnLetter;
        return;
    }
    if (!IsDispenser(m_kind))
        return;
    UploadRecord &u = m_uploads;
    switch (command.letter) {
    case 'L':
        // Hex text; data that does not parse gives 0. Each "L" starts a new form.
        u.formLength = command.data.toInt(nullptr, 16);
        u.formChunks.clear();
        break;
    case 'O':
        u.formChunks += Unescape(command.data);
        break;
    case 'V':
        u.form = u.formChunks;
        // An empty "V" leaves the flag at '\0'.
        u.formEndFlag = command.data.isEmpty() ? '\0' : command.data.at(0);
        u.formChecksumOk = FormChecksumHolds(u.form, u.formLength);
        ++u.formsEnded;
        break;
    case 'X':
        u.logoChunks.clear();
        break;
    case 'Y':
        u.logoChunks += Unescape(command.data);
        break;
    case 'Z':
        u.logo = u.logoChunks;
        ++u.logosEnded;
        break;
    case 'G':
        u.fontChunks.clear();
        break;
    case 'J':
        u.fontChunks += Unescape(command.data);
        break;
    case 'T':
        u.font = u.fontChunks;
        ++u.fontsEnded;
        break;
    default:
        break;
    }
}

Answer EmulatedUnit::IdleAnswer(const ReceivedCommand &command) const
{
    // Each kind's "nothing to report": a keypad with no key ("."), a dispenser with status
    // 0 and state 0, a display or hub with no data; a hub's status says every slot is
    // reachable.
    switch (m_kind) {
    case UnitKind::CounterKeypad:
        return Answer::Reply("0.0000");
    case UnitKind::TicketDispenser:
    case UnitKind::AskingDispenser:
        if (command.letter == 'P')
            return Answer::Reply(kDispenserFlags);
        if (command.letter == 'W')
            return Answer::Reply({});
        return Answer::Reply("1000/0000");
    case UnitKind::Hub:
        if (command.letter == 'V')
            return Answer::Reply(QByteArray(SlotCount(), '1'));
        if (command.letter == 'Y') {
            const int slot = command.data.isEmpty() ? -1 : CharValue(command.data.at(0));
            // Empty data, or a slot past the count, gets no answer.
            return slot >= 0 && slot < SlotCount() ? Answer::Reply({}) : Answer::Silent();
        }
        break;
    case UnitKind::PowerUnit:
        if ((command.letter == kPowerOnLetter && command.data == kPowerOnData) ||
            (command.letter == kPowerOffLetter && command.data == kPowerOffData))
            return Answer::Reply({});
        return Answer::Silent();
    case UnitKind::MainDisplay:
        break;
    }
    return Answer::Reply({});
}

QList<QByteArray> UnitFrameReader::Feed(const QByteArray &chunk)
{
    QList<QByteArray> frames;
    for (char c : chunk) {
        // An ACK is counted even inside a frame and never becomes part of it.
        if (c == hall::kAck) {
            ++m_acks;
        } else if (c == hall::kStx) {
            m_frame = QByteArray(1, c);
            m_inFrame = true;
        } else if (!m_inFrame) {
            continue;
        } else if (c == hall::kEtx) {
            m_inFrame = false;
            // The checksum is checked on the frame without its ETX, which is added back only to
            // frames that pass; a frame that fails is dropped with no trace.
            if (hall::chkCS(m_frame))
                frames.append(m_frame + c);
            m_frame.clear();
        } else if (m_frame.size() < hall::kMaxFrameBytes) {
            m_frame.append(c);
        } else {
            // A frame that never ends is dropped, as the program drops one.
            m_frame.clear();
            m_inFrame = false;
        }
    }
    return frames;
}

BusEmulator::BusEmulator()
{
    connect(&m_line, &RawPty::BytesArrived, this, &BusEmulator::OnBytesArrived);
}

BusEmulator::~BusEmulator()
{
    SwitchOff();
}

EmulatedUnit &BusEmulator::AddUnit(int address, UnitKind kind)
{
    auto &slot = m_units[address];
    // A second unit at the same address replaces the first, with its records and script.
    slot = std::make_unique<EmulatedUnit>(address, kind);
    return *slot;
}

EmulatedUnit *BusEmulator::Unit(int address)
{
    const auto it = m_units.find(address);
    return it == m_units.end() ? nullptr : it->second.get();
}

QList<QByteArray> BusEmulator::Heard() const
{
    QList<QByteArray> heard;
    for (const QByteArray &frame : m_frames)
        heard.append(QByteArray::number(static_cast<unsigned char>(frame.at(1)) - 48) + ":" +
                     frame.mid(5, frame.size() - 8));
    return heard;
}

QList<ReceivedCommand> BusEmulator::Received(int address, char letter) const
{
    QList<ReceivedCommand> found;
    const auto it = m_units.find(address);
    if (it == m_units.end())
        return found;
    for (const ReceivedCommand &c : it->second->Received())
        if (c.letter == letter)
            found.append(c);
    return found;
}

void BusEmulator::SendRaw(const QByteArray &bytes)
{
    m_line.Write(bytes);
}

void BusEmulator::ReleaseHeld()
{
    // The list is emptied before sending, so sends started from here land on a fresh list.
    const QList<QByteArray> held = std::exchange(m_held, {});
    for (const QByteArray &bytes : held)
        SendRaw(bytes);
}

void BusEmulator::SwitchOff()
{
    m_line.Close();
}

void BusEmulator::OnBytesArrived(const QByteArray &chunk)
{
    m_bytes.append(chunk);
    // The echo is written before any frame in the chunk is handled, so it reaches the program
    // ahead of every reply.
    if (m_echo)
        SendRaw(chunk);
    for (const QByteArray &frame : m_reader.Feed(chunk))
        Handle(frame);
}

void BusEmulator::Handle(const QByteArray &frame)
{
    m_frames.append(frame);
    // STX, address, sequence, two length digits, letter, data, two checksum digits, ETX.
    const int address = static_cast<unsigned char>(frame.at(1)) - hall::kAddressBase;
    ReceivedCommand command;
    command.sequence = frame.at(2);
    // The data runs from index 6 and stops before the two checksum digits and the ETX.
    command.letter = frame.size() > 5 ? frame.at(5) : '\0';
    command.data = frame.mid(6, frame.size() - 9);
    command.frame = frame;
    EmulatedUnit *unit = Unit(address);
    // Broadcasts and frames for addresses with no unit are kept in Frames() but get no answer.
    if (address != hall::kBroadcastAddress && unit)
        Send(command, address, unit->Take(command));
    // Emitted for every good frame, answered or not; an undelayed reply is already written by
    // then.
    emit FrameHandled();
}

void BusEmulator::Send(const ReceivedCommand &command, int address, const Answer &answer)
{
    if (answer.kind == Answer::Kind::Silence)
        return;
    // Noise goes out first in every answer kind, framed or raw.
    QByteArray bytes = answer.noise;
    if (answer.kind == Answer::Kind::Raw) {
        bytes.append(answer.data);
    } else {
        // A unit answers with the letter it was given unless told otherwise, and with the
        // sequence character of the command.
        const char letter = answer.letter ? answer.letter : command.letter;
        QByteArray frame = ReplyFrame(address, command.sequence, letter, answer.data);
        if (answer.kind == Answer::Kind::BadChecksum) {
            // One more than the true sum, kept as two upper-case hex digits.
            const int sum = QByteArray::fromHex(frame.mid(frame.size() - 3, 2)).at(0) & 0xFF;
            frame.replace(
                frame.size() - 3, 2,
                QByteArray::number((sum + 1) & 0xFF, 16).toUpper().rightJustified(2, '0'));
        }
        bytes.append(frame);
    }
    // Held bytes skip both the answer's delay and the pacing.
    if (answer.held) {
        m_held.append(bytes);
        return;
    }
    auto delay = answer.delay;
    if (m_pacingBaud > 0) {
        delay += std::chrono::duration_cast<std::chrono::milliseconds>(
            hall::LineTime(command.frame.size() + bytes.size(), m_pacingBaud));
    }
    if (delay.count() <= 0) {
        SendRaw(bytes);
        return;
    }
    // The timer is tied to the emulator, so a reply still pending when it is destroyed is never
    // sent; the lambda keeps its own copy of the bytes.
    QTimer::singleShot(delay, this, [this, bytes] { SendRaw(bytes); });
}

} // namespace hall::test
