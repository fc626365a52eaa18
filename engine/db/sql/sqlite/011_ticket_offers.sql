-- The numbers offered to units and not reported printed yet, one a unit (a kiosk's "U" is
-- answered with a number it prints and confirms later): the unit's d_Id ("DisplayId"), the
-- q_Id of the service ("ServiceId"), the number ("TicketNo") and when it was offered
-- ("OfferedAt"). Written by the ticket work in its order; the unit's report of its ticket
-- deletes its row, its next offer replaces it; the daily renew and System Reset leave it (the
-- unit holds its number across both). A start holds each number here for its unit, so no
-- series gives it to anybody else.

CREATE TABLE "TicketOffer" (
    "DisplayId" INTEGER PRIMARY KEY,
    "ServiceId" INTEGER NOT NULL,
    "TicketNo" INTEGER NOT NULL,
    "OfferedAt" TEXT NOT NULL
);
