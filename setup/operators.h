// The rules of the operator list "Operator List" and its dialog "Edit User": the operator
// number typed, the texts the windows show. No window and no statement here (the
// statements are in engine/db/users.h).
#pragma once

#include <QString>

#include <cstdint>

namespace hall {

namespace usertext {
inline const QString kCaption = QStringLiteral("Operator List");
inline const QString kEditCaption = QStringLiteral("Edit User");
inline const QString kDuplicate = QStringLiteral("Duplicate UserID!");
inline const QString kInvalidId = QStringLiteral("UserID must be a whole number.");
inline const QString kSaveFailed = QStringLiteral("The operator could not be saved. See the log.");
inline const QString kDeleteFailed =
    QStringLiteral("The operator could not be deleted. See the log.");
inline const QString kReadFailed = QStringLiteral("The operators could not be read. See the log.");
} // namespace usertext

// The most characters each box of "Edit User" takes.
inline constexpr int kUserIdChars = 2;
inline constexpr int kUserNameChars = 30;
inline constexpr int kUserPasswordChars = 4;

// "Are you sure you want to delete userID '<id>' ?"
QString DeleteUserQuestion(const QString &userId);

// The operator number typed in the ID box: a whole number, an optional sign and digits
// with blanks around them, that fits 16 bits. False for anything else, an empty box
// included.
bool ParseUserId(const QString &text, int16_t &id);

} // namespace hall
