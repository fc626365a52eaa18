// The start-up port check.
#include "engine/bus/portcheck.h"

#include "engine/bus/busport.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

namespace hall {

namespace {

constexpr qsizetype kCheckTextMax = 13; // "Starting" and five dots

QString StartingText()
{
    return QStringLiteral("Starting");
}

QString CheckingText()
{
    return QStringLiteral("Checking");
}

// For `hold`, and only while the window stays loaded, a step of the text every `step`.
void StepText(std::chrono::milliseconds hold, std::chrono::milliseconds step,
              StartupCheckView &view, QString text, bool error, QString (*next)(const QString &),
              const std::function<bool()> &formLoaded)
{
    const QDeadlineTimer end(hold, Qt::PreciseTimer);
    while (!end.hasExpired() && formLoaded()) {
        WaitFor(
            QDeadlineTimer(std::min<qint64>(step.count(), end.remainingTime()), Qt::PreciseTimer));
        if (end.hasExpired() || !formLoaded())
            break;
        text = next(text);
        view.ShowCheckText(text, error);
    }
}

} // namespace

bool OpenPortByName(QSerialPort &port, const CommSettings &settings)
{
    if (settings.Device.isEmpty())
        return true;
    if (port.isOpen())
        port.close();
    QString path;
    if (!PortDevicePath(settings.Device, path)) {
        AddLog("Startup port check, invalid port name: " + settings.Device);
        return false;
    }
    // A speed that is missing or not a number fails the check like any other setting the
    // port refuses; the check never guesses a speed.
    const int baud = BaudRate(settings.Baud);
    if (baud == 0) {
        AddLog("Startup port check, invalid baud rate: " + settings.Baud);
        return false;
    }
    ApplyLineSettings(port, path, baud);
    if (!port.open(QIODevice::ReadWrite)) {
        AddLog("Startup port check, " + QFile::encodeName(path) + ": " +
               port.errorString().toLocal8Bit());
        return false;
    }
    port.clear(QSerialPort::Input);
    port.readAll();
    return true;
}

QString NextCheckText(const QString &text)
{
    return text.size() >= kCheckTextMax ? StartingText() : text + QLatin1Char('.');
}

QString NextDelayText(const QString &text)
{
    return text.size() >= kCheckTextMax ? CheckingText() : text + QLatin1Char('.');
}

void RunStartupDelay(std::chrono::milliseconds delay, StartupCheckView &view,
                     const std::function<bool()> &formLoaded, std::chrono::milliseconds step)
{
    view.ShowCheckText(CheckingText(), false);
    StepText(delay, step, view, CheckingText(), false, &NextDelayText, formLoaded);
}

void RunStartupPortCheck(const IniFile &ini, CommSettings &settings, StartupCheckView &view,
                         const std::function<bool()> &formLoaded, std::chrono::milliseconds hold,
                         std::chrono::milliseconds step)
{
    if (!formLoaded())
        return;
    LoadCommSettings(ini, settings);
    AddLog("Startup opening COM..");
    QSerialPort port;
    const bool opened = OpenPortByName(port, settings);
    // The dots go on after an error too, on the error text, until the text is long.
    const QString text = opened ? StartingText() : QStringLiteral("COM Error.");
    view.ShowCheckText(text, !opened);
    StepText(hold, step, view, text, !opened, &NextCheckText, formLoaded);
    if (port.isOpen())
        port.close();
}

} // namespace hall
