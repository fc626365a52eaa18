// The rules of the service weights window "Change Priority Weight": the number typed in a
// "Set ... to all Items" box and the statement it leads to. No window here.
#pragma once

#include <QString>

#include <cstdint>

namespace hall {

class Database;

namespace weighttext {
inline const QString kCaption = QStringLiteral("Change Priority Weight");
inline const QString kInvalidDelay = QStringLiteral("Invalid Delay value.");
inline const QString kInvalidWeight = QStringLiteral("Invalid Weight value.");
inline const QString kDone = QStringLiteral("Done.");
inline const QString kSaveFailed = QStringLiteral("The values could not be saved. See the log.");
} // namespace weighttext

// The least delay and weight a service may have.
inline constexpr int16_t kLeastDelay = 0;
inline constexpr int16_t kLeastWeight = 1;

// The number typed in a box: its leading number ("2.5x" is 2.5, none is 0) to the nearest
// whole number, halves to the even one. False when it lies below `least` or outside 16
// bits.
bool ReadItemsValue(const QString &text, int16_t least, int16_t &value);

enum class SetAllResult { Done, Invalid, Failed };

// "Set" of a box: every service gets the value typed, unless it is refused (Invalid, with
// the box's message) or the database refuses it (Failed).
SetAllResult SetDelayToAll(Database &db, const QString &text);
SetAllResult SetWeightToAll(Database &db, const QString &text);

} // namespace hall
