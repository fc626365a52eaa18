// A read-only connection to the configuration database file Corbase.mdb in the data folder
// (a SQLite file with the hall's schema, written by the configuration program). The
// statistics read its "Wdata" through one; opening never creates the file.
#pragma once

#include "engine/db/corbaseregistry.h"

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
    // missing file stays missing: false, logged, and the connection stays closed.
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
};

} // namespace hall
