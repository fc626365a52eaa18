// Small SQLite files standing in for Corbase.mdb and its backups, told apart by the texts
// of their "Message" rows, and a connection to one that joins the restore's registry.
#pragma once

#include "engine/db/corbaseregistry.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hall::test {

// Creates `path` (replacing it) with one "Message" row per text and the other tables of
// the hall empty. False when SQLite fails.
bool WriteMessageFile(const QString &path, const QStringList &texts);
// The "Message" texts of the file at `path`, in row order; empty when it cannot be read.
QStringList ReadMessageFile(const QString &path);

// A connection to one file, as a window of the program would hold it.
class TestCorbaseMember final : public CorbaseMember
{
public:
    TestCorbaseMember();
    ~TestCorbaseMember() override;
    TestCorbaseMember(const TestCorbaseMember &) = delete;
    TestCorbaseMember &operator=(const TestCorbaseMember &) = delete;

    bool Open(const QString &path);
    // The "Message" texts read through this connection.
    QStringList Messages() const;
    int CloseCount() const { return m_closes; }

    bool IsCorbaseOpen() const override;
    void CloseCorbase() override;
    bool ReopenCorbase() override;

private:
    QSqlDatabase Db() const;

    QString m_name;
    int m_closes = 0;
};

} // namespace hall::test
