// The administrator password of Corsys.ini [Setup] Psd, kept as a salted PBKDF2-SHA256
// hash: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". Only comparison is ever
// needed, so the password itself is never stored. A value written by an older install
// (the scrambled password) is still accepted until the next change replaces it.
#pragma once

#include <QByteArray>

namespace hall {

// The prefix that marks a hashed value.
inline constexpr char kPasswordHashPrefix[] = "pbkdf2-sha256$";
// Work factor of new hashes: a check blocks the one thread (and so the bus) for a fraction
// of a second, no more. Stored in each value, so it can
// be raised without breaking older values.
inline constexpr int kPasswordIterations = 100'000;
// Bounds accepted from the file: a hand-edited value must not stall the password window.
inline constexpr int kPasswordIterationsMax = 1'000'000;
inline constexpr qsizetype kPasswordSaltBytes = 16;
inline constexpr qsizetype kPasswordHashBytes = 32;

// A new hash of `plain` with a fresh random salt, ready for WriteIni (118 bytes, within
// the 127 a read returns).
QByteArray HashPassword(const QByteArray &plain);
// The same with a given salt and work factor, for checks against known values.
QByteArray HashPasswordWith(const QByteArray &plain, const QByteArray &salt, int iterations);

// True when `plain` is the password `stored` holds: a hash made by HashPassword, or a
// legacy scrambled value (an empty value is the empty password, as before any was set).
// A damaged hash matches nothing. Compared in constant time.
bool CheckPassword(const QByteArray &plain, const QByteArray &stored);

// True when `stored` is not a hash (legacy scrambled, or empty): the change-password
// window writes a hash in its place.
bool IsLegacyPassword(const QByteArray &stored);

} // namespace hall
