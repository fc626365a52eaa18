// Hub exchanges.
#include "engine/qman/hubcommands.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitreplies.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/reachability.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/convert.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>

namespace hall {

namespace {

constexpr char kQueryLetter = 'Q';
constexpr char kDisplayLetter = 'H';
constexpr char kStatusLetter = 'V';
constexpr char kWriteConfigLetter = 'W';
constexpr char kLoadConfigLetter = 'L';
constexpr char kScanLetter = 'J';
constexpr char kScanStop = '0';
constexpr char kScanStart = '1';
constexpr int kSlotBase = '0'; // slots, counts and types travel as the value + 48
constexpr int kDisplayDigits = 4;
constexpr char kMemberOnline = '1';
const QByteArray kNoTicketText = "----";
const QByteArray kBlankText = "0>><";
// Positions of a reply, counting STX as 0: the two length digits (data length + 1) and
// the first data character; a frame has STX, address, sequence, length, letter before its
// data and two checksum characters and ETX after it.
constexpr qsizetype kLengthIndex = 3;
constexpr qsizetype kDataIndex = 6;
constexpr qsizetype kFrameTail = 3;
// A reply this short carries no data to read.
constexpr qsizetype kShortestReadReply = 7;

int16_t MemberCount(const QueueEngine &e, int16_t h)
{
    return std::clamp<int16_t>(e.tables.HubTable[h][0], 0, kHubMembers);
}

QByteArray AddressText(const hall::QObject &hub)
{
    return QByteArray::number(hub.d_Address);
}

// The length field of a reply less one: the data length the hub announced.
int AnnouncedDataLength(const QByteArray &reply)
{
    return HexByte(QByteArrayView(reply).sliced(kLengthIndex, 2)) - 1;
}

// The data of a reply as its length field announces it, never past the data it holds.
QByteArray ReplyData(const QByteArray &reply)
{
    const qsizetype held = std::max<qsizetype>(0, reply.size() - kDataIndex - kFrameTail);
    return reply.mid(kDataIndex, std::clamp<qsizetype>(AnnouncedDataLength(reply), 0, held));
}

bool HubWasSilent(const QueueEngine &e)
{
    return CountsAsUnitFailure(e.bus.LastError());
}

// Runs each member's key of a poll reply and collects what the members show; `shown`
// counts the items of `display`. An item that does not fit ends the reading, logged; the
// items before it are still taken.
void TakeHubItems(QueueEngine &e, int16_t h, const QByteArray &data, QByteArray &display,
                  int &shown)
{
    const HubReplyItems parsed = ParseHubItems(data, MemberCount(e, h));
    for (const HubReplyItem &item : parsed.items) {
        const int16_t member = e.tables.HubTable[h][item.slot + 1];
        const TicketItem result = TakeCounterKey(e, member, item.key, item.number);
        const char slotChar = static_cast<char>(item.slot + kSlotBase);
        if (result.TicketNo >= 0) {
            display += slotChar;
            display +=
                result.TicketNo == 0 ? kNoTicketText : LastDigits(result.TicketNo, kDisplayDigits);
            ++shown;
            // A member of a bus hub: only the PC's side is updated, the "H" below shows it.
            ShowTicketOnCounter(e, member, result.TicketNo, result.TicketDBID);
        } else if (result.TicketNo <= -2) {
            if (e.options.DisplayType == 0) {
                display += slotChar + kBlankText;
                ++shown;
                ShowBlankOnCounter(e, member, 1);
            } else {
                ShowMessageOnCounter(e, member, result.TicketNo, 1, h,
                                     static_cast<int16_t>(item.slot));
            }
        }
        MarkAnswered(e.tables.QObjects[member]);
    }
    if (!parsed.rest.isEmpty())
        AddLog("Query HUB error, " + parsed.rest);
}

bool SendHubConfig(QueueEngine &e, int16_t h, char letter)
{
    if (!IsLoadedObject(e.tables, h))
        return false;
    QByteArray data(1, static_cast<char>(MemberCount(e, h) + kSlotBase));
    for (int16_t k = 1; k <= MemberCount(e, h); ++k) {
        const hall::QObject &member = e.tables.QObjects[e.tables.HubTable[h][k]];
        data += static_cast<char>(static_cast<int>(member.d_Type) + kSlotBase);
        data += static_cast<char>(member.d_Address + kSlotBase);
    }
    QByteArray reply;
    return e.bus.SendCommand(e.tables.QObjects[h].d_Address, letter, data, reply, kCommandTimeout,
                             1);
}

bool SendHubScan(QueueEngine &e, int16_t i, char state)
{
    if (!IsLoadedObject(e.tables, i) || e.tables.QObjects[i].d_Hubid == 0)
        return false;
    int16_t hub = -1;
    int16_t slot = -1;
    if (!IsCounterOnHub(e.tables, i, hub, slot))
        return false;
    QByteArray reply;
    return e.bus.SendCommand(e.tables.QObjects[hub].d_Address, kScanLetter, QByteArray(1, state),
                             reply, kCommandTimeout, 1);
}

} // namespace

QByteArray BuildHubQueryData(const QueueEngine &e, int16_t h)
{
    QByteArray counts;
    if (!IsLoadedObject(e.tables, h))
        return counts;
    for (int16_t k = 1; k <= MemberCount(e, h); ++k) {
        const int16_t m = e.tables.HubTable[h][k];
        const int32_t waiting = ServicesWaitingCount(e.tables, m) + OwnWaitingCount(e.tables, m);
        counts += static_cast<char>(waiting & 0xFF);
        counts += static_cast<char>((waiting >> 8) & 0xFF);
    }
    return EscapeMsg(counts);
}

bool QueryHub(QueueEngine &e, int16_t h)
{
    if (!IsLoadedObject(e.tables, h) || !IsReachable(e.tables.QObjects[h]))
        return false;
    hall::QObject &hub = e.tables.QObjects[h];
    const QByteArray query = BuildHubQueryData(e, h);
    QByteArray reply;
    if (!e.bus.SendCommand(hub.d_Address, kQueryLetter, query, reply, kHubTimeout, 1)) {
        if (HubWasSilent(e)) {
            CountUnitFailure(hub, e.options.MaxTxFail);
            AddLog("Query HUB " + AddressText(hub) + " fail: " + query);
        }
        return false;
    }
    if (reply.size() > kShortestReadReply) {
        QByteArray display;
        int shown = 0;
        TakeHubItems(e, h, ReplyData(reply), display, shown);
        if (shown > 0) {
            const QByteArray data = static_cast<char>(shown + kSlotBase) + display;
            QByteArray ignored;
            if (!e.bus.SendCommand(hub.d_Address, kDisplayLetter, data, ignored, kHubTimeout, 1))
                AddLog("ShowDisplay HUB " + AddressText(hub) + " fail: " + data);
        }
    }
    MarkAnswered(hub);
    return true;
}

void ReadHubStatus(QueueEngine &e, int16_t h)
{
    if (!IsLoadedObject(e.tables, h) || !IsReachable(e.tables.QObjects[h]))
        return;
    const hall::QObject &hub = e.tables.QObjects[h];
    const int16_t members = MemberCount(e, h);
    QByteArray reply;
    if (!e.bus.SendCommand(hub.d_Address, kStatusLetter, {}, reply, kHubTimeout, 1)) {
        if (HubWasSilent(e)) {
            for (int16_t k = 1; k <= members; ++k)
                e.tables.QObjects[e.tables.HubTable[h][k]].Alive = false;
        }
        return;
    }
    if (reply.size() < kShortestReadReply)
        return;
    if (AnnouncedDataLength(reply) != members) {
        LoadHubConfig(e, h);
        AddLog("HUB Address #" + AddressText(hub) + " have invalid config, resent.");
        return;
    }
    // A frame whose length field claims more data than it holds is a receive error.
    const QByteArray status = ReplyData(reply);
    if (status.size() < members) {
        AddLog("HUB Address #" + AddressText(hub) + " status receive error.");
        return;
    }
    for (int16_t j = 0; j < members; ++j)
        e.tables.QObjects[e.tables.HubTable[h][j + 1]].Alive = status.at(j) == kMemberOnline;
}

bool WriteHubConfig(QueueEngine &e, int16_t h)
{
    return SendHubConfig(e, h, kWriteConfigLetter);
}

bool LoadHubConfig(QueueEngine &e, int16_t h)
{
    return SendHubConfig(e, h, kLoadConfigLetter);
}

bool ScanOff(QueueEngine &e, int16_t i)
{
    return SendHubScan(e, i, kScanStop);
}

bool ScanOn(QueueEngine &e, int16_t i)
{
    return SendHubScan(e, i, kScanStart);
}

} // namespace hall
