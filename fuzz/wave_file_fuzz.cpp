// Any bytes as a Custom voice file: reading never crashes, and what it accepts is whole
// frames of a format the players take, which converts to the recording's form.
#include "announcer/wavedata.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    hall::WaveData wave;
    QByteArray error;
    if (!hall::ParseWave(bytes, wave, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const hall::WaveFormat &f = wave.format;
    if ((f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.channels < 1 || f.channels > 8 ||
        wave.pcm.size() % f.FrameBytes() != 0)
        std::abort();
    const QByteArray mono = hall::ToMono16(wave, 22050);
    if (mono.size() % 2 != 0)
        std::abort();
    return 0;
}
