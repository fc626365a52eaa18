// Polls of the bus units.
#include "engine/qman/devicepolls.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitreplies.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectsend.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/reachability.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

namespace hall {

namespace {

constexpr char kPollLetter = 'Q';
constexpr char kAskLetter = 'H';
const QByteArray kAskData = "A";
constexpr char kNumberRequest = 'B';
constexpr int kNewRowsDigits = 4;
constexpr int16_t kStatusReported = 1;

// Only a unit that let the time-out pass has failed: a send the bus refused, a closed or
// lost port, a hub that is not on the bus say nothing about the unit.
bool UnitWasSilent(const QueueEngine &e)
{
    return CountsAsUnitFailure(e.bus.LastError());
}

QByteArray PrinterName(const hall::QObject &unit)
{
    return "Printer Number:" + QByteArray::number(unit.d_Number) + " (" +
           QByteArray::number(unit.d_Address) + "," + unit.d_name + ")";
}

// The sent data as the hex code of each byte, each followed by ",".
QByteArray DataDump(const QByteArray &data)
{
    QByteArray dump;
    for (char c : data)
        dump += QByteArray::number(static_cast<unsigned char>(c), 16).toUpper() + ',';
    return dump;
}

// A dispenser that stayed silent: the failure line with the data sent, its rule, and the
// line when it is declared dead. True when it was.
bool DispenserFailed(QueueEngine &e, hall::QObject &unit, const QByteArray &data)
{
    AddLog(PrinterName(unit) + " fail #" + QByteArray::number(unit.FailCount) +
           "\r\nData=" + DataDump(data));
    if (!CountUnitFailure(unit, e.options.MaxTxFail))
        return false;
    AddLog("----->mark as dead.");
    return true;
}

bool IsLoadedService(const QueueEngine &e, int service)
{
    return service >= 0 && service < e.tables.ServiceCount;
}

void InvalidServiceKey(const hall::QObject &unit, int service)
{
    AddLog("-->TDNo " + QByteArray::number(unit.d_Number) +
           " state '1' return invalid service:" + QByteArray::number(service));
}

// State "3": a printed ticket. A report whose service is not loaded (or whose fields are
// cut short) is an invalid ticket; number 0 is no ticket.
void PrintedTicket(QueueEngine &e, int16_t q, const DispenserReply &reply)
{
    if (!reply.hasTicket || !IsLoadedService(e, reply.service)) {
        AddLog("TD ticket invalid ServiceID or TicketNum");
        return;
    }
    if (reply.ticket > 0)
        AcceptPrinterTicket(e, q, static_cast<int16_t>(reply.service), reply.ticket,
                            reply.emergency);
}

// State "1": a service key pressed; the PC reserves the number it offered.
void KeyPressed(QueueEngine &e, int16_t q, const DispenserReply &reply)
{
    if (!reply.hasService || !IsLoadedService(e, reply.service)) {
        InvalidServiceKey(e.tables.QObjects[q], reply.service);
        return;
    }
    // Nothing was offered (a start that has not heard its units yet, issuing stopped): a key
    // then reserves nothing, so no number is held for a ticket that cannot be printed.
    if (NumbersRefused(e.run))
        return;
    ReserveTicketNo(e.tables, e.run, e.options, q, static_cast<int16_t>(reply.service));
}

// The status byte: a new fault is logged (and recorded, through the ticket work, when
// `store`), its end only noted.
void TakeStatus(QueueEngine &e, hall::QObject &unit, uint8_t status, bool store)
{
    if (status != 0 && status != unit.Status) {
        unit.Status = status;
        unit.StatusShown = false;
        AddLog(PrinterName(unit) + " have status=H" + QByteArray::number(status, 16).toUpper());
        if (store)
            RecordUnitStatus(e, unit.d_id, kStatusReported, 0, status);
    } else if (status == 0 && unit.Status != 0) {
        unit.Status = 0;
        unit.StatusShown = false;
    }
}

} // namespace

bool PollCounter(QueueEngine &e, int16_t q)
{
    hall::QObject &unit = e.tables.QObjects[q];
    if (!IsReachable(unit))
        return false;
    QByteArray reply;
    if (!e.bus.SendCommand(unit.d_Address, kPollLetter, WaitingCountText(e.tables, q), reply,
                           kPollTimeout, kPollAttempts)) {
        if (UnitWasSilent(e)) {
            AddLog("Counter No " + QByteArray::number(unit.d_Number) + " fail #" +
                   QByteArray::number(unit.FailCount));
            CountKeypadFailure(unit, e.options.MaxTxFail);
        }
        return false;
    }
    MarkAnswered(unit);
    if (!reply.isEmpty()) {
        // The exchange has ended: the key's own sends go out directly.
        const KeypadReply key = ParseKeypadReply(reply);
        ShowKeyResult(e, q, TakeCounterKey(e, q, key.key, key.number), false);
    }
    return true;
}

bool PollPrinter(QueueEngine &e, int16_t q)
{
    hall::QObject &unit = e.tables.QObjects[q];
    if (!IsReachable(unit))
        return false;
    const QByteArray data =
        EscapeMsg(PrinterNumberSections(e.tables, e.run, e.options)) + PrinterNumberMark(e.run);
    QByteArray reply;
    if (!SendToQObject(e, q, kPollLetter, data, reply)) {
        if (UnitWasSilent(e) && DispenserFailed(e, unit, data))
            RecordUnitStatus(e, unit.d_id, 0, 0, 0);
        return false;
    }
    MarkAnswered(unit);
    const DispenserReply fields = ParseDispenserReply(reply);
    if (fields.state == kStatePrinted)
        PrintedTicket(e, q, fields);
    else if (fields.state == kStateKeyPressed)
        KeyPressed(e, q, fields);
    TakeStatus(e, unit, fields.status, true);
    return true;
}

bool IssueFromPrinter(QueueEngine &e, int16_t q)
{
    hall::QObject &unit = e.tables.QObjects[q];
    if (!IsReachable(unit))
        return false;
    QByteArray reply;
    if (!SendToQObject(e, q, kAskLetter, kAskData, reply)) {
        if (UnitWasSilent(e))
            DispenserFailed(e, unit, kAskData);
        return false;
    }
    MarkAnswered(unit);
    const DispenserReply fields = ParseDispenserReply(reply);
    // The status comes only from an answered reply: the first one, or the number
    // request's when that was answered.
    uint8_t status = fields.status;
    if (fields.state == kStatePrinted) {
        PrintedTicket(e, q, fields);
    } else if (fields.state == kStateKeyPressed) {
        const int s = fields.hasService ? fields.service : -1;
        if (!IsLoadedService(e, s)) {
            InvalidServiceKey(unit, s);
        } else {
            const auto service = static_cast<int16_t>(s);
            QByteArray numberReply;
            if (SendToQObject(
                    e, q, kAskLetter,
                    kNumberRequest +
                        EscapeMsg(TicketDataSection(e.tables, e.run, e.options, service)) +
                        PrinterNumberMark(e.run),
                    numberReply)) {
                const DispenserReply taken = ParseDispenserReply(numberReply);
                KeyPressed(e, q, taken);
                status = taken.status;
            } else {
                AddLog("---->TDNo " + QByteArray::number(unit.d_Number) +
                       " no reply when issue ticket:" +
                       QByteArray::number(e.tables.QServices[service].NextTicketNo));
            }
        }
    }
    TakeStatus(e, unit, status, false);
    return true;
}

bool RefreshDisplay(QueueEngine &e, int16_t q)
{
    hall::QObject &unit = e.tables.QObjects[q];
    if (!unit.InfTbl || !unit.InfTbl->IsDirty())
        return false;
    const QByteArray text = unit.InfTbl->GetStrInf(e.options.MainDisplayType);
    if (!IsReachable(unit))
        return false;
    QByteArray reply;
    // A display counts as served once its data went out, answered or not.
    SendShowToQObject(e, q, LastHexDigits(unit.InfTbl->InfNewRows(), kNewRowsDigits) + text, reply);
    MarkAnswered(unit);
    unit.InfTbl->ClrDirty();
    e.UpdateQObjectView(q, 0, text);
    return true;
}

} // namespace hall
