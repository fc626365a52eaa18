// The rules of the operator list.
#include "setup/operators.h"

#include <limits>

namespace hall {

QString DeleteUserQuestion(const QString &userId)
{
    return QStringLiteral("Are you sure you want to delete userID '%1' ?").arg(userId);
}

bool ParseUserId(const QString &text, int16_t &id)
{
    const QString trimmed = text.trimmed();
    // After trimming, a sign is allowed only at position 0: "+5" and "-3" pass, but "1 2", "1.0"
    // and "--1" fail. An empty text passes this loop, and toInt then fails on it.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // The range check comes before narrowing, so "40000" parses as an int but is refused; `id` is
    // written only when true is returned.
    if (!ok || value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max())
        return false;
    id = static_cast<int16_t>(value);
    return true;
}

} // namespace hall
