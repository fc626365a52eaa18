// Reading and writing WAVE files of PCM samples.
#include "announcer/wavedata.h"

#include <QtEndian>

namespace hall {
namespace {

// The fmt chunk's format tag for plain PCM; 0xFFFE is the WAVE_FORMAT_EXTENSIBLE tag.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// "RIFF", the 32-bit size and "WAVE".
constexpr qsizetype kRiffHeaderBytes = 12;
// A four-byte id and a 32-bit little-endian size.
constexpr qsizetype kChunkHeaderBytes = 8;
// Enough for the tag, channels, rate, byte rate, block align and bits per sample.
constexpr qsizetype kFmtMinBytes = 16;
// WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes sit 24 bytes into the chunk.
constexpr qsizetype kFmtExtensibleBytes = 26;
constexpr qsizetype kSubFormatOffset = 24;

// The caller must make sure that at + 2 bytes lie inside b; the chunk size checks in ReadFormat
// and the loop condition in ParseWave do this.
uint16_t U16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<uint16_t>(b.constData() + at);
}

uint32_t U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

// Returns false so that callers can write "return Fail(...)"; error may be null.
bool Fail(QByteArray *error, const char *reason)
{
    if (error)
        *error = reason;
    return false;
}

// Fields are read at fixed offsets: tag 0, channels 2, rate 4, bits 14. Byte rate and block align,
// at 8 to 13, are ignored, and FrameBytes is used in their place.
bool ReadFormat(const QByteArray &chunk, WaveFormat &format, QByteArray *error)
{
    if (chunk.size() < kFmtMinBytes)
        return Fail(error, "format chunk too short");
    uint16_t tag = U16(chunk, 0);
    // An extensible chunk shorter than 26 bytes keeps the tag 0xFFFE and so fails as "not PCM".
    if (tag == kFormatExtensible && chunk.size() >= kFmtExtensibleBytes)
        tag = U16(chunk, kSubFormatOffset);
    if (tag != kFormatPcm)
        return Fail(error, "not PCM");
    format.channels = U16(chunk, 2);
    format.sampleRate = U32(chunk, 4);
    format.bitsPerSample = U16(chunk, 14);
    // The checks run in this order, so the first one that fails gives the reason.
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return Fail(error, "not 8 or 16 bits per sample");
    if (format.channels < 1 || format.channels > 8)
        return Fail(error, "channel count out of range");
    if (format.sampleRate < 1000 || format.sampleRate > 192000)
        return Fail(error, "sample rate out of range");
    return true;
}

void PutU16(QByteArray &b, uint16_t v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

void PutU32(QByteArray &b, uint32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

} // namespace

std::chrono::milliseconds WaveData::Duration() const
{
    // Integer division truncates: 100 frames at 22050 Hz give 100000 / 22050 = 4 ms.
    return std::chrono::milliseconds(Frames() * 1000 / format.sampleRate);
}

bool ParseWave(const QByteArray &bytes, WaveData &out, QByteArray *error)
{
    if (bytes.size() < kRiffHeaderBytes || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return Fail(error, "not a RIFF WAVE file");
    WaveFormat format;
    bool haveFormat = false;
    qsizetype pos = kRiffHeaderBytes;
    // The loop runs while a whole chunk header remains, which keeps U32 at pos + 4 in bounds.
    while (bytes.size() - pos >= kChunkHeaderBytes) {
        const QByteArray id = bytes.mid(pos, 4);
        const uint32_t size = U32(bytes, pos + 4);
        pos += kChunkHeaderBytes;
        // A declared size larger than the rest of the file is cut to what the file holds.
        const qsizetype available = std::min<qsizetype>(size, bytes.size() - pos);
        if (id == "fmt ") {
            // A later fmt chunk replaces an earlier one; a data chunk met before any fmt chunk
            // fails even if one follows.
            if (!ReadFormat(bytes.mid(pos, available), format, error))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Fail(error, "data before the format chunk");
            out.format = format;
            // Trimmed to whole frames: with 16-bit stereo, 4 bytes a frame, 1003 bytes keep 1000.
            // Chunks after the first data chunk are never read.
            out.pcm = bytes.mid(pos, available - available % format.FrameBytes());
            return true;
        }
        // Chunks are padded to an even length.
        pos += available + (size & 1);
    }
    // The reason names the chunk that was missing when the chunks ran out.
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

QByteArray WaveHeader(const WaveFormat &format, uint32_t dataBytes)
{
    QByteArray h;
    h.reserve(44);
    h.append("RIFF");
    // The RIFF size is 4 for "WAVE", 24 for the fmt chunk and 8 for the data header, hence 36 plus
    // the samples; the whole header is 44 bytes.
    PutU32(h, 36 + dataBytes);
    h.append("WAVEfmt ");
    PutU32(h, kFmtMinBytes);
    PutU16(h, kFormatPcm);
    PutU16(h, format.channels);
    PutU32(h, format.sampleRate);
    // The byte rate, e.g. 22050 Hz × 2 bytes of 16-bit mono = 44100.
    PutU32(h, format.sampleRate * static_cast<uint32_t>(format.FrameBytes()));
    PutU16(h, static_cast<uint16_t>(format.FrameBytes()));
    PutU16(h, format.bitsPerSample);
    h.append("data");
    PutU32(h, dataBytes);
    return h;
}

QByteArray WaveFileBytes(const WaveData &wave)
{
    return WaveHeader(wave.format, static_cast<uint32_t>(wave.pcm.size())) + wave.pcm;
}

QByteArray ToMono16(const WaveData &wave, uint32_t sampleRate)
{
    const WaveFormat &f = wave.format;
    const qsizetype frames = wave.Frames();
    // The products are taken in 64 bits to avoid overflow: 44100 frames at 44100 Hz resampled to
    // 22050 give 22050 frames.
    const auto outFrames =
        static_cast<qsizetype>(static_cast<qint64>(frames) * sampleRate / f.sampleRate);
    QByteArray out(outFrames * 2, '\0');
    const char *pcm = wave.pcm.constData();
    for (qsizetype j = 0; j < outFrames; ++j) {
        // The source frame is rounded down: at 22050 to 44100, output frames 2 and 3 both take
        // frame 1. Because j < frames × new / old, the index stays below frames.
        const qsizetype frame =
            static_cast<qsizetype>(static_cast<qint64>(j) * f.sampleRate / sampleRate);
        const char *at = pcm + frame * f.FrameBytes();
        int sum = 0;
        for (int c = 0; c < f.channels; ++c) {
            if (f.bitsPerSample == 16)
                sum += qFromLittleEndian<int16_t>(at + 2 * c);
            else
                sum += (static_cast<uint8_t>(at[c]) - 128) * 256;
        }
        // The channel sum, at most eight samples, fits an int; the average truncates toward zero.
        qToLittleEndian(static_cast<int16_t>(sum / f.channels), out.data() + 2 * j);
    }
    return out;
}

} // namespace hall
