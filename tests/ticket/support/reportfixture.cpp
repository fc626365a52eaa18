// The report tests' configuration database file and VNI table.
#include "tests/ticket/support/reportfixture.h"
#include "tests/support/programfolder.h"

#include "engine/db/corbasefile.h"
#include "engine/db/database.h"
#include "engine/db/univnidb.h"
#include "engine/vni/univni.h"
#include "tests/support/fakeclock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace hall::test {

bool MakeCorbaseFile(const QString &folder, const std::vector<TicketRow> &tickets, QString &error)
{
    // The configuration program's file is a SQLite database of the hall's schema; the
    // main database layer makes one as Corbase.sqlite, renamed here.
    const QDir dir(folder);
    {
        FakeClock clock;
        Database db(folder, clock);
        SqlLogin login;
        login.SqlDriver = "sqlite";
        login.SqlDatabase = "Corbase";
        if (!db.OpenDatabase(login, nullptr)) {
            error = QStringLiteral("the schema could not be made");
            return false;
        }
        if (!InsertHall(db.Connection(), error) || !InsertTickets(db.Connection(), tickets, error))
            return false;
        db.CloseDatabase();
    }
    const QString target = dir.filePath(hall::kCorbaseFileName);
    QFile::remove(target);
    if (!QFile::rename(dir.filePath(QStringLiteral("Corbase.sqlite")), target)) {
        error = QStringLiteral("Corbase.sqlite could not be renamed");
        return false;
    }
    return true;
}

const UniVniTable &ProgramUniVni()
{
    static const UniVniTable table = [] {
        UniVniTable loaded;
        if (!LoadUniVni(hall::test::ProgramFolder(), loaded))
            ADD_FAILURE() << "UniVni.zdb beside the tests did not load";
        return loaded;
    }();
    return table;
}

} // namespace hall::test
