-- The counts of a period (totals and charts) read each table's finished tickets of the
-- period from this index alone, in time order, with the service and counter they are
-- grouped by: a year's million tickets without touching the rows.

CREATE INDEX "rData_Finished" ON "rData" ("DateTime", "ServiceId", "DisplayId")
    WHERE "DateTimeFinish" IS NOT NULL;
CREATE INDEX "qData_Finished" ON "qData" ("DateTime", "ServiceId", "DisplayId")
    WHERE "DateTimeFinish" IS NOT NULL;
