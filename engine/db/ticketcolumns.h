// The ticket columns older database files lack, brought up to date by the configuration
// program on every file it opens (cfgprog/cfgdatabase.h). Not a schema script: the schema
// scripts build on these columns, so this runs before them.
#pragma once

namespace hall {

class Database;

// Adds to rData and qData the ticket columns older files lack, judged on rData's columns
// without regard to case: DateTimeFinish, Action, Call and ticketFlag, in that order, each
// to the table that lacks it. For each one rData lacked: "Add [DateTimeFinish] field to
// rData and qData" ("[Act]" for Action, "[TicketFlag]" for ticketFlag) once the column is
// in both tables, else a line that it could not be added (the statement's failure is
// logged too, under the routine's name "UpgradeSchema"). Files with every column see no
// statement and no line, and so does a file without rData, which the schema scripts make
// whole.
void UpgradeTicketColumns(Database &db);

} // namespace hall
