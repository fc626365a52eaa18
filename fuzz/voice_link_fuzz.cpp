// Any bytes as what arrives on the voice link, in two arrivals cut where the first byte
// says: the messages never change with the cut, and every call they carry composes
// without a crash in each voice, whatever its digits.
#include "announcer/callcomposer.h"
#include "engine/shared/convert.h"
#include "engine/shared/windowchannel.h"
#include "fuzz/linkarrivals.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto [wire, once, pending] = hall::fuzz::SplitInTwoArrivals(data, size);

    hall::VoiceSettings settings;
    settings.First = "Vietnamese";
    settings.Second = "English";
    settings.Third = "Chinese";
    settings.LeadingZero = true;
    settings.Dir = QStringLiteral("/nonexistent");
    for (const QByteArray &message : once) {
        if (message.startsWith('A'))
            static_cast<void>(hall::LeadingHex(message.mid(1, 2)));
        if (!message.startsWith('b'))
            continue;
        const QByteArray code = message.mid(1, 8);
        for (int16_t voice = -1; voice <= 4; ++voice) {
            settings.VoiceType = voice;
            settings.DingDong = voice;
            settings.NumDigits = static_cast<int16_t>(1 + (voice & 3));
            static_cast<void>(hall::ComposeCall(settings, code.left(4), code.mid(4, 4)));
        }
    }

    QByteArray records;
    static_cast<void>(hall::ReadWindowMessages(records, wire));
    if (records.size() >= hall::kWindowMessageSize)
        std::abort();
    return 0;
}
