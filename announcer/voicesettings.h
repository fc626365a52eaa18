// The announcer's settings: every key of voice.ini with its default, loaded once at start
// and written back key by key. Values stay bytes; the folders and files are paths.
#pragma once

#include "engine/shared/systemoptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hall {

class IniFile;

inline constexpr char kVoiceIniName[] = "voice.ini";

// VoiceType 0..2 are the built-in voices; 3 speaks from the files under Dir.
inline constexpr int16_t kCustomVoice = 3;

struct VoiceSettings
{
    // [Comm] OrvType: WindowMessage for "msg" in any case, Network for anything else.
    VoiceTransport OrvType = VoiceTransport::Network;
    // [Client]
    QByteArray Server = "127.0.0.1";
    uint16_t Port = 1001;
    QByteArray Name = "NoName";
    // [Language]: the three announcement slots, "Vietnamese", "English", "Chinese" or "None";
    // any other text is kept and speaks nothing.
    QByteArray First;
    QByteArray Second;
    QByteArray Third;
    bool Shortvoice = false;
    int16_t ExSoundTime = 0; // scheduler ticks between notice checks; 0 or less: none
    int16_t VoiceType = 1;
    bool LeadingZero = false;
    int16_t NumDigits = 4; // 1..4
    int16_t DingDong = 0;  // chime 0 or 1
    QString NoteFile1;     // notice file of the Vietnamese slot
    QString NoteFile2;     // English
    QString NoteFile3;     // Chinese
    // [Path]
    QString Dir; // sound folder of the Custom voice and of the default notice files
    // [Voicetime]: start and end of the morning and afternoon notice windows
    QByteArray AMstart = "00:00";
    QByteArray AMend = "00:00";
    QByteArray PMstart = "00:00";
    QByteArray PMend = "00:00";
};

// Every setting from its default, replaced by the key when it holds a value. Numbers are
// the leading number of the text, halves to even (a value that does not fit keeps the
// default); Port is the whole number at the start of the text and keeps 1001 unless it
// is 1..65535; NumDigits outside 1..4 is 4.
VoiceSettings LoadSettings(const IniFile &ini, const QString &programFolder);

// Writes every key in its text form ("msg"/"net", "yes"/"no", "none" for an empty notice
// file), in the settings window's order: [Client], [Language], [Path], [Comm],
// [Voicetime] in a new file. Every key is tried; false when a write failed.
bool SaveSettings(const IniFile &ini, const VoiceSettings &settings);

} // namespace hall
