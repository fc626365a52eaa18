// Operator passwords in Users.Psw, kept as salted hashes (as the administrator password):
// the operator editor stores through SetUserPassword. Nothing in the hall checks an
// operator's password (CheckPassword in engine/shared/password.h would, against the stored
// hash). The password itself is never stored or logged.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

class Database;

// Stores the hash of `plain` as the password of the operator row `dbId`. False (logged)
// when there is no such row.
bool SetUserPassword(Database &db, int32_t dbId, const QByteArray &plain);

} // namespace hall
