// VNI text <-> Unicode, for every window that shows or edits Vietnamese text and for the
// kiosk names. VNI stays bytes; only the Unicode side is a QString.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace hall {

// One line of UniVniPairs: a VNI sequence of 1 to 3 bytes and the 1-based position of the
// Unicode character it stands for in UnicodeVowels.
struct UniVniPair
{
    QByteArray vni;
    int position = 0;
};

struct UniVniTable
{
    QString UnicodeVowels;
    QList<UniVniPair> UniVniPairs; // in line order; the order decides overlaps
    // Built by ParseUniVni: the lines by the first byte of their sequence (in line order),
    // and the first line's sequence for each Unicode character.
    std::array<QList<int>, 256> byFirstByte;
    QHash<char16_t, QByteArray> unicodeToVni;
};

// The table from the two fields of UniVni.zdb: `uvowels` the Unicode characters,
// `vnivowels` lines ended by CR LF, each "ccc...ddd": characters 1-3 the VNI sequence
// (blanks on the right removed), the last three the position. The first line is a caption
// and never applied. Lines without a sequence or whose position is not a character of
// `uvowels` are dropped; `dropped`, when given, receives their numbers (from 0).
UniVniTable ParseUniVni(const QString &uvowels, const QByteArray &vnivowels,
                        QList<int> *dropped = nullptr);

// VNI bytes to Unicode (NFC). At each byte the first line whose sequence starts there
// wins; a byte no line covers becomes its Windows-1252 character below 0xC0 and the
// private-use character U+F000 + byte from 0xC0 up (where Windows-1252 has letters that
// would come back as something else). For a table in which no sequence begins inside
// another (VNI's own), this is what replacing each line's sequence everywhere, in line
// order, gives; but no marker is ever read from the text itself, so "|001" stays "|001".
QString VniToUnicode(const UniVniTable &table, const QByteArray &vni);

// Unicode to VNI bytes: the text is composed (NFC) first; a Vietnamese letter becomes its
// VNI sequence, ASCII and the Windows-1252 signs stay themselves, U+F000 + b is byte b,
// anything else is "?". With a table whose characters each have one sequence (VNI's own),
// UnicodeToVni(VniToUnicode(bytes)) gives back every byte string unchanged.
QByteArray UnicodeToVni(const UniVniTable &table, const QString &text);

} // namespace hall
