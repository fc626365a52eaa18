// The hall's global tables and the pseudo-service of slot 63.
#include "engine/queue/halltables.h"

namespace hall {

HallTables::HallTables()
{
    InitUnknownService(*this);
}

void InitUnknownService(HallTables &tables)
{
    // Every field is reset, so running this again over a used slot leaves none of its earlier
    // queues, counts or series behind.
    QService &unknown = tables.QServices[kUnknownServiceIdx];
    unknown.q_Id = 0;
    unknown.q_Button = 0;
    unknown.q_Number = 0;
    unknown.q_Name = "Unknown";
    unknown.q_Description = "To deal ticket have no service";
    unknown.q_Notes.clear();
    unknown.q_Series = 0;
    unknown.q_Limit = 0;
    unknown.IssuedCount = 0;
    unknown.q_Next.clear();
    unknown.CurTicket = TicketItem{};
    // After the clear, the current ticket keeps the slot's own index in SvcIdx.
    unknown.CurTicket.SvcIdx = kUnknownServiceIdx;
    RingInit(unknown.NormalQ);
    RingInit(unknown.EmergencyQ);
    unknown.CountTicket = 0;
    unknown.CountTicketServ = 0;
    unknown.q_route = 0;
    unknown.NextTicketNo = 0;
    unknown.SeriesIdx = 0;
    unknown.SeriesNo = 0;
    // Issuing stays off, so this slot only takes tickets called by number.
    unknown.IssueEnabled = false;
}

} // namespace hall
