-- A new ticket's row by what the row never changes (its time and number): a journal read
-- again after its work was stored finds each of its new tickets' rows by this index, not by
-- a scan of the day's rows.

CREATE INDEX "rData_Issued" ON "rData" ("DateTime", "TicketNo");
