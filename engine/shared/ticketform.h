// The compiled ticket form a dispenser prints from, and its file Ticket<n>.bin: a 16-bit
// little-endian length L, then the L bytes of the form, whose first two bytes are the
// checksum of the rest. The ticket designer writes the files; the start-up reads them
// back and uploads each dispenser's own form.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace hall {

// The most bytes a form may have; dispensers and the file reader take no more.
inline constexpr int kMaxTicketFormLen = 4096;
inline constexpr int kFormChecksumSize = 2;   // high byte, low byte
inline constexpr int kFormFileLengthSize = 2; // L, little-endian
inline constexpr int kMaxLogoCount = 255;     // FS q n counts logos in one byte

struct TicketForm
{
    // The form as sent: checksum (2 bytes) then printer commands and texts, at most
    // kMaxTicketFormLen bytes.
    QByteArray TicketFormBuffer;
    // The stored-logo definition (FS q n and n image records). A compile that places no
    // logo keeps the previous block; it is sent only when LogoCount is above 0.
    QByteArray LogoDefinitionBlock;
    int16_t LogoCount = 0; // logos the form prints

    int16_t TicketFormLen() const { return int16_t(TicketFormBuffer.size()); }
};

// The sum of the form's bytes from offset 2 on, modulo 65536.
uint16_t TicketFormChecksum(QByteArrayView form);
// Writes the checksum into bytes 0 (high) and 1 (low); the form has at least 2 bytes.
void SetTicketFormChecksum(QByteArray &form);
// Bytes 0 and 1 match the sum of the rest (false for a form shorter than 2 bytes).
bool VerifyTicketFormChecksum(QByteArrayView form);

// "Ticket" + name + ".bin": name is empty for the form of all dispensers, else the
// dispenser's d_Number in decimal.
QString TicketFormFileName(const QString &name);

// The bytes of a form file: L little-endian, then the form.
QByteArray TicketFormFileBytes(const TicketForm &form);

enum class FormFileStatus { Read, Missing, Refused };

// Reads a form file into form.TicketFormBuffer (the logo block and count are not in the
// file and stay as they are). Missing: no file, nothing logged. Refused, with a log line
// naming the file and the reason, when it cannot be read, its length is below 2 or above
// kMaxTicketFormLen, the file holds other than 2 + L bytes, or the checksum does not
// match; the form is then untouched.
FormFileStatus ReadTicketFormFile(const QString &path, TicketForm &form);
// The same checks on bytes already read (`fileSize` the whole file's size, of which
// `file` may hold only the start); `reason` gets the log text of a refusal.
bool ParseTicketFormFile(QByteArrayView file, qint64 fileSize, QByteArray &formBytes,
                         QByteArray *reason);

// Writes the form file atomically; a failure is logged and gives false.
bool WriteTicketFormFile(const QString &path, const TicketForm &form);

} // namespace hall
