// voice.ini: keys, defaults and text forms.
#include "announcer/voicesettings.h"

#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"

#include <QDir>
#include <QFile>

#include <charconv>

namespace hall {
namespace {

// The default in var is kept unless the key is present and RoundToInt16 reports success, and only
// then is the converted value copied in, so a failed conversion never leaves var half-changed.
void ReadNumber(const IniFile &ini, const char *section, const char *key, int16_t &var)
{
    QByteArray value;
    int16_t number = 0;
    if (ini.ReadIni(section, key, value) && RoundToInt16(LeadingNumber(value), number))
        var = number;
}

// A missing key keeps the default; any present key, whatever its text, replaces var with what
// IsYes makes of it.
void ReadFlag(const IniFile &ini, const char *section, const char *key, bool &var)
{
    QByteArray value;
    if (ini.ReadIni(section, key, value))
        var = IsYes(value);
}

// The stored bytes become a QString through the platform's file-name decoding, the counterpart of
// the QFile::encodeName used when saving.
void ReadPath(const IniFile &ini, const char *section, const char *key, QString &var)
{
    QByteArray value;
    if (ini.ReadIni(section, key, value))
        var = QFile::decodeName(value);
}

// A notice file written as "none" names no file: the slot plays nothing.
void ReadNoteFile(const IniFile &ini, const char *key, QString &var)
{
    // Going through ReadPath means a missing key keeps the default the caller set first; "none" is
    // matched exactly and only after decoding.
    ReadPath(ini, "Language", key, var);
    if (var == QLatin1String("none"))
        var.clear();
}

// The whole number at the start of the text, as the platform's integer profile read
// takes it: "1003" and "1003x" are 1003, "12.7" is 12, letters are 0.
int LeadingInteger(const QByteArray &text)
{
    // Trimming first lets " 8080 " parse, since from_chars stops at a leading space.
    const QByteArray t = text.trimmed();
    int value = 0;
    const char *begin = t.constData();
    // from_chars does not accept a leading '+', so it is stepped over; "+80" gives 80, while "-1"
    // gives -1, which the Port range check then rejects.
    if (!t.isEmpty() && *begin == '+')
        ++begin;
    // from_chars stops at the first non-digit, so "1003x" succeeds with 1003; text with no leading
    // digit, an empty text, or a number past int's range fails, and the result is 0.
    const auto result = std::from_chars(begin, t.constData() + t.size(), value);
    return result.ec == std::errc() ? value : 0;
}

QString DefaultNoteFile(const QString &dir, const char *language)
{
    // For example, dir "/opt/hall/Sounds" and "English" give "/opt/hall/Sounds/English/note.wav".
    return dir + QLatin1Char('/') + QLatin1String(language) + QStringLiteral("/note.wav");
}

QByteArray NoteFileText(const QString &path)
{
    // An empty path is written as "none", which ReadNoteFile turns back into an empty path on the
    // next load, so a slot with no file keeps none across a save and load.
    return path.isEmpty() ? QByteArrayLiteral("none") : QFile::encodeName(path);
}

} // namespace

VoiceSettings LoadSettings(const IniFile &ini, const QString &programFolder)
{
    VoiceSettings s;
    QByteArray value;
    // The comparison is on the lower-cased text, so "MSG" and "Msg" also select WindowMessage; any
    // other text that is present, including an empty one, selects Network.
    if (ini.ReadIni("Comm", "OrvType", value))
        s.OrvType =
            value.toLower() == "msg" ? VoiceTransport::WindowMessage : VoiceTransport::Network;

    ini.ReadIni("Client", "Server", s.Server);
    // Cleared so that the OrvType text read into the same buffer cannot remain when Port is read.
    value.clear();
    if (ini.ReadIni("Client", "Port", value)) {
        const int port = LeadingInteger(value);
        // For example, "8080" gives 8080, while "0", "70000", "-1" and "abc" all leave 1001.
        if (port > 0 && port <= 65535)
            s.Port = static_cast<uint16_t>(port);
    }
    ini.ReadIni("Client", "Name", s.Name);

    ini.ReadIni("Language", "First", s.First);
    ini.ReadIni("Language", "Second", s.Second);
    ini.ReadIni("Language", "Third", s.Third);
    ReadFlag(ini, "Language", "Shortvoice", s.Shortvoice);
    ReadNumber(ini, "Language", "ExSoundTime", s.ExSoundTime);
    ReadNumber(ini, "Language", "VoiceType", s.VoiceType);

    // The default folder is set before the key is read, so a missing [Path] Dir keeps "Sounds"
    // beneath the program folder.
    s.Dir = QDir(programFolder).filePath(QStringLiteral("Sounds"));
    ReadPath(ini, "Path", "Dir", s.Dir);

    ReadFlag(ini, "Language", "LeadingZero", s.LeadingZero);
    ReadNumber(ini, "Language", "NumDigits", s.NumDigits);
    if (s.NumDigits < 1 || s.NumDigits > 4)
        s.NumDigits = 4;
    ReadNumber(ini, "Language", "DingDong", s.DingDong);

    // The default notice files lie below the folder as read above.
    s.NoteFile1 = DefaultNoteFile(s.Dir, "Vietnamese");
    // Each default is set just before its key is read, so the key, or "none", overrides it.
    ReadNoteFile(ini, "NoteFile1", s.NoteFile1);
    s.NoteFile2 = DefaultNoteFile(s.Dir, "English");
    ReadNoteFile(ini, "NoteFile2", s.NoteFile2);
    s.NoteFile3 = DefaultNoteFile(s.Dir, "Chinese");
    ReadNoteFile(ini, "NoteFile3", s.NoteFile3);

    ini.ReadIni("Voicetime", "AMstart", s.AMstart);
    ini.ReadIni("Voicetime", "AMend", s.AMend);
    ini.ReadIni("Voicetime", "PMstart", s.PMstart);
    ini.ReadIni("Voicetime", "PMend", s.PMend);
    return s;
}

bool SaveSettings(const IniFile &ini, const VoiceSettings &s)
{
    // The settings window's order, which decides where a new file places each section.
    const auto number = [](int value) { return QByteArray::number(value); };
    const struct
    {
        const char *section;
        const char *key;
        QByteArray value;
    } keys[] = {
        {"Client", "Server", s.Server},
        {"Client", "Port", number(s.Port)},
        {"Client", "Name", s.Name},
        {"Language", "First", s.First},
        {"Language", "Second", s.Second},
        {"Language", "Third", s.Third},
        {"Language", "Shortvoice", YesNo(s.Shortvoice)},
        {"Language", "LeadingZero", YesNo(s.LeadingZero)},
        {"Language", "NumDigits", number(s.NumDigits)},
        {"Language", "DingDong", number(s.DingDong)},
        {"Path", "Dir", QFile::encodeName(s.Dir)},
        {"Language", "ExSoundTime", number(s.ExSoundTime)},
        {"Language", "VoiceType", number(s.VoiceType)},
        {"Comm", "OrvType", s.OrvType == VoiceTransport::WindowMessage ? "msg" : "net"},
        {"Language", "NoteFile1", NoteFileText(s.NoteFile1)},
        {"Language", "NoteFile2", NoteFileText(s.NoteFile2)},
        {"Language", "NoteFile3", NoteFileText(s.NoteFile3)},
        {"Voicetime", "AMstart", s.AMstart},
        {"Voicetime", "AMend", s.AMend},
        {"Voicetime", "PMstart", s.PMstart},
        {"Voicetime", "PMend", s.PMend},
    };
    bool ok = true;
    // The write comes first in the expression, so after one failure the remaining keys are still
    // written; "ok && write" would short-circuit and skip them.
    for (const auto &k : keys)
        ok = ini.WriteIni(k.section, k.key, k.value) && ok;
    return ok;
}

} // namespace hall
