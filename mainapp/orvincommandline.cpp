// The main program's command line.
#include "mainapp/orvincommandline.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

bool ReadPort(const QString &text, uint16_t &port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // toUInt fails on a sign, blanks or letters; the explicit bound rejects values that fit a uint
    // but not a port, and `port` keeps its old value on failure.
    if (!ok || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool ParseOrvinCommandLine(const QStringList &arguments, OrvinCommandLine &out, QString &error)
{
    QStringList words;
    // Index 0 is the program's own name and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        const bool takesValue =
            word == QLatin1String("--client-port") || word == QLatin1String("--voice-port") ||
            word == QLatin1String("--instance") || word == QLatin1String("--announcer-window") ||
            word == QLatin1String("--announcer-message-window") ||
            word == QLatin1String("--announcer-arg") || word == QLatin1String("--shared-base");
        // This flag takes no value and is not passed on in Line.
        if (word == QLatin1String("--no-start-pauses")) {
            out.NoStartPauses = true;
            continue;
        }
        if (!takesValue) {
            words.append(word);
            continue;
        }
        // A value word at the very end is an error; the value taken next is used as is, even when
        // it begins with "--".
        if (i + 1 >= arguments.size()) {
            error = word + QStringLiteral(" needs a value");
            return false;
        }
        const QString value = arguments.at(++i);
        if (word == QLatin1String("--client-port") || word == QLatin1String("--voice-port")) {
            uint16_t &port =
                word == QLatin1String("--client-port") ? out.ClientPort : out.VoicePort;
            if (!ReadPort(value, port)) {
                error = word + QStringLiteral(": not a port number: ") + value;
                return false;
            }
        } else if (word == QLatin1String("--instance")) {
            // A repeated override keeps the last value, except --announcer-arg, which collects
            // each one in order.
            out.InstanceTitle = value;
        } else if (word == QLatin1String("--announcer-window")) {
            out.AnnouncerWindow = value;
        } else if (word == QLatin1String("--announcer-message-window")) {
            out.AnnouncerMessageWindow = value;
        } else if (word == QLatin1String("--announcer-arg")) {
            out.AnnouncerArguments.append(value);
        } else {
            // Only --shared-base is left in the value-word list here.
            out.SharedDataBase = value;
        }
    }
    // Line is set only when parsing succeeds; on an error `out` may already hold the overrides
    // read before it.
    out.Line = words.join(QLatin1Char(' '));
    return true;
}

int16_t StartDelaySeconds(const QString &line)
{
    // Only the first "delay=" counts; the text from just after its 6 characters to the end of the
    // line is read, so "delay=12 noroam" gives "12 noroam".
    const qsizetype at = line.indexOf(QLatin1String("delay="));
    if (at < 0)
        return 0;
    int16_t seconds = 0;
    if (!RoundToInt16(LeadingNumber(line.mid(at + 6).toLocal8Bit()), seconds))
        return 0;
    return seconds;
}

bool HasNoRoam(const QString &line)
{
    // A plain, case-sensitive substring test: "NOROAM" does not match, but "noroam" inside a
    // longer word does.
    return line.contains(QLatin1String("noroam"));
}

QStringList AnnouncerArguments(const OrvinCommandLine &cmd)
{
    QStringList arguments;
    // The window names are passed only when they differ from the defaults, so a plain start passes
    // nothing but the --announcer-arg words, which always come last.
    if (cmd.AnnouncerWindow != QLatin1String(kSonvikWindowTitle))
        arguments << QStringLiteral("--window") << cmd.AnnouncerWindow;
    if (cmd.AnnouncerMessageWindow != QLatin1String(kVoiceMessageWindow))
        arguments << QStringLiteral("--message-window") << cmd.AnnouncerMessageWindow;
    return arguments + cmd.AnnouncerArguments;
}

} // namespace hall
