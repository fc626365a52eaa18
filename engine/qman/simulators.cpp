// The simulators' rules.
#include "engine/qman/simulators.h"

#include "engine/qman/counterdisplay.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/convert.h"

namespace hall {

namespace {

constexpr QChar kHash = QLatin1Char('#');

} // namespace

// Only Pass checks for an empty field; Trans with an empty field still gives ToService, and any
// unknown button gives '\0', which callers should treat as no key.
char Mapkey(int button, const QString &numberField)
{
    // A '#' anywhere in the field counts, so "12#3" makes Pass an emergency transfer to counter
    // 12.
    const bool hash = numberField.contains(kHash);
    switch (button) {
    case simaction::Pass:
        if (numberField.isEmpty())
            return KeyCode::Pass;
        return hash ? KeyCode::ToCounterEmergency : KeyCode::ToCounter;
    case simaction::Trans:
        return hash ? KeyCode::ToServiceEmergency : KeyCode::ToService;
    case simaction::Voice:
        return KeyCode::Voice;
    case simaction::Next:
        return KeyCode::Next;
    default:
        return '\0';
    }
}

bool ReadSimNumber(const QString &numberField, int16_t &number)
{
    return RoundToInt16(LeadingNumber(numberField.toLatin1()), number);
}

int16_t SimulateTicket(QueueEngine &e, int16_t printer, int slot, bool emergency)
{
    // Checked before a number is taken, so a bad slot or printer uses up no number of any series.
    if (slot < 0 || slot >= e.tables.ServiceCount || slot >= kUnknownServiceIdx ||
        !IsLoadedObject(e.tables, printer))
        return 0;
    const auto s = static_cast<int16_t>(slot);
    const int16_t number = TakeNextTicketNo(e.tables, e.run, e.options, s);
    // AcceptSimTicket drops a 0, so a series that yields 0 returns 0 and queues nothing.
    AcceptSimTicket(e, printer, s, number, emergency);
    return number;
}

SimKeyResult SimulateKey(QueueEngine &e, int16_t counter, char key, int16_t n)
{
    SimKeyResult result;
    // An unloaded counter gives the defaults (ticket -1, waiting 0) and dispatches nothing.
    if (!IsLoadedObject(e.tables, counter))
        return result;
    const TicketItem r = processOuKey(e, counter, key, n);
    ShowKeyResult(e, counter, r, false);
    // The waiting count is filled only alongside a shown ticket.
    if (r.TicketNo >= 0) {
        result.ticket = r.TicketNo;
        result.waiting = ServicesWaitingCount(e.tables, counter);
    }
    // A keypad's call goes to the announcer after its poll; a hall without units to poll
    // would otherwise keep it until a unit is served.
    e.DispatchAnnouncements();
    return result;
}

} // namespace hall
