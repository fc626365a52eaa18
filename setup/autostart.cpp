// The autostart entry as a desktop entry file.
#include "setup/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace hall {

namespace {

// The entry's name stays the main program's, whichever edition writes it.
const QString kEntryName = QStringLiteral("Orvin");
const QString kGroup = QStringLiteral("[Desktop Entry]");
const QString kExecKey = QStringLiteral("Exec");

// One argument of an Exec line: in double quotes, with the four characters that keep a
// meaning inside them escaped, and a percent sign doubled (a single one starts a field
// code such as %f).
QString QuoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

// A value of the string type as the file holds it: a backslash written twice, line
// breaks and tabs as escapes. This comes on top of the Exec quoting, so a backslash in
// the path is four in the file.
QString EscapeValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeValue(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            plain += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            plain += u' ';
        else if (next == u'n')
            plain += u'\n';
        else if (next == u't')
            plain += u'\t';
        else if (next == u'r')
            plain += u'\r';
        else if (next == u'\\')
            plain += u'\\';
        else
            plain += QString(c) + next; // not an escape of the string type: kept
    }
    return plain;
}

} // namespace

QString DefaultAutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString AutostartCommand(const QString &programFile)
{
    return QuoteExecArgument(QDir::cleanPath(programFile)) + u' ' +
           QLatin1String(kAutostartArguments);
}

AutostartStore::AutostartStore(QString folder) : m_folder(std::move(folder)) {}

QString AutostartStore::FilePath() const
{
    return QDir(m_folder).filePath(QLatin1String(kAutostartFileName));
}

QString AutostartStore::Read() const
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool inGroup = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == kGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0 && line.left(equals).trimmed() == kExecKey)
            return UnescapeValue(line.mid(equals + 1).trimmed());
    }
    return {};
}

bool AutostartStore::Write(const QString &exec)
{
    m_error.clear();
    const QString failed = QStringLiteral("The autostart entry %1 could not be written: %2.");
    // std::filesystem, since QDir::mkpath gives no reason.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_folder).constData(), error);
    if (error) {
        const QString reason = QString::fromLocal8Bit(error.message().c_str());
        m_error = failed.arg(
            FilePath(), QStringLiteral("the folder %1 cannot be made (%2)").arg(m_folder, reason));
        return false;
    }
    const QString text = kGroup + QStringLiteral("\nType=Application\nName=") + kEntryName + u'\n' +
                         kExecKey + u'=' + EscapeValue(exec) + QStringLiteral("\nTerminal=false\n");
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        m_error = failed.arg(FilePath(), file.errorString());
        return false;
    }
    return true;
}

bool AutostartStore::Delete()
{
    m_error.clear();
    QFile file(FilePath());
    if (!file.remove()) {
        m_error = QStringLiteral("The autostart entry %1 could not be removed: %2.")
                      .arg(FilePath(), file.errorString());
        return false;
    }
    return true;
}

bool ApplyAutostart(AutostartStore &store, bool ticked, const QString &command)
{
    if (ticked)
        return store.Write(command);
    if (store.Read().isEmpty())
        return true;
    return store.Delete();
}

} // namespace hall
