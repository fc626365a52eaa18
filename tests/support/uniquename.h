// Names no other test process uses at the same time: window channels, sockets.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <atomic>

namespace hall::test {

inline QString UniqueName(const QString &prefix)
{
    static std::atomic<int> counter{0};
    return prefix + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) +
           QLatin1Char('-') + QString::number(++counter);
}

} // namespace hall::test
