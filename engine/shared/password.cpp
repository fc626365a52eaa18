// Salted password hashes and the check against a stored value.
#include "engine/shared/password.h"

#include "engine/shared/scramble.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace hall {
namespace {

// Equal length and bytes, in a time that does not depend on where they differ.
bool ConstantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Only a length mismatch returns early. For equal lengths every byte pair is visited and its
    // XOR is OR-ed into diff, so diff stays 0 only when all bytes match, whatever the position of
    // a difference.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray DeriveKey(const QByteArray &plain, const QByteArray &salt, int iterations)
{
    // PBKDF2 with HMAC-SHA256 yields kPasswordHashBytes (32) bytes, which ParseHash expects as
    // exactly 64 hex digits.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain, salt, iterations,
                                              kPasswordHashBytes);
}

bool IsHex(const QByteArray &text)
{
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Splits a hashed value into its parts; false for anything malformed.
bool ParseHash(const QByteArray &stored, int &iterations, QByteArray &salt, QByteArray &hash)
{
    // Skips the prefix by its length (sizeof counts the terminating zero) without checking it;
    // CheckPassword calls this only after IsLegacyPassword found the prefix.
    const QByteArray body = stored.mid(qsizetype(sizeof(kPasswordHashPrefix)) - 1);
    const QList<QByteArray> parts = body.split('$');
    if (parts.size() != 3)
        return false;
    // Digits only, because toInt would also accept a sign. An empty count passes this loop but
    // then fails toInt.
    for (char c : parts.at(0))
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    iterations = parts.at(0).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kPasswordIterationsMax)
        return false;
    // IsHex accepts an empty string, so an empty salt is rejected separately.
    if (parts.at(1).isEmpty() || !IsHex(parts.at(1)) || !IsHex(parts.at(2)) ||
        parts.at(2).size() != 2 * kPasswordHashBytes)
        return false;
    salt = QByteArray::fromHex(parts.at(1));
    hash = QByteArray::fromHex(parts.at(2));
    return true;
}

} // namespace

QByteArray HashPasswordWith(const QByteArray &plain, const QByteArray &salt, int iterations)
{
    // With kPasswordIterations and a 16-byte salt: 14 prefix bytes + "100000" + '$' + 32 salt
    // digits + '$' + 64 hash digits = 118 bytes.
    return QByteArray(kPasswordHashPrefix) + QByteArray::number(iterations) + '$' + salt.toHex() +
           '$' + DeriveKey(plain, salt, iterations).toHex();
}

QByteArray HashPassword(const QByteArray &plain)
{
    // 16 salt bytes as four 32-bit words, filled from the system's random source.
    quint32 words[kPasswordSaltBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char *>(words), sizeof words);
    return HashPasswordWith(plain, salt, kPasswordIterations);
}

bool CheckPassword(const QByteArray &plain, const QByteArray &stored)
{
    // A value without the prefix, an empty one included, takes the legacy path; one that cannot be
    // unscrambled matches nothing.
    if (IsLegacyPassword(stored)) {
        QByteArray unscrambled;
        if (!UnscrambleText(stored, unscrambled))
            return false;
        return ConstantTimeEquals(plain, unscrambled);
    }
    int iterations = 0;
    QByteArray salt, hash;
    if (!ParseHash(stored, iterations, salt, hash))
        return false;
    return ConstantTimeEquals(DeriveKey(plain, salt, iterations), hash);
}

bool IsLegacyPassword(const QByteArray &stored)
{
    return !stored.startsWith(kPasswordHashPrefix);
}

} // namespace hall
