-- The rows the statistics read. "vote" is the customer's rating of a served ticket (1 very
-- good, 2 normal, 3 good); nothing in the hall writes it yet, the reports read it and the
-- archive carries it. "alldata" (today's tickets and the archive) and "Wdata" (the same
-- for the statistics of the configuration database file) are UNION ALL views, so a range
-- on "DateTime" reaches the index of each table.

ALTER TABLE "rData" ADD COLUMN "vote" INTEGER;
ALTER TABLE "qData" ADD COLUMN "vote" INTEGER;

CREATE VIEW "alldata" AS
SELECT "ID", "TicketNo", "ServiceId", "DisplayId", "DateTime", "DateTimeServ",
       "DateTimeFinish", "vote", "Action", "Flags"
FROM "rData"
UNION ALL
SELECT "ID", "TicketNo", "ServiceId", "DisplayId", "DateTime", "DateTimeServ",
       "DateTimeFinish", "vote", "Action", "Flags"
FROM "qData";

CREATE VIEW "Wdata" AS
SELECT "DateTime", "DateTimeServ", "ServiceId", "DisplayId" FROM "rData"
UNION ALL
SELECT "DateTime", "DateTimeServ", "ServiceId", "DisplayId" FROM "qData";
