// Test Connect of the queue configuration window.
#include "cfgprog/devicetestconnect.h"

#include "cfgprog/cfgprogram.h"
#include "engine/bus/bus.h"
#include "engine/db/dbwork.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"

namespace hall {

namespace {

constexpr char kPoll = 'P';
constexpr char kThroughHub = 'N';
constexpr int kAddressCharOffset = 48; // an address travels as one character, address + 48
// An address must fit in one byte.
constexpr int kMaxAddress = 0xFF;

TestConnectResult Poll(Bus &bus, int address, char letter, const QByteArray &data,
                       std::chrono::milliseconds timeout)
{
    // An address out of range, including the -1 that ValueInt gives for an empty or unreadable
    // cell, returns NoAnswer without sending anything.
    if (address < 0 || address > kMaxAddress)
        return TestConnectResult::NoAnswer;
    QByteArray reply;
    // One attempt (last argument). The reply's content is discarded: only whether the command
    // succeeded counts.
    return bus.SendCommand(address, letter, data, reply, timeout, 1) ? TestConnectResult::Answered
                                                                     : TestConnectResult::NoAnswer;
}

} // namespace

TestConnectResult TestConnect(QueueEngine &e, const QVariant &number, const QVariant &address)
{
    const int rowAddress = ValueInt(address, -1);
    // An empty number can only be asked at its address: no object is looked up for it.
    if (number.isNull())
        return Poll(e.bus, rowAddress, kPoll, {}, kTestConnectTimeout);
    const int n = ValueInt(number, -1);
    // A number outside 0..255 cannot match a uint8_t d_Number, so it is rejected before the
    // lookup.
    if (n < 0 || n > kMaxAddress)
        return TestConnectResult::NotRefreshed;
    const int16_t i = QObjectIndexByNumber(e.tables, static_cast<uint8_t>(n));
    if (i < 0)
        return TestConnectResult::NotRefreshed;
    const hall::QObject &object = e.tables.QObjects[i];
    // A d_Hubid of 0 means the object is reached directly. It is polled at the row's address, not
    // at the object's stored d_Address.
    if (object.d_Hubid == 0)
        return Poll(e.bus, rowAddress, kPoll, {}, kTestConnectTimeout);
    int16_t hub = -1;
    int16_t slot = -1;
    // Gives the index of the object's hub in QObjects; an object whose hub is not loaded is
    // NotRefreshed.
    if (!IsCounterOnHub(e.tables, i, hub, slot))
        return TestConnectResult::NotRefreshed;
    QByteArray data;
    // For example, an object at address 5 gives the character '5', so the hub receives "N" with
    // data "5P".
    data.append(static_cast<char>(object.d_Address + kAddressCharOffset));
    data.append(kPoll);
    // The hub is addressed with its own d_Address and given the longer hub timeout, since it must
    // relay the poll.
    return Poll(e.bus, e.tables.QObjects[hub].d_Address, kThroughHub, data, kTestConnectHubTimeout);
}

} // namespace hall
