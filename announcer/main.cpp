// Sonvik, the voice announcer: one instance per user session, settings from voice.ini in its
// program folder, the main window shown only when the sound is off.
#include "announcer/alsamixer.h"
#include "announcer/alsaplayer.h"
#include "announcer/announcer.h"
#include "announcer/commandline.h"
#include "announcer/mixer.h"
#include "announcer/recordingplayer.h"
#include "announcer/ui/frmmain.h"
#include "engine/shared/clock.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/programentry.h"
#include "engine/shared/ui/filedialogs.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/shared/windowchannel.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// The ALSA device plays unless a record file or a WAV file was named. A recorder whose file cannot
// be opened is reported but still returned, so the program runs without that output.
std::unique_ptr<hall::AudioPlayer> MakePlayer(const hall::SonvikCommandLine &cmd)
{
    using hall::RecordingPlayer;
    if (cmd.RecordFile.isEmpty() && cmd.RecordWave.isEmpty())
        return std::make_unique<hall::AlsaPlayer>(cmd.AudioDevice);
    auto recorder = std::make_unique<RecordingPlayer>(
        cmd.RecordRealTime ? RecordingPlayer::Pace::RealTime : RecordingPlayer::Pace::Instant);
    if (!cmd.RecordFile.isEmpty() && !recorder->SetSequenceFile(cmd.RecordFile))
        hall::ReportProblem("cannot write " + QFile::encodeName(cmd.RecordFile));
    if (!cmd.RecordWave.isEmpty() && !recorder->SetWaveFile(cmd.RecordWave))
        hall::ReportProblem("cannot write " + QFile::encodeName(cmd.RecordWave));
    return recorder;
}

} // namespace

int hall::ProgramMain(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    hall::SonvikCommandLine cmd;
    QString error;
    // A bad command line ends with code 2 before any QApplication exists.
    if (!hall::ParseSonvikCommandLine(arguments, cmd, error)) {
        std::fprintf(stderr, "Sonvik: %s\n", qPrintable(error));
        return 2;
    }

    QApplication app(argc, argv);
    // Nothing that lists files reads them (the live database's among them).
    const hall::NameOnlyFileDialogs fileLists;
    QApplication::setApplicationName(QStringLiteral("Sonvik"));
    // Closing or hiding the window must not end the program. It ends only through the announcer's
    // ExitNow signal.
    QApplication::setQuitOnLastWindowClosed(false);

    // One announcer per session: a second one ends before it reads anything.
    hall::WindowChannel mainChannel;
    // A second instance returns here, before the settings file is looked up or read.
    if (mainChannel.Listen(cmd.WindowTitle) == hall::WindowChannel::ListenResult::TitleTaken)
        return 0;

    const QString programFolder = QCoreApplication::applicationDirPath();
    // Without --ini, voice.ini is searched in the program folder whatever its case.
    const QString iniPath =
        cmd.IniPath.isEmpty()
            ? hall::FindFileNoCase(programFolder, QLatin1String(hall::kVoiceIniName))
            : cmd.IniPath;
    const hall::VoiceSettings settings = hall::LoadSettings(hall::IniFile(iniPath), programFolder);
    // The player is declared before the announcer, so it is destroyed after the announcer that
    // holds a reference to it.
    const std::unique_ptr<hall::AudioPlayer> player = MakePlayer(cmd);
    hall::Announcer announcer(settings, *player, hall::DefaultClock(), cmd.MessageWindow);

    // The mixer device is declared before the mixer, so it outlives the mixer as Mixer requires.
    hall::AlsaMixerDevice mixerDevice(cmd.AudioDevice);
    hall::Mixer mixer(mixerDevice);
    hall::SonvikWindowSetup setup;
    setup.IniPath = iniPath;
    setup.ProgramFolder = programFolder;
    setup.FileVersion = QStringLiteral(HALL_PROGRAM_FILE_VERSION);
    setup.TrayAvailable = hall::frmSysTray::Available();
    hall::frmMain window(announcer, mixer, setup);
    // Only the close request is acted on. Other messages, and the second parameter, are ignored.
    QObject::connect(&mainChannel, &hall::WindowChannel::MessageReceived, &window,
                     [&window](int32_t wParam, int32_t) {
                         if (wParam == hall::kWindowCloseRequest)
                             window.OnCloseRequest();
                     });
    QObject::connect(&announcer, &hall::Announcer::ExitNow, &app, [] { QApplication::exit(0); });

    // The announcer starts before the window may show. The window is shown only when the sound is
    // off or no tray is available.
    announcer.Start();
    if (hall::ShowMainWindowAtStart(window.Levels(), setup.TrayAvailable))
        window.showNormal();
    return QApplication::exec();
}
