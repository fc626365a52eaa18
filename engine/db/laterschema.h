// The later build's own schema: Users gains the operator's description "UserDesc"
// (kOperatorDescSize) and Message's "MsgText" takes kLaterMessageTextSize characters. Not
// a schema script, so the main program never makes these changes: the later build's
// profile sets UpgradeSchema as the database's schema upgrade (Database::SetSchemaUpgrade),
// and every open it makes brings the database up to it.
#pragma once

namespace hall {

class Database;

// Reads the column lists of Users and Message (names without regard to case) and, each
// only when needed, adds "UserDesc" (logged "Add [UserDesc] field to [Users]") and sets
// "MsgText" to 128 characters (logged "Change length field of [MsgText] to 128"); a
// Message table without MsgText is left alone. SQLite, which cannot resize a column,
// rebuilds Message with its rows in one transaction. A step the database refuses is
// logged with its reason instead of its line and changes nothing; the next step still
// runs, and the next open tries again.
void UpgradeSchema(Database &db);

} // namespace hall
