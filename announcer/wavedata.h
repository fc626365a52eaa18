// WAVE files: the RIFF container of 8- or 16-bit PCM that the clips and the Custom voice
// files are, read into their format and samples, and written back. Bytes in, bytes out.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>

namespace hall {

struct WaveFormat
{
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 16; // 8 (unsigned) or 16 (signed, little-endian)

    int FrameBytes() const { return channels * (bitsPerSample / 8); }
    friend bool operator==(const WaveFormat &, const WaveFormat &) = default;
};

struct WaveData
{
    WaveFormat format;
    QByteArray pcm; // whole frames, interleaved

    qsizetype Frames() const { return pcm.size() / format.FrameBytes(); }
    std::chrono::milliseconds Duration() const;
};

// The format and samples of a WAVE file image. False, with the reason in `error`, for
// anything that is not PCM of 8 or 16 bits, 1 to 8 channels and 1,000 to 192,000 samples
// per second. A data chunk that claims more bytes than the file holds gives what is there.
bool ParseWave(const QByteArray &bytes, WaveData &out, QByteArray *error = nullptr);

// The 44-byte header of a PCM file with `dataBytes` of samples, then the file.
QByteArray WaveHeader(const WaveFormat &format, uint32_t dataBytes);
QByteArray WaveFileBytes(const WaveData &wave);

// The samples of `wave` as 16-bit mono at `sampleRate` (channels averaged, the nearest
// source sample taken): how sounds of any format join one recording.
QByteArray ToMono16(const WaveData &wave, uint32_t sampleRate);

} // namespace hall
