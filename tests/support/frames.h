// Frames written out in tests: Framed("1005Q0.00D7") is STX, those characters, ETX. Keeps
// a digit after STX from being read as part of a "\x02..." escape.
#pragma once

#include <QByteArray>

namespace hall::test {

inline QByteArray Stx(const char *rest)
{
    return QByteArray(1, '\x02') + QByteArray(rest);
}

inline QByteArray Framed(const char *body)
{
    return Stx(body) + QByteArray(1, '\x03');
}

} // namespace hall::test
