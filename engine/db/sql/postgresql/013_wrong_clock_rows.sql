-- The rows stored under the wrong clock that the last daily renew was made by: the highest
-- rData ID stored when the hall's verdict ("WrongClockSeen") was written, in the same
-- statement (0 when rData was empty). The renew that ends the day takes every row up to it
-- as that day's, whatever its time says. Null with no verdict; every renew's record empties
-- it.

ALTER TABLE "SystemRenew" ADD COLUMN "WrongClockLastId" INTEGER;
