// The byte log of the bus control: every received byte as readable text, the way a
// technician reads a line. No widget here; the log widget shows Text().
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

// The log is emptied as soon as a byte takes it past this many characters.
inline constexpr qsizetype kByteLogLimit = 4096;

class ByteLog
{
public:
    // Appends each byte: codes 32 to 127, CR and LF as themselves, any other as "<code>" in
    // decimal ("<2>" for STX); an ETX is followed by CR LF. After each byte a log past
    // kByteLogLimit characters is emptied, so it never holds more than that.
    void Append(const QByteArray &bytes);
    void Clear();

    const QString &Text() const { return m_text; }
    // Counts the times the log was emptied, by the limit or by Clear(): a viewer that shows
    // the text piece by piece starts again when this changes.
    quint64 Generation() const { return m_generation; }

private:
    QString m_text;
    quint64 m_generation = 0;
};

} // namespace hall
