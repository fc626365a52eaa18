-- The ticket work that waited for the database (its journal) and is stored: for each key
-- of journalled work the highest number of its events the database holds. The writer
-- stores it in the same transaction as the events, so a journal read again (it could not
-- be emptied, or the program stopped before it was) applies none of them a second time.

CREATE TABLE "AppliedWork" (
    "WorkKey" BIGINT PRIMARY KEY,
    "WorkSeq" INTEGER NOT NULL
);
