// The numbers offered to units and not reported printed yet (TicketOffer): one a unit, by
// its d_Id. The ticket work writes them in its order (a kiosk's "U" answered with a number,
// the kiosk's "V" reporting the ticket); the daily renew and System Reset end them with
// their day; a start reads them back so that no series gives such a number to anybody else.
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

// The offers of the ended day go with it: those made before `before`, every one when it is
// invalid (System Reset). In a work of the caller's.
void EndTicketOffers(DbWork &work, const QDateTime &before);

// Every offer stored, by d_Id. False (logged, `offers` emptied) when they could not be read.
bool ReadTicketOffers(Database &db, std::map<int32_t, TicketOfferRow> &offers);

} // namespace hall
