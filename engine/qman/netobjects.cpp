// Networked queue objects.
#include "engine/qman/netobjects.h"

#include "engine/qman/counterdisplay.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/reachability.h"
#include "engine/queue/runstate.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/convert.h"
#include "engine/shared/systemoptions.h"

#include <cmath>

namespace hall {

namespace {

const QByteArray kStatusLetter = "Q";
constexpr float kResendAfterSeconds = 15.0f;
constexpr int kNewRowsDigits = 4;
constexpr qsizetype kPacketKey = 1;    // second character
constexpr qsizetype kPacketNumber = 2; // characters 3-6
constexpr qsizetype kPacketNumberDigits = 4;

// A status text goes out when it changed or its last send is more than 15 s ago (on the
// seconds of the day, so the first pass after midnight sends).
bool StatusDue(const QueueEngine &e, const hall::QObject &object, const QByteArray &text)
{
    return text != object.NetLastText ||
           std::fabs(e.SecondsOfDay() - object.NetLastSend) > kResendAfterSeconds;
}

// Sends "Q" + text when due; true when it went out.
bool SendStatusText(QueueEngine &e, int16_t q, const QByteArray &text)
{
    hall::QObject &object = e.tables.QObjects[q];
    if (!StatusDue(e, object, text) || !e.NetSendCommand(object.d_Number, kStatusLetter, text))
        return false;
    object.NetLastText = text;
    object.NetLastSend = e.SecondsOfDay();
    return true;
}

} // namespace

bool NetUpdateCounterWaiting(QueueEngine &e, int16_t q)
{
    if (!SendStatusText(e, q, WaitingCountText(e.tables, q)))
        return false;
    e.tables.QObjects[q].Alive = true;
    return true;
}

bool NetUpdatePrinter(QueueEngine &e, int16_t q)
{
    return SendStatusText(e, q, PrinterServicesText(e.tables, q));
}

bool NetPrinterNeedsUpdate(QueueEngine &e, int16_t q)
{
    hall::QObject &object = e.tables.QObjects[q];
    // NetLastText is not kept here: a changed text keeps the update due on every pass.
    if (!StatusDue(e, object, PrinterServicesText(e.tables, q)))
        return false;
    object.NetLastSend = e.SecondsOfDay();
    return true;
}

bool NetUpdateHub(QueueEngine &e, int16_t q)
{
    return SendStatusText(e, q, HubWaitingText(e.tables, q));
}

bool NetRefreshDisplay(QueueEngine &e, int16_t q)
{
    hall::QObject &object = e.tables.QObjects[q];
    bool sent = false;
    if (object.InfTbl && object.InfTbl->IsDirty()) {
        const QByteArray text = object.InfTbl->GetStrInf(e.options.MainDisplayType);
        if (IsReachable(object)) {
            const QByteArray data =
                LastHexDigits(object.InfTbl->InfNewRows(), kNewRowsDigits) + text;
            if (e.seams.network && e.seams.network->SendInfoMainLCD(q, data)) {
                MarkAnswered(object);
                object.InfTbl->ClrDirty();
                sent = true;
            } else {
                // The table stays dirty: the next pass tries again.
                CountUnitFailure(object, e.options.MaxTxFail);
            }
        }
        e.UpdateQObjectView(q, 0, text);
    }
    // The flag is the hall's: only the first display served after a change gets the details.
    if (e.run.WaitingChanged) {
        if (e.seams.network)
            e.seams.network->SendQueueDetailsStatusByWks(object.d_Number);
        e.run.WaitingChanged = false;
    }
    return sent;
}

void OnHubCounterKey(QueueEngine &e, int16_t q, const QByteArray &packet)
{
    if (q < 0 || q >= e.tables.QObjectCount || packet.size() <= kPacketKey)
        return;
    const char key = packet.at(kPacketKey);
    const int32_t number = DecimalOrZero(packet.mid(kPacketNumber, kPacketNumberDigits));
    ShowKeyResult(e, q, TakeCounterKey(e, q, key, number), true);
}

} // namespace hall
