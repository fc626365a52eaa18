// The text messages of the network links (the voice link and the client link): one
// letter, its payload, and "||" as the end of every message. No length field, so a
// receiver keeps what follows the last "||" until the next arrival completes it. No
// socket here.
#pragma once

#include <QByteArray>
#include <QList>

namespace hall {

inline constexpr char kLinkTerminator[] = "||";

// Longest unfinished message a connection may hold. The longest message of either link is
// well under 200 bytes; a peer that sends more without "||" is not speaking the link.
inline constexpr qsizetype kMaxLinkPending = 4096;

// Appends `arrived` to `pending` (the carry-over of the connection), cuts the result at
// every "||" and returns the complete messages in order; `pending` keeps the text after
// the last "||" (empty when the text ended with it). Empty messages are returned as they
// are: each reader decides what an empty piece means.
QList<QByteArray> SplitLinkMessages(QByteArray &pending, const QByteArray &arrived);

// `message` followed by "||", as it goes on the wire.
QByteArray LinkMessage(const QByteArray &message);

} // namespace hall
