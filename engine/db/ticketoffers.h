// The numbers offered to units and not reported printed yet (TicketOffer): one a unit, by
// its d_Id. The ticket work writes them in its order (a kiosk's "U" answered with a number,
// the kiosk's "V" reporting the ticket, or its next "U"). The daily renew and System Reset
// leave them: the unit holds its number across both, and its "V" is taken whenever it
// comes. A start reads them back so that no series gives such a number to anybody else.
#pragma once

#include <QDateTime>

#include <cstdint>
#include <map>
#include <vector>

namespace hall {

class Database;
class DbWork;

// Unit `dId` holds number `ticketNo` of service `serviceId` (q_Id), offered at `when`;
// `ticketNo` 0: the unit holds none any more (it reported its ticket).
struct TicketOfferRow
{
    int32_t dId = 0;
    int32_t serviceId = 0;
    int16_t ticketNo = 0;
    QDateTime when;

    friend bool operator==(const TicketOfferRow &, const TicketOfferRow &) = default;
};

// Stores `rows` (each unit's last) in a work of the caller's: an offer replaces the unit's
// earlier one, a 0 deletes it. False on failure (the work is spoilt).
bool WriteTicketOffers(DbWork &work, const std::vector<TicketOfferRow> &rows);

// Every offer stored, by d_Id. False (logged, `offers` emptied) when they could not be read.
bool ReadTicketOffers(Database &db, std::map<int32_t, TicketOfferRow> &offers);

} // namespace hall
