// The operators of table Users: the list, the duplicate check of an operator number, and
// adding, changing and deleting one. Passwords in Users.Psw are salted hashes (as the
// administrator password): nothing in the hall checks them (CheckPassword in
// engine/shared/password.h would, against the stored hash), and neither the password nor
// its hash ever leaves this layer or reaches the log.
#pragma once

#include <QByteArray>
#include <QSqlRecord>

#include <cstdint>
#include <optional>
#include <vector>

namespace hall {

class Database;

// The field of ReadOperators' rows that tells whether a password is set.
inline constexpr char kOperatorPasswordField[] = "Password";

// Every operator, in DbId order: DbId, UserId, UserName (VNI bytes), with `descriptions`
// UserDesc (VNI bytes; the later build's column, laterschema.h), and Password, which
// holds "****" for a set password and is empty for none (the length of a hashed password
// is not known). False (logged, `rows` empty) when the table cannot be read.
bool ReadOperators(Database &db, std::vector<QSqlRecord> &rows, bool descriptions = false);

// Whether an operator already has number `userId`, in `exists`; when `editing`, operator
// `dbId` itself does not count. False (logged) when it cannot be read.
bool CheckUserIdExists(Database &db, int16_t userId, int32_t dbId, bool editing, bool &exists);

enum class OperatorWrite { Written, DuplicateId, Gone, Failed };

// A new operator. `name` is VNI bytes (at most kOperatorNameSize); an empty `plain` stores
// no password; a `description` (VNI bytes, at most kOperatorDescSize) is stored in
// UserDesc, which only the later build has. DuplicateId, and nothing written, when
// another operator has `userId`.
OperatorWrite AddOperator(Database &db, int16_t userId, const QByteArray &name,
                          const QByteArray &plain,
                          const std::optional<QByteArray> &description = std::nullopt);
// Operator `dbId` takes number `userId`, `name` and, unless `plain` is empty, the new
// password; an empty `plain` keeps the stored one; a `description` replaces the stored one.
// DuplicateId as for AddOperator (its own number is no duplicate); Gone, and nothing
// written, when the row is no longer there.
OperatorWrite ChangeOperator(Database &db, int32_t dbId, int16_t userId, const QByteArray &name,
                             const QByteArray &plain,
                             const std::optional<QByteArray> &description = std::nullopt);
// Deletes operator `dbId`; a row no longer there is no failure.
bool DeleteOperator(Database &db, int32_t dbId);

// Stores the hash of `plain` as the password of the operator row `dbId`. False (logged)
// when there is no such row.
bool SetUserPassword(Database &db, int32_t dbId, const QByteArray &plain);

} // namespace hall
