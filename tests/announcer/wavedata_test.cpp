// WAVE files as the clips and the Custom voice files are: reading, writing, converting.
#include "announcer/wavedata.h"

#include "tests/support/printers.h"

#include <QtEndian>

#include <gtest/gtest.h>

using hall::ParseWave;
using hall::WaveData;
using hall::WaveFormat;

namespace {

QByteArray Samples16(std::initializer_list<int16_t> values)
{
    QByteArray out;
    for (int16_t v : values) {
        char raw[2];
        qToLittleEndian(v, raw);
        out.append(raw, 2);
    }
    return out;
}

void SetU32(QByteArray &bytes, qsizetype at, uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

TEST(WaveData, WrittenFilesReadBack)
{
    const WaveData wave{{2, 44100, 16}, Samples16({1, -1, 300, -300})};
    const QByteArray file = hall::WaveFileBytes(wave);
    // A known header: RIFF, size 36 + 8, "WAVEfmt ", 16, PCM, 2 channels, 44100, byte rate,
    // block align 4, 16 bits, "data", 8.
    EXPECT_EQ(file.left(44).toHex(), "524946462c00000057415645666d74201000000001000200"
                                     "44ac000010b10200040010006461746108000000");
    WaveData back;
    ASSERT_TRUE(ParseWave(file, back));
    EXPECT_EQ(back.format, wave.format);
    EXPECT_EQ(back.pcm, wave.pcm);
    EXPECT_EQ(back.Frames(), 2);
}

TEST(WaveData, OddChunksAreSkippedAndShortDataIsCut)
{
    const WaveData wave{{1, 22050, 16}, Samples16({5, 6, 7})};
    QByteArray file = hall::WaveFileBytes(wave);
    // A LIST chunk of odd length (padded) between the format and the data.
    file.insert(36, QByteArray("LIST\x03\x00\x00\x00"
                               "abc\x00",
                               12));
    WaveData back;
    ASSERT_TRUE(ParseWave(file, back));
    EXPECT_EQ(back.pcm, wave.pcm);

    // A data chunk that claims more than the file holds gives what is there, whole frames.
    QByteArray cut = hall::WaveFileBytes(wave);
    SetU32(cut, 40, 1000);
    cut.chop(1);
    ASSERT_TRUE(ParseWave(cut, back));
    EXPECT_EQ(back.pcm, Samples16({5, 6}));
}

TEST(WaveData, WhatIsNoPcmWaveIsRefusedWithItsReason)
{
    const QByteArray good = hall::WaveFileBytes({{1, 22050, 16}, Samples16({1})});
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    QByteArray floatFormat = good;
    floatFormat[20] = 3;
    QByteArray bits24 = good;
    bits24[34] = 24;
    QByteArray noChannels = good;
    noChannels[22] = 0;
    QByteArray slowRate = good;
    SetU32(slowRate, 24, 8);
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"text", "hello, this is not a sound file", "not a RIFF WAVE file"},
        {"header only", good.left(12), "no format chunk"},
        {"no data", good.left(36), "no data chunk"},
        {"float samples", floatFormat, "not PCM"},
        {"24 bits", bits24, "not 8 or 16 bits per sample"},
        {"no channels", noChannels, "channel count out of range"},
        {"8 samples a second", slowRate, "sample rate out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WaveData out;
        QByteArray error;
        EXPECT_FALSE(ParseWave(c.bytes, out, &error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(WaveData, ConvertedToMono16AtTheRecordingRate)
{
    // Stereo 8-bit at 11025 Hz: channels averaged, each frame taken twice at 22050 Hz.
    const WaveData stereo8{{2, 11025, 8}, QByteArray("\x80\x80\xff\x81", 4)};
    EXPECT_EQ(hall::ToMono16(stereo8, 22050), Samples16({0, 0, 16384, 16384}));
    // Mono 16-bit at 44100 Hz: every other frame.
    const WaveData mono16{{1, 44100, 16}, Samples16({10, 11, 20, 21})};
    EXPECT_EQ(hall::ToMono16(mono16, 22050), Samples16({10, 20}));
}
