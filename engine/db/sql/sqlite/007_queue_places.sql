-- What a restart needs to give back each queue as it stood. A waiting ticket's place in
-- its queue is "QueueOrder" (null: its ID, as every ticket joins its queue at the end); a
-- pass or a merge of two services writes it where the ticket went. "QueueId" is the q_Id
-- of the service whose queue it waits in when its row does not say so (a pass, a merge);
-- "Passes" how often it was passed; "ticketMark" its own emergency mark when it waits in
-- a queue of the other kind (moved with "x" or "k"; null: as "ticketFlag"). The archive
-- keeps them as every other column.

ALTER TABLE "rData" ADD COLUMN "Passes" INTEGER DEFAULT 0;
ALTER TABLE "rData" ADD COLUMN "QueueOrder" REAL;
ALTER TABLE "rData" ADD COLUMN "QueueId" INTEGER;
ALTER TABLE "rData" ADD COLUMN "ticketMark" INTEGER;
ALTER TABLE "qData" ADD COLUMN "Passes" INTEGER DEFAULT 0;
ALTER TABLE "qData" ADD COLUMN "QueueOrder" REAL;
ALTER TABLE "qData" ADD COLUMN "QueueId" INTEGER;
ALTER TABLE "qData" ADD COLUMN "ticketMark" INTEGER;

-- The date of the last daily renew, also kept here so that a Corsys.ini that cannot be
-- written or read does not renew (and archive the waiting queue) at every start. One row.
CREATE TABLE "SystemRenew" (
    "ID" INTEGER PRIMARY KEY,
    "RenewDate" VARCHAR(10)
);
