-- Ticket work stored out of its order: an event the database refused waits, and the events
-- after it (other tickets') are stored past it. AppliedWork's highest number then cannot say
-- which of a work key's events are stored, so each event stored while an earlier one of its
-- key was not has a row here, written in the same transaction as the event. Once every
-- earlier number is stored, AppliedWork's number passes the rows and they are deleted.

CREATE TABLE "AppliedEvents" (
    "WorkKey" BIGINT NOT NULL,
    "WorkSeq" INTEGER NOT NULL,
    PRIMARY KEY ("WorkKey", "WorkSeq")
);
