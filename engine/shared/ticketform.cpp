// Ticket form checksum and the form file.
#include "engine/shared/ticketform.h"

#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall {

uint16_t TicketFormChecksum(QByteArrayView form)
{
    uint32_t sum = 0;
    for (qsizetype i = kFormChecksumSize; i < form.size(); ++i)
        sum += uint8_t(form[i]);
    return uint16_t(sum);
}

void SetTicketFormChecksum(QByteArray &form)
{
    const uint16_t sum = TicketFormChecksum(form);
    form[0] = char(sum >> 8);
    form[1] = char(sum & 0xFF);
}

bool VerifyTicketFormChecksum(QByteArrayView form)
{
    if (form.size() < kFormChecksumSize)
        return false;
    const uint16_t sum = TicketFormChecksum(form);
    return uint8_t(form[0]) == (sum >> 8) && uint8_t(form[1]) == (sum & 0xFF);
}

QString TicketFormFileName(const QString &name)
{
    return QStringLiteral("Ticket") + name + QStringLiteral(".bin");
}

QByteArray TicketFormFileBytes(const TicketForm &form)
{
    const int16_t length = form.TicketFormLen();
    QByteArray bytes;
    bytes.reserve(kFormFileLengthSize + length);
    bytes.append(char(length & 0xFF));
    bytes.append(char((length >> 8) & 0xFF));
    bytes.append(form.TicketFormBuffer);
    return bytes;
}

bool ParseTicketFormFile(QByteArrayView file, qint64 fileSize, QByteArray &formBytes,
                         QByteArray *reason)
{
    auto refuse = [reason](const QByteArray &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (fileSize < kFormFileLengthSize || file.size() < kFormFileLengthSize)
        return refuse("file of " + QByteArray::number(fileSize) + " bytes has no length");
    // A signed 16-bit length, as the designer writes it.
    const int length = int16_t(uint8_t(file[0]) | (uint8_t(file[1]) << 8));
    if (length < kFormChecksumSize || length > kMaxTicketFormLen)
        return refuse("length " + QByteArray::number(length) + " out of range");
    if (fileSize != kFormFileLengthSize + length || file.size() != fileSize) {
        return refuse("length " + QByteArray::number(length) + " does not match the file size " +
                      QByteArray::number(fileSize));
    }
    const QByteArrayView form = file.sliced(kFormFileLengthSize);
    if (!VerifyTicketFormChecksum(form))
        return refuse("checksum mismatch");
    formBytes = form.toByteArray();
    return true;
}

FormFileStatus ReadTicketFormFile(const QString &path, TicketForm &form)
{
    if (!QFileInfo::exists(path))
        return FormFileStatus::Missing;
    const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
    QFile file(path);
    // Read one byte past the largest file, so an oversized one is seen as such.
    constexpr qint64 kLargest = kFormFileLengthSize + kMaxTicketFormLen;
    if (!file.open(QIODevice::ReadOnly)) {
        AddLog("Ticket form file " + name + " refused: " + file.errorString().toUtf8());
        return FormFileStatus::Refused;
    }
    const QByteArray bytes = file.read(kLargest + 1);
    QByteArray formBytes;
    QByteArray reason;
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString().toUtf8();
    } else if (ParseTicketFormFile(bytes, file.size(), formBytes, &reason)) {
        form.TicketFormBuffer = formBytes;
        return FormFileStatus::Read;
    }
    AddLog("Ticket form file " + name + " refused: " + reason);
    return FormFileStatus::Refused;
}

bool WriteTicketFormFile(const QString &path, const TicketForm &form)
{
    return SaveFileAtomically(path, TicketFormFileBytes(form));
}

} // namespace hall
