// The reversible scrambling of the database login password in Corsys.ini: each byte
// moved by an offset that depends only on its position, so the password never stands in
// the file as typed. Every program that reads or writes [SQLLogin] Psw uses these two.
// (It is not encryption; the file is kept readable by its owner only.)
#pragma once

#include <QByteArray>

namespace hall {

// The offset added at position `i` (1-based). Fixed for good: stored files depend on it.
int ScrambleOffset(qsizetype i);

// False, with `out` untouched, when a scrambled byte would pass 255 (the caller refuses
// that password and tells the user).
bool ScrambleText(const QByteArray &plain, QByteArray &out);
// False, with `out` untouched, when a byte would fall below 0 (a hand-edited value).
bool UnscrambleText(const QByteArray &scrambled, QByteArray &out);

} // namespace hall
