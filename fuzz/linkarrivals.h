// The link fuzz targets' input: bytes as they arrive on a link, in one arrival and in two.
#pragma once

#include "engine/shared/linkmessages.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace hall::fuzz {

struct LinkArrivals
{
    QByteArray wire;            // every byte after the first
    QList<QByteArray> messages; // the whole messages of `wire`
    QByteArray pending;         // what is left over after them
};

// `data` (at least one byte) as what arrives on a link: its first byte says where the rest
// is cut into two arrivals. Aborts unless the two arrivals give the same messages and the
// same carry-over as the one.
inline LinkArrivals SplitInTwoArrivals(const uint8_t *data, size_t size)
{
    LinkArrivals out;
    out.wire =
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype cut = data[0] % (out.wire.size() + 1);
    QByteArray whole;
    out.messages = SplitLinkMessages(whole, out.wire);
    QList<QByteArray> twice = SplitLinkMessages(out.pending, out.wire.left(cut));
    twice += SplitLinkMessages(out.pending, out.wire.mid(cut));
    if (out.messages != twice || whole != out.pending)
        std::abort();
    return out;
}

} // namespace hall::fuzz
