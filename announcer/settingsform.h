// The settings window's fields as values: what its load puts into them, and what "&OK"
// checks and takes from them, in the window's order. No window here.
#pragma once

#include "announcer/voicesettings.h"

#include <QString>

#include <array>

namespace hall {

// The fields of frmSetting. A list is its position, -1 without a selection.
struct SettingsForm
{
    int OrvType = -1; // cboOrvType: 0 "Message", 1 "Network"
    QString Server;
    QString Port;
    QString Wsid;                     // the hidden field that carries Name
    std::array<QString, 3> Languages; // cboLang1..3, as typed or chosen
    int VoiceType = -1;               // cboVoicetype: "Voice 1".."Voice 3", "Custom"
    QString SoundDir;
    int DingDong = -1; // cboPingpong
    bool ShortVoice = false;
    bool LeadingZero = false;
    int Digits = -1; // cboDigits: "1".."4"
    std::array<QString, 3> NoteFiles;
    QString NoticeSoundTime;
    std::array<QString, 4> NoticeTimes; // morning from, to; afternoon from, to
};

// The window's load: every field from the settings held in memory. A list whose setting
// lies outside it has no selection.
SettingsForm SettingsFormFrom(const VoiceSettings &settings);

enum class SettingsRefusal { None, Port, NoticeSoundTime };
QString SettingsRefusalText(SettingsRefusal refusal);

// "&OK": the port must be a number from 1 to 32767 and the notice spacing one from 0 to
// 32767 (the whole text one number, blanks around it allowed, halves to even); otherwise
// the refusal, and `settings` unchanged. Then every field into `settings`: a list without
// a selection keeps its setting; texts are stored as typed.
SettingsRefusal ApplySettingsForm(const SettingsForm &form, VoiceSettings &settings);

} // namespace hall
