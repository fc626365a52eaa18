// Sonvik's command-line words.
#include "announcer/commandline.h"

#include "engine/shared/voicelink.h"

#include <QCommandLineParser>
#include <QFile>

namespace hall {

// The parser is built on the spot and has no help or version option, so those words count as
// unknown and fail here. On failure, `out` is left as it was.
bool ParseSonvikCommandLine(const QStringList &arguments, SonvikCommandLine &out, QString &error)
{
    QCommandLineParser parser;
    // The options have long names only. Each one that takes a value has a value name, and those
    // with defaults give the default when the option is absent.
    const QCommandLineOption ini(QStringLiteral("ini"), {}, QStringLiteral("file"));
    const QCommandLineOption window(QStringLiteral("window"), {}, QStringLiteral("title"),
                                    QString::fromLatin1(kSonvikWindowTitle));
    const QCommandLineOption messageWindow(QStringLiteral("message-window"), {},
                                           QStringLiteral("title"),
                                           QString::fromLatin1(kVoiceMessageWindow));
    const QCommandLineOption record(QStringLiteral("record"), {}, QStringLiteral("file"));
    const QCommandLineOption recordWave(QStringLiteral("record-wave"), {}, QStringLiteral("file"));
    const QCommandLineOption realTime(QStringLiteral("record-real-time"));
    const QCommandLineOption device(QStringLiteral("audio-device"), {}, QStringLiteral("name"),
                                    QStringLiteral("default"));
    parser.addOptions({ini, window, messageWindow, record, recordWave, realTime, device});
    // An unknown option, or an option missing its value, gives the parser's own error text.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Any word that is not an option is refused, and the first such word is named.
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected word: ") + parser.positionalArguments().constFirst();
        return false;
    }
    out.IniPath = parser.value(ini);
    out.WindowTitle = parser.value(window);
    out.MessageWindow = parser.value(messageWindow);
    out.RecordFile = parser.value(record);
    out.RecordWave = parser.value(recordWave);
    out.RecordRealTime = parser.isSet(realTime);
    // The device name is turned into the local 8-bit file-name encoding that ALSA is given.
    out.AudioDevice = QFile::encodeName(parser.value(device));
    return true;
}

} // namespace hall
