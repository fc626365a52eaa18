// Cutting "||"-ended messages off a connection's carry-over text.
#include "engine/shared/linkmessages.h"

namespace hall {

QList<QByteArray> SplitLinkMessages(QByteArray &pending, const QByteArray &arrived)
{
    // A "|" at the end of the old carry-over may be the first half of a terminator.
    QByteArray text = pending + arrived;
    QList<QByteArray> messages;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(kLinkTerminator, start);
        if (end < 0)
            break;
        messages.append(text.mid(start, end - start));
        start = end + 2;
    }
    pending = text.mid(start);
    return messages;
}

QByteArray LinkMessage(const QByteArray &message)
{
    return message + kLinkTerminator;
}

} // namespace hall
