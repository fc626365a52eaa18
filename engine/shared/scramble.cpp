// Password scrambling by position offset.
#include "engine/shared/scramble.h"

namespace hall {

int ScrambleOffset(qsizetype i)
{
    return 7 + static_cast<int>((i * 13) % 31);
}

bool ScrambleText(const QByteArray &plain, QByteArray &out)
{
    QByteArray result;
    result.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int code = static_cast<unsigned char>(plain.at(i)) + ScrambleOffset(i + 1);
        if (code > 255)
            return false;
        result.append(static_cast<char>(code));
    }
    out = result;
    return true;
}

bool UnscrambleText(const QByteArray &scrambled, QByteArray &out)
{
    QByteArray result;
    result.reserve(scrambled.size());
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const int code = static_cast<unsigned char>(scrambled.at(i)) - ScrambleOffset(i + 1);
        if (code < 0)
            return false;
        result.append(static_cast<char>(code));
    }
    out = result;
    return true;
}

} // namespace hall
