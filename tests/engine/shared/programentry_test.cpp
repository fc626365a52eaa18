// Every program of the hall answers --version through its entry, before it opens anything.
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using hall::test::TestDir;

namespace {

struct ProgramVersion
{
    QString path;       // below the build folder
    QByteArray version; // as hall_add_program was given it
};

// Every program hall_add_program made, from HALL_PROGRAM_VERSIONS ("<path>=<version>,...").
std::vector<ProgramVersion> Programs()
{
    std::vector<ProgramVersion> programs;
    for (const QByteArray &entry : QByteArray(HALL_PROGRAM_VERSIONS).split(',')) {
        const qsizetype at = entry.lastIndexOf('=');
        programs.push_back({QString::fromUtf8(entry.left(at)), entry.mid(at + 1)});
    }
    return programs;
}

} // namespace

TEST(ProgramEntry, EveryProgramAnswersItsVersionBeforeItOpensAnything)
{
    const std::vector<ProgramVersion> programs = Programs();
    std::set<QString> names;
    for (const ProgramVersion &program : programs)
        names.insert(program.path.section(QLatin1Char('/'), -1));
    const std::set<QString> hall = {QStringLiteral("Orvin"),     QStringLiteral("Orvinsql"),
                                    QStringLiteral("Orvincfg"),  QStringLiteral("Sonvik"),
                                    QStringLiteral("Orvdiag"),   QStringLiteral("Pimbrel"),
                                    QStringLiteral("Orvdbtools")};
    EXPECT_EQ(names, hall);

    // The words after --version are not read: an unknown option does not turn the answer
    // into a complaint.
    const QStringList askings[] = {{QStringLiteral("--version")},
                                   {QStringLiteral("--version"), QStringLiteral("--no-such-word")}};
    for (const ProgramVersion &program : programs) {
        for (const QStringList &arguments : askings) {
            SCOPED_TRACE(
                qPrintable(program.path + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))));
            // No display it could open (an application object ends the program at once),
            // and empty folders for its files and its single-instance channel.
            TestDir dir;
            QStringList folders;
            for (const char *name : {"program", "runtime", "home"}) {
                folders.append(dir.File(QString::fromLatin1(name)));
                ASSERT_TRUE(QDir().mkpath(folders.constLast()));
            }
            QFile::setPermissions(folders[1],
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                               QStringLiteral("no-such-display"));
            environment.insert(QStringLiteral("HALL_PROGRAM_DIR"), folders[0]);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders[1]);
            environment.insert(QStringLiteral("HOME"), folders[2]);
            environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(hall::test::BuildPath(program.path.toUtf8().constData()), arguments);
            ASSERT_TRUE(process.waitForFinished(60'000)) << "still running";
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_EQ(process.readAllStandardOutput(), program.version + '\n');
            EXPECT_EQ(process.readAllStandardError(), QByteArray());
            for (const QString &folder : folders)
                EXPECT_TRUE(QDir(folder).isEmpty()) << qPrintable(folder);
        }
    }
}
