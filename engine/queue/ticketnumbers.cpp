// Ticket number series and the dispensers' number data.
#include "engine/queue/ticketnumbers.h"

#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/systemoptions.h"

#include <limits>

namespace hall {

namespace {

constexpr int16_t kMaxTicketNo = std::numeric_limits<int16_t>::max();
constexpr char kAfterMorningMark = '!';
constexpr char kNoMark = '0';

// A 16-bit value as the dispensers read it: low byte, high byte (-1 gives 255 255).
void AppendWord(QByteArray &data, int32_t value)
{
    const auto word = static_cast<uint16_t>(value);
    data.append(static_cast<char>(word & 0xFF));
    data.append(static_cast<char>(word >> 8));
}

int16_t NextInSeries(int16_t n)
{
    return n >= kMaxTicketNo ? int16_t{1} : static_cast<int16_t>(n + 1);
}

// The series service `s` draws on: -1 for the hall's single series.
int16_t SeriesOf(const HallTables &tables, const SystemOptions &options, int16_t s)
{
    return options.MultiTicketSeries ? SeriesService(tables, options, s) : int16_t{-1};
}

// A unit or kiosk holds number `n` of `series` reserved, its ticket not reported yet.
bool HeldByReservation(const HallTables &tables, const SystemOptions &options, int16_t series,
                       int16_t n)
{
    for (int16_t q = 0; q < LoadedObjectCount(tables); ++q) {
        const hall::QObject &unit = tables.QObjects[q];
        if (unit.TDOpen && unit.TDTicketNo == n && unit.TDSvcIdx >= 0 &&
            unit.TDSvcIdx < kServiceSlots && SeriesOf(tables, options, unit.TDSvcIdx) == series)
            return true;
    }
    return false;
}

// The single series' value from `next` on that no reservation holds. Each unit holds one
// number at most, so the search ends within the objects' count.
int16_t FirstFreeGlobal(const HallTables &tables, const SystemOptions &options, int16_t next)
{
    for (int16_t i = 0; i < kQObjectSlots && HeldByReservation(tables, options, -1, next); ++i)
        next = NextInSeries(next);
    return next;
}

// The same for the series of service `series`, on its 32-bit field.
int32_t FirstFreeField(const HallTables &tables, const SystemOptions &options, int16_t series,
                       int32_t field)
{
    for (int16_t i = 0;
         i < kQObjectSlots && HeldByReservation(tables, options, series, SeriesTicketNo(field));
         ++i)
        ++field;
    return field;
}

} // namespace

int16_t SeriesTicketNo(int32_t seriesValue)
{
    if (seriesValue <= kMaxTicketNo)
        return static_cast<int16_t>(seriesValue);
    return static_cast<int16_t>((seriesValue - 1) % kMaxTicketNo + 1);
}

int16_t SeriesService(const HallTables &tables, const SystemOptions &options, int16_t s)
{
    if (options.RoutedSeries && tables.QServices[s].q_route != 0)
        return ServiceIndexByNumber(tables, tables.QServices[s].q_route);
    return s;
}

int16_t PeekNextTicketNo(const HallTables &tables, const RunState &run,
                         const SystemOptions &options, int16_t s)
{
    if (!options.MultiTicketSeries)
        return FirstFreeGlobal(tables, options, run.GlobalTicketNo);
    const int16_t series = SeriesService(tables, options, s);
    return SeriesTicketNo(
        FirstFreeField(tables, options, series, tables.QServices[series].NextTicketNo));
}

int16_t TakeNextTicketNo(HallTables &tables, RunState &run, const SystemOptions &options, int16_t s)
{
    if (!options.MultiTicketSeries) {
        const int16_t r = FirstFreeGlobal(tables, options, run.GlobalTicketNo);
        run.GlobalTicketNo = NextInSeries(r);
        return r;
    }
    const int16_t t = SeriesService(tables, options, s);
    QService &series = tables.QServices[t];
    const int32_t field = FirstFreeField(tables, options, t, series.NextTicketNo);
    series.NextTicketNo = field + 1;
    return SeriesTicketNo(field);
}

void ReserveTicketNo(HallTables &tables, RunState &run, const SystemOptions &options, int16_t q,
                     int16_t s)
{
    hall::QObject &unit = tables.QObjects[q];
    // The number taken passes over the unit's own earlier reservation as over anyone's, so it
    // is the one the unit was offered (PeekNextTicketNo); only then is the earlier one,
    // never reported, given up: a unit prints one ticket at a time. Given up first, it would
    // be taken again at a series' head while the unit was offered the next number.
    const int16_t n = TakeNextTicketNo(tables, run, options, s);
    unit.TDSvcIdx = s;
    unit.TDTicketNo = n;
    unit.TDOpen = true;
}

bool NumbersRefused(const RunState &run)
{
    return run.IssuingInhibited || run.TicketsNotStorable || run.UnitsUnheard || run.CloseAsked;
}

void MoveSeriesPast(HallTables &tables, RunState &run, const SystemOptions &options, int16_t s,
                    int16_t n)
{
    if (n < 1)
        return;
    if (!options.MultiTicketSeries) {
        if (n >= run.GlobalTicketNo)
            run.GlobalTicketNo = NextInSeries(n);
        return;
    }
    QService &series = tables.QServices[SeriesService(tables, options, s)];
    if (n >= series.NextTicketNo)
        series.NextTicketNo = n + 1;
}

int32_t GetServiceCurTicket(const HallTables &tables, int16_t s)
{
    return tables.QServices[s].CurTicket.TicketNo;
}

QByteArray PrinterNumberSections(const HallTables &tables, const RunState &run,
                                 const SystemOptions &options)
{
    // A routed service draws from its target's series unless each service keeps its own.
    const bool routedOffered = options.MultiTicketSeries && !options.RoutedSeries;
    QByteArray numbers;
    QByteArray current;
    QByteArray waiting;
    for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s) {
        const QService &service = tables.QServices[s];
        if (service.q_route != 0 && !routedOffered)
            continue;
        const bool refused =
            NumbersRefused(run) || service.IssuedCount >= service.q_Limit || !service.IssueEnabled;
        const int32_t offered = refused ? -1 : PeekNextTicketNo(tables, run, options, s);
        AppendWord(numbers, offered);
        AppendWord(current, GetServiceCurTicket(tables, s));
        const int32_t left = service.CountTicket - service.CountTicketServ;
        waiting.append(static_cast<char>(left > 0 ? left % 256 : 0));
    }
    return numbers + current + waiting;
}

char PrinterNumberMark(const RunState &run)
{
    return run.AfterMorningMark ? kAfterMorningMark : kNoMark;
}

QByteArray TicketDataSection(const HallTables &tables, const RunState &run,
                             const SystemOptions &options, int16_t s)
{
    const QService &service = tables.QServices[s];
    const bool refused = NumbersRefused(run) || service.IssuedCount >= service.q_Limit;
    // A routed service's own field never moves when its target's series is shared.
    const int32_t offered = refused ? -1 : PeekNextTicketNo(tables, run, options, s);
    QByteArray section;
    AppendWord(section, offered);
    AppendWord(section, GetServiceCurTicket(tables, s));
    section.append('\0'); // waiting
    return section;
}

} // namespace hall
