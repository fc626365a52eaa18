-- The counts of a period per service or counter (totals per day, charts) count each
-- service or counter and day over these indexes of the finished tickets, one short range
-- at a time, with the other unit read from the index too: a year's million tickets are
-- stepped through once and never sorted (SQLite has no hash aggregate; grouping them
-- sorted them all, near a second).
CREATE INDEX "rData_FinishedService" ON "rData" ("ServiceId", "DateTime", "DisplayId")
    WHERE "DateTimeFinish" IS NOT NULL;
CREATE INDEX "rData_FinishedCounter" ON "rData" ("DisplayId", "DateTime", "ServiceId")
    WHERE "DateTimeFinish" IS NOT NULL;
CREATE INDEX "qData_FinishedService" ON "qData" ("ServiceId", "DateTime", "DisplayId")
    WHERE "DateTimeFinish" IS NOT NULL;
CREATE INDEX "qData_FinishedCounter" ON "qData" ("DisplayId", "DateTime", "ServiceId")
    WHERE "DateTimeFinish" IS NOT NULL;
