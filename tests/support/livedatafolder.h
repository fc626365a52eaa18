// A data folder in use, for the tests of the file dialogs: the hall's database
// (Orv6.8.sqlite) and Corbase.mdb held open in write-ahead-log mode (LiveDatabase), beside a
// layout file; the home folder one of the test's own without a Documents folder, and the
// working folder the data folder, as when a program starts from it. Both are put back at
// the end. A dialog's answer (BrowseToDataFolder) browses there and notes the locks.
#pragma once

#include "tests/support/filedialogbrowse.h"
#include "tests/support/livedatabase.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QDir>
#include <QFileDialog>
#include <QString>

#include <functional>
#include <memory>

namespace hall::test {

class LiveDataFolder
{
public:
    LiveDataFolder()
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
          m_oldWorking(QDir::currentPath())
    {
        m_data.Write(QStringLiteral("Data/ticket.rtf"), "{\\rtf1 }");
        m_hall = std::make_unique<LiveDatabase>(m_data.File(QStringLiteral("Orv6.8.sqlite")));
        m_corbase = std::make_unique<LiveDatabase>(m_data.File(QStringLiteral("Corbase.mdb")));
        m_held = Locks();
        qputenv("HOME", QFile::encodeName(m_home.Path()));
        qunsetenv("XDG_CONFIG_HOME");
        QDir::setCurrent(m_data.Path());
    }
    ~LiveDataFolder()
    {
        QDir::setCurrent(m_oldWorking);
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    LiveDataFolder(const LiveDataFolder &) = delete;
    LiveDataFolder &operator=(const LiveDataFolder &) = delete;

    QString Path() const { return m_data.Path(); }
    QString Home() const { return m_home.Path(); }
    bool IsLive() const { return m_hall->IsOpen() && m_corbase->IsOpen() && m_held > 0; }
    // The locks SQLite held on both databases once they were open, and holds now.
    int HeldLocks() const { return m_held; }
    int Locks() const { return m_hall->Locks() + m_corbase->Locks(); }

private:
    TestDir m_data;
    TestDir m_home;
    std::unique_ptr<LiveDatabase> m_hall;
    std::unique_ptr<LiveDatabase> m_corbase;
    int m_held = 0;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QString m_oldWorking;
};

// What a dialog showed and what was left of the locks once it had listed the data folder.
struct BrowseCheck
{
    int shown = 0;       // dialogs answered
    QString startFolder; // where the dialog opened
    bool listed = false; // its listing of the data folder came in
    int locksAfter = -1; // the databases' locks after that listing
};

// An answer for a DialogAnswerer<QFileDialog>: browse to the data folder, note, cancel.
inline std::function<void(QFileDialog &)> BrowseToDataFolder(const LiveDataFolder &folder,
                                                             BrowseCheck &check)
{
    return [&folder, &check](QFileDialog &dialog) {
        ++check.shown;
        check.startFolder = dialog.directory().absolutePath();
        check.listed = BrowseFileDialogTo(dialog, folder.Path());
        check.locksAfter = folder.Locks();
        dialog.reject();
    };
}

} // namespace hall::test
