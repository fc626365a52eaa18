// A read-only connection to the configuration database file Corbase.mdb in the data folder
// (a SQLite file with the hall's schema, written by the configuration program). The
// statistics read its "Wdata" through one; opening never creates the file. While open, a
// connection holds the file's lock shared (DbFileLock), as every holder of the file does,
// so a tool that compacts or restores it refuses meanwhile.
#pragma once

#include "engine/db/corbaseregistry.h"
#include "engine/db/dbfile.h"
#include "engine/db/livefiles.h"

#include <QSqlDatabase>
#include <QString>

namespace hall {

// The canonical name of the configuration database file; found in any case.
inline const QString kCorbaseFileName = QStringLiteral("Corbase.mdb");

// A member of the restore's registry while its holder has it joined: a restore closes it and
// opens the same file again.
class CorbaseConnection final : public CorbaseMember
{
public:
    CorbaseConnection();
    ~CorbaseConnection() override;
    CorbaseConnection(const CorbaseConnection &) = delete;
    CorbaseConnection &operator=(const CorbaseConnection &) = delete;

    // Closes the connection if open, then opens `dataPath`/Corbase.mdb read-only. A
    // missing file stays missing, and a file another program holds exclusively (a restore
    // or a compaction under way) is not opened: false, logged, the connection closed.
    bool Open(const QString &dataPath);
    // Closes the connection when open; Open may be called again.
    void Close();
    bool IsOpen() const;
    // The open connection; an invalid handle when closed.
    QSqlDatabase Connection() const;
    // The file of the last Open (empty before the first).
    QString FilePath() const { return m_path; }

    bool IsCorbaseOpen() const override { return IsOpen(); }
    void CloseCorbase() override { Close(); }
    // Opens the file of the last Open again.
    bool ReopenCorbase() override;

private:
    bool OpenFile();

    QString m_connectionName;
    QString m_path;
    DbFileLock m_lock; // held shared while the connection is open
    LiveFileMark m_liveFile;
};

} // namespace hall
