// Where ticket numbers come from and what the dispensers are offered: the number series
// (the hall's single series or one per service, shared by routed services), the refusals,
// and the number data of the dispenser polls. Plain logic over the tables and run state;
// the data is given as it is, and the poll escapes it for the bus (engine/qman/devicepolls).
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

struct HallTables;
struct RunState;
struct SystemOptions;

// Ticket numbers are 16-bit: a series value past 32767 goes on at 1 (the daily limits keep
// every series far below it).
int16_t SeriesTicketNo(int32_t seriesValue);

// Takes the next number of service `s`'s series and advances the series: GlobalTicketNo
// with MultiTicketSeries off; else the service's NextTicketNo, or with RoutedSeries that of
// its route target (63 when no loaded service has the route number). `s` must be a loaded
// service. A number of that series that a unit or kiosk holds reserved (QObject::TDOpen) is
// passed over: after a series started again (the renew) a customer may hold it.
int16_t TakeNextTicketNo(HallTables &tables, RunState &run, const SystemOptions &options,
                         int16_t s);

// Unit `q` reserves the number TakeNextTicketNo(s) takes for its coming ticket (a
// dispenser's key, a kiosk's "U"): held until the unit reports a printed ticket. The unit's
// own earlier reservation is passed over too and only then given up, so the number is the
// one PeekNextTicketNo(s) offered.
void ReserveTicketNo(HallTables &tables, RunState &run, const SystemOptions &options, int16_t q,
                     int16_t s);

// No number is offered or reserved now: issuing is inhibited, no ticket could be kept, a
// start has not yet heard every dispenser (RunState::UnitsUnheard), or a close was asked.
bool NumbersRefused(const RunState &run);

// The service whose NextTicketNo numbers service `s` with series per service: `s`, or with
// RoutedSeries its route target (63 when no loaded service has the route number).
int16_t SeriesService(const HallTables &tables, const SystemOptions &options, int16_t s);

// The number TakeNextTicketNo(s) would take now, without taking it: what every dispenser
// and kiosk is offered for service `s`, so that the number printed is the one reserved
// (a reserved number passed over in the same way).
int16_t PeekNextTicketNo(const HallTables &tables, const RunState &run,
                         const SystemOptions &options, int16_t s);

// A dispenser reported ticket `n` of service `s`: the series it came from moves past it, so
// the number is never offered again that day. It matters after a restart, which begins each
// series after the highest number stored: a ticket printed just before the program stopped
// is reported only now, and its number would be offered to the next customer. A number
// below the series' next value changes nothing.
void MoveSeriesPast(HallTables &tables, RunState &run, const SystemOptions &options, int16_t s,
                    int16_t n);

// The TicketNo of service `s`'s current ticket: the number the dispensers show as called.
int32_t GetServiceCurTicket(const HallTables &tables, int16_t s);

// The number data of a dispenser poll ("Q"), three sections over the services in table
// order (routed services left out unless MultiTicketSeries is on and RoutedSeries off):
// the number each is offered (low byte first; 255 255 when refused: issuing inhibited,
// limit reached or issuing disabled), then each one's current ticket (255 255 for none),
// then each one's waiting count modulo 256. Not escaped: the poll sends it escaped,
// followed by PrinterNumberMark.
QByteArray PrinterNumberSections(const HallTables &tables, const RunState &run,
                                 const SystemOptions &options);

// The byte after the number data: "!" with the after-morning mark, else "0".
char PrinterNumberMark(const RunState &run);

// The number data of one service for a dispenser that asks for each number (after its
// "B"), not escaped: the same five bytes, with the value of the service's series (its
// route target's with RoutedSeries, as TakeNextTicketNo takes it), refused only when
// issuing is inhibited or the limit is reached, and a waiting count of 0.
QByteArray TicketDataSection(const HallTables &tables, const RunState &run,
                             const SystemOptions &options, int16_t s);

} // namespace hall
