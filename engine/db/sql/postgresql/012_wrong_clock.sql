-- The last daily renew was made under a wrong clock (a day fast, put right since): the moment
-- the hall noticed it ("WrongClockSeen"), written by the ticket work after that renew's
-- record. A start reads it with the record: the day renews at the first ResetAt after that
-- moment, whatever the renew's date says. Null otherwise; every renew's record empties it.

ALTER TABLE "SystemRenew" ADD COLUMN "WrongClockSeen" TIMESTAMP(3);
