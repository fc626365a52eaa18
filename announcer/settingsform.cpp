// The settings window's load and "&OK".
#include "announcer/settingsform.h"

#include "engine/shared/convert.h"

namespace hall {
namespace {

// voice.ini holds bytes and the window text; each byte is shown as the character of the
// same code and typed text goes back the same way, so what the window does not change
// comes back byte for byte.
QString FieldText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray FieldBytes(const QString &text)
{
    return text.toLatin1();
}

// The text as one whole number rounded to 16 bits, within [minimum, maximum].
bool NumberInRange(const QString &text, int16_t minimum, int16_t maximum, int16_t &out)
{
    double value = 0;
    int16_t number = 0;
    if (!WholeNumber(FieldBytes(text), value) || !RoundToInt16(value, number))
        return false;
    if (number < minimum || number > maximum)
        return false;
    out = number;
    return true;
}

constexpr int16_t kPortMin = 1;
constexpr int16_t kSixteenBitMax = 32767; // the settings are 16-bit signed numbers

} // namespace

SettingsForm SettingsFormFrom(const VoiceSettings &s)
{
    SettingsForm f;
    f.Server = FieldText(s.Server);
    f.Port = QString::number(s.Port);
    f.Wsid = FieldText(s.Name);
    f.Languages = {FieldText(s.First), FieldText(s.Second), FieldText(s.Third)};
    f.SoundDir = s.Dir;
    f.LeadingZero = s.LeadingZero;
    f.Digits = s.NumDigits >= 1 && s.NumDigits <= 4 ? s.NumDigits - 1 : -1;
    f.ShortVoice = s.Shortvoice;
    f.NoticeSoundTime = QString::number(s.ExSoundTime);
    f.VoiceType = s.VoiceType >= 0 && s.VoiceType <= kCustomVoice ? s.VoiceType : -1;
    f.DingDong = s.DingDong == 0 || s.DingDong == 1 ? s.DingDong : -1;
    if (s.OrvType == VoiceTransport::WindowMessage)
        f.OrvType = 0;
    else if (s.OrvType == VoiceTransport::Network)
        f.OrvType = 1;
    f.NoteFiles = {s.NoteFile1, s.NoteFile2, s.NoteFile3};
    f.NoticeTimes = {FieldText(s.AMstart), FieldText(s.AMend), FieldText(s.PMstart),
                     FieldText(s.PMend)};
    return f;
}

QString SettingsRefusalText(SettingsRefusal refusal)
{
    switch (refusal) {
    case SettingsRefusal::None:
        break;
    case SettingsRefusal::Port:
        return QStringLiteral("Port must be a number from 1 to 32767.");
    case SettingsRefusal::NoticeSoundTime:
        return QStringLiteral("Time between notice sound must be a number from 0 to 32767.");
    }
    return {};
}

SettingsRefusal ApplySettingsForm(const SettingsForm &f, VoiceSettings &s)
{
    int16_t port = 0;
    if (!NumberInRange(f.Port, kPortMin, kSixteenBitMax, port))
        return SettingsRefusal::Port;
    int16_t noticeTime = 0;
    if (!NumberInRange(f.NoticeSoundTime, 0, kSixteenBitMax, noticeTime))
        return SettingsRefusal::NoticeSoundTime;

    s.Server = FieldBytes(f.Server);
    s.Port = static_cast<uint16_t>(port);
    s.Name = FieldBytes(f.Wsid);
    s.First = FieldBytes(f.Languages[0]);
    s.Second = FieldBytes(f.Languages[1]);
    s.Third = FieldBytes(f.Languages[2]);
    s.Dir = f.SoundDir;
    s.LeadingZero = f.LeadingZero;
    if (f.Digits >= 0)
        s.NumDigits = static_cast<int16_t>(f.Digits + 1);
    // Without a selection the voice and the chime are kept: -1 would name no clips.
    if (f.DingDong >= 0)
        s.DingDong = static_cast<int16_t>(f.DingDong);
    s.Shortvoice = f.ShortVoice;
    s.ExSoundTime = noticeTime;
    if (f.VoiceType >= 0)
        s.VoiceType = static_cast<int16_t>(f.VoiceType);
    if (f.OrvType >= 0)
        s.OrvType = f.OrvType == 0 ? VoiceTransport::WindowMessage : VoiceTransport::Network;
    s.AMstart = FieldBytes(f.NoticeTimes[0]);
    s.AMend = FieldBytes(f.NoticeTimes[1]);
    s.PMstart = FieldBytes(f.NoticeTimes[2]);
    s.PMend = FieldBytes(f.NoticeTimes[3]);
    s.NoteFile1 = f.NoteFiles[0];
    s.NoteFile2 = f.NoteFiles[1];
    s.NoteFile3 = f.NoteFiles[2];
    return SettingsRefusal::None;
}

} // namespace hall
