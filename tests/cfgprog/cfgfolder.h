// A program folder of the configuration program per test: the build's VNI tables, the
// files a test writes, database files with the schema and a small hall, and the program's
// log read back.
#pragma once

#include "tests/support/testdir.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace hall::test {

class CfgFolder
{
public:
    // Copies VNIl.dat, VCODE.dat and UniVni.zdb from the build's program folder.
    CfgFolder();

    QString Path() const { return m_dir.Path(); }
    QString File(const QString &name) const { return m_dir.File(name); }
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        return m_dir.Write(name, bytes);
    }
    QByteArray Read(const QString &name) const { return m_dir.Read(name); }

    // Makes the database file `name` with the schema, then runs `statements` on it as they
    // stand (no name check: a test may take columns away). False when any step failed.
    bool MakeDatabase(const QString &name, const QStringList &statements = {}) const;
    // Runs `statements` on an existing database file.
    bool ExecOn(const QString &name, const QStringList &statements) const;
    // The first column of every row of `sql` on the database file `name`, as text.
    QStringList Column(const QString &name, const QString &sql) const;
    // The lower-cased column names of `table` in the database file `name`.
    QStringList Columns(const QString &name, const QString &table) const;

    // Takes a file made by MakeDatabase back to schema version 1, as an older file is: what
    // the later scripts added (the report views, "vote", the queue places) goes, and so does their
    // version row. Its ticket columns can then be dropped as an older layout lacks them.
    static QStringList SchemaVersionOne();

    // A small hall: services 1 and 2, counter 3 (bus address 10) linked to both, main
    // display 40 (address 20) showing counter 3 to the left, a scan plan of both, and one
    // message whose text is `marker`, which tells one file from another.
    static QStringList SmallHall(const QString &marker);

    // The lines of the day's log of the program folder (Log<day>.txt), without their time
    // stamps.
    QList<QByteArray> LogLines(int day) const;

private:
    TestDir m_dir;
};

} // namespace hall::test
