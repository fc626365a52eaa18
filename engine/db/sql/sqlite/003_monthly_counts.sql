-- The monthly counts of served tickets count each service or counter and month over an
-- index of the served rows, both tables alike ("Wdata" joins them): without it SQLite
-- sorts a year's tickets to group them.

CREATE INDEX "rData_ServedService" ON "rData" ("ServiceId", "DateTime")
    WHERE "DateTimeServ" IS NOT NULL;
CREATE INDEX "rData_ServedCounter" ON "rData" ("DisplayId", "DateTime")
    WHERE "DateTimeServ" IS NOT NULL;
CREATE INDEX "qData_ServedService" ON "qData" ("ServiceId", "DateTime")
    WHERE "DateTimeServ" IS NOT NULL;
CREATE INDEX "qData_ServedCounter" ON "qData" ("DisplayId", "DateTime")
    WHERE "DateTimeServ" IS NOT NULL;
