// The printer's end of the uploader's line for its tests: a raw pseudo-terminal that keeps
// what arrives and can say XOFF once a number of bytes has come in.
#pragma once

#include "tests/support/rawpty.h"

#include <QByteArray>

namespace hall::test {

class PrinterEnd
{
public:
    PrinterEnd()
    {
        ::QObject::connect(&line, &RawPty::BytesArrived, &line, [this](const QByteArray &bytes) {
            received.append(bytes);
            if (xoffAfter > 0 && received.size() >= xoffAfter) {
                xoffAfter = 0;
                line.Write("\x13");
            }
        });
    }

    RawPty line;
    QByteArray received;
    // When set, XOFF goes out once this many bytes have arrived.
    qsizetype xoffAfter = 0;
};

} // namespace hall::test
