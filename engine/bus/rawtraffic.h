// The raw traffic of the bus as a technician reads it: received bytes as readable text, and
// the boxes that show them (the main window's log pane, the device test window's log). No
// widget here; a box shows Text().
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

// Appends one byte as readable text: codes 32 to 127, CR and LF as themselves, any other as
// "<code>" in decimal ("<2>" for STX). With `breakAfterEtx` an ETX is followed by CR LF, so
// a log shows a frame a line.
void AppendReadableByte(QString &text, char c, bool breakAfterEtx);
// Every byte of `bytes` so, on one line.
QString ReadableBytes(const QByteArray &bytes);

// A box of received bytes. Before each byte, a box that already holds more than `limit`
// characters is emptied, so it keeps the latest traffic and never grows without bound.
class RawTrafficLog
{
public:
    explicit RawTrafficLog(qsizetype limit) : m_limit(limit) {}

    void Append(const QByteArray &bytes);
    void Clear();

    const QString &Text() const { return m_text; }
    // Counts the times the box was emptied: a viewer that appends the text piece by piece
    // starts again when this changes.
    quint64 Generation() const { return m_generation; }

private:
    qsizetype m_limit;
    QString m_text;
    quint64 m_generation = 0;
};

} // namespace hall
