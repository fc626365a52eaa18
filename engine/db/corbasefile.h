// A read-only connection to the configuration database file Corbase.mdb in the data folder
// (a SQLite file with the hall's schema, written by the configuration program). The
// statistics read its "Wdata" through one; opening never creates the file.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hall {

// The canonical name of the configuration database file; found in any case.
inline const QString kCorbaseFileName = QStringLiteral("Corbase.mdb");

class CorbaseConnection
{
public:
    CorbaseConnection();
    ~CorbaseConnection();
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

private:
    QString m_connectionName;
    QString m_path;
};

} // namespace hall
