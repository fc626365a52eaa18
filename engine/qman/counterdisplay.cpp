// Counter and main display output of the key handling.
#include "engine/qman/counterdisplay.h"

#include "engine/bus/bus.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectsend.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/vnilookup.h"

#include <algorithm>

namespace hall {

namespace {

// The command letter that shows a number on a counter, on the bus and over the network alike;
// ShowBlankOnCounter sends it too, with a blank text.
constexpr char kShowLetter = 'H';
constexpr char kMessageLetter = 'I';
constexpr char kFailLetter = 'L';
// A counter is sent only the last four digits of a ticket's number (LastDigits); a hub member's
// own number goes in front of them as three digits.
constexpr int kDisplayDigits = 4;
constexpr int kMemberNumberDigits = 3;
constexpr int kSlotBase = '0'; // a hub slot travels as the character slot + 48
// Shown for ticket number 0 and, on network counters, as the blank; a bus counter's blank is
// kBlankText.
const QByteArray kNoTicketText = "----";
const QByteArray kBlankText = "0>><";
// Nine bytes, the text and two NUL bytes the display expects: built with its size, since a
// C string ends at its first NUL.
const QByteArray kTransferFailText("10Fail!\0\0", 9);
const QByteArray kLinkLetters = "jY";

bool IsMainDisplay(DeviceType type)
{
    return type == DeviceType::BusMainDisplay || type == DeviceType::NetMainDisplay;
}

// A bus send whose reply nobody reads. A unit that does not answer is left to its poll,
// which finds it silent and shows it offline; the key that sent this has nothing to undo.
void SendToAddress(QueueEngine &e, int address, char letter, const QByteArray &data)
{
    QByteArray reply;
    (void)e.bus.SendCommand(address, letter, data, reply, kPollTimeout, kPollAttempts);
}

// The message's text from the lookups, turned into the devices' letter codes when the engine has
// VNI codes; an empty text is returned as it is.
QByteArray MessageText(QueueEngine &e, int16_t id)
{
    const QByteArray text = MessageTextOf(e.lookups, id);
    return e.vni && !text.isEmpty() ? VniToDeviceText(e.vni->codes, text) : text;
}

} // namespace

// Picks one route per counter: through its hub's network number when it has a hub, straight over
// the network for a network counter, else by bus address.
void ShowTicketOnCounter(QueueEngine &e, int16_t q, int16_t n, int32_t ticketDbId)
{
    Q_UNUSED(ticketDbId);
    const hall::QObject &counter = e.tables.QObjects[q];
    const QByteArray text = n == 0 ? kNoTicketText : LastDigits(n, kDisplayDigits);
    if (counter.d_Hubid != 0) {
        const int16_t h = counter.HubIdx;
        // A hub index outside the table or naming no network hub sends nothing, but the view below
        // is still updated.
        if (h >= 0 && h < e.tables.QObjectCount &&
            e.tables.QObjects[h].d_Type == DeviceType::NetHub)
            e.NetSendCommand(e.tables.QObjects[h].d_Number, QByteArray(1, kShowLetter),
                             LastDigits(counter.d_Number, kMemberNumberDigits) + text);
    } else if (counter.d_Type == DeviceType::NetCounter) {
        e.NetSendCommand(counter.d_Number, QByteArray(1, kShowLetter), text);
    } else {
        SendToAddress(e, counter.d_Address, kShowLetter, text);
    }
    // The view shows the number even when no send was made.
    e.UpdateQObjectView(q, n, {});
}

// A nonzero `skip` sends nothing; the view is still set to -1.
void ShowBlankOnCounter(QueueEngine &e, int16_t q, int16_t skip)
{
    const hall::QObject &counter = e.tables.QObjects[q];
    if (skip == 0) {
        if (counter.d_Type == DeviceType::NetCounter)
            e.NetSendCommand(counter.d_Number, QByteArray(1, kShowLetter), kNoTicketText);
        else
            SendToAddress(e, counter.d_Address, kShowLetter, kBlankText);
    }
    e.UpdateQObjectView(q, -1, {});
}

void ShowMessageOnCounter(QueueEngine &e, int16_t q, int16_t code, int16_t throughHub, int16_t h,
                          int16_t slot)
{
    // Maps the negative key result to a message ID: code -2 gives ID -1, code -5 gives ID 2; the
    // clamp keeps the ID within int16_t before the cast.
    const int id = -(code + 3);
    const QByteArray message =
        MessageText(e, static_cast<int16_t>(std::clamp<int>(id, INT16_MIN, INT16_MAX)));
    const hall::QObject &counter = e.tables.QObjects[q];
    if (throughHub != 0) {
        // A hub index outside the slots sends nothing; the slot goes as one character in front of
        // the message.
        if (h >= 0 && h < kQObjectSlots)
            SendToAddress(e, e.tables.QObjects[h].d_Address, kMessageLetter,
                          static_cast<char>(slot + kSlotBase) + message);
    } else if (counter.d_Type == DeviceType::NetCounter) {
        e.NetSendCommand(counter.d_Number, QByteArray(1, kMessageLetter), message);
    } else {
        SendToAddress(e, counter.d_Address, kMessageLetter, message);
    }
    // The view gets the key code itself, not the message ID.
    e.UpdateQObjectView(q, code, {});
}

void SendCounterLink(QueueEngine &e, int16_t q, const QByteArray &text)
{
    e.NetSendCommand(e.tables.QObjects[q].d_Number, kLinkLetters, text);
}

void SendTransferFail(QueueEngine &e, int16_t q)
{
    SendToAddress(e, e.tables.QObjects[q].d_Address, kFailLetter, kTransferFailText);
}

// Checks the cases in order: a number at 0 or above is shown; -2 sends the chain as a link when
// asked to; other results of -2 and below show a message when DisplayType is set, else a blank. A
// result of -1 sends nothing.
void ShowKeyResult(QueueEngine &e, int16_t q, const TicketItem &result, bool linkForMinusTwo)
{
    const int16_t r = result.TicketNo;
    if (r >= 0)
        ShowTicketOnCounter(e, q, r, result.TicketDBID);
    else if (r == -2 && linkForMinusTwo)
        SendCounterLink(e, q, result.Chain);
    else if (r <= -2 && e.options.DisplayType != 0)
        ShowMessageOnCounter(e, q, r, 0, 0, 0);
    else if (r <= -2)
        ShowBlankOnCounter(e, q, 0);
}

void AddInfoQueue(QueueEngine &e, int16_t q, int16_t n)
{
    // A bad counter index is logged and changes no table.
    if (q < 0 || q >= kQObjectSlots) {
        AddLog("AddInfoQueue_err: counter index " + QByteArray::number(q) + " is outside 0.." +
               QByteArray::number(kQObjectSlots - 1));
        return;
    }
    const hall::QObject &counter = e.tables.QObjects[q];
    const int16_t count = std::min<int16_t>(e.tables.QObjectCount, kQObjectSlots);
    for (int16_t j = 0; j < count; ++j) {
        hall::QObject &display = e.tables.QObjects[j];
        if (!IsMainDisplay(display.d_Type) || !display.InfTbl)
            continue;
        // A direction of 0 leaves that display's table as it was.
        const int16_t dir = FindInfoDirection(e.tables, display.d_id, counter.d_id);
        if (dir != 0)
            display.InfTbl->AddItem(counter.d_Number, n, dir);
    }
    // One display's stored copy failing does not keep the call from the others' copies:
    // the call is already in every table.
    for (int16_t j = 0; j < count; ++j) {
        const hall::QObject &display = e.tables.QObjects[j];
        if (IsMainDisplay(display.d_Type) && display.InfTbl &&
            !RecordDisplayInfo(e, display.d_id,
                               display.InfTbl->GetStrInfS(e.options.MainDisplayType)))
            AddLog("AddInfoQueue_err: LastInfo of display '" + display.d_name + "' not written");
    }
}

// Before the queue is started, every object is drawn as not alive with status 0, and StatusShown
// is left as it is. Once it is started, the second flag is true only on the first draw after
// StatusShown was cleared. Each hub is asked for its status on each refresh when there is a
// network.
void RefreshObjectsView(QueueEngine &e)
{
    ObjectMapView *view = e.seams.objectMap;
    const int16_t count = std::min<int16_t>(e.tables.QObjectCount, kQObjectSlots);
    for (int16_t i = 0; i < count; ++i) {
        hall::QObject &object = e.tables.QObjects[i];
        if (!e.run.QueueStarted) {
            if (view)
                view->DrawQObjectStatus(i, object.d_Type, false, false, 0);
            continue;
        }
        if (view)
            view->DrawQObjectStatus(i, object.d_Type, object.Alive, !object.StatusShown,
                                    object.Status);
        // Set even when there is no view to draw on.
        object.StatusShown = true;
        if (object.d_Type == DeviceType::NetHub && e.seams.network)
            e.seams.network->RequestHUBStatus(i);
    }
}

// Replaces each "$1" in `text` with the display list of service `s`, or of the service it routes
// to: "Go $1" becomes "Go " followed by that list, and "a$2b" becomes "a2b".
QByteArray GetServiceCountersText(QueueEngine &e, const QByteArray &text, int16_t s)
{
    const QService &service = e.tables.QServices[s];
    // q_route holds a service number, looked up here to its index.
    const int16_t t = service.q_route != 0 ? ServiceIndexByNumber(e.tables, service.q_route,
                                                                  e.profile.NoServiceSlot())
                                           : s;
    QByteArray result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '$') {
            result.append(c);
        } else if (i + 1 < text.size() && text.at(i + 1) == '1') {
            result.append(ServiceDisplaysOf(e.lookups, e.tables.QServices[t].q_Id,
                                            e.profile.serviceDisplaysAllTypes));
            ++i;
        } // any other "$" is dropped; the character after it is copied once
    }
    return result;
}

} // namespace hall
