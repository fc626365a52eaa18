-- What the last daily renew ended, as it recorded it in the work of its archive: the
-- moment its day ended ("RenewEnd") and the highest rData ID stored before its archive
-- ("RenewLastId"; 0 when rData was empty). A row with a higher ID was stored after the
-- renew and is the next day's, whatever its time says; a start decides by these, never by
-- today's ResetAt or clock. Null in a row written before they were kept: the date alone.

ALTER TABLE "SystemRenew" ADD COLUMN "RenewEnd" TEXT;
ALTER TABLE "SystemRenew" ADD COLUMN "RenewLastId" INTEGER;
