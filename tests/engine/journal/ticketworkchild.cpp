// The hall's ticket work for a test that kills it (ticketworkkilled_test.cpp): opens the
// database its arguments name, takes the journal of the data folder (storing what a run
// before it left there), then records tickets as the engine does, one batch each, each
// followed by a batch that finishes it, and says on standard output what it does: "s" as
// it starts, "r" once the journal is taken, "b <n>" before ticket n's batches, "a <n>" once
// ticket n's new row is kept (journalled), "f <n>" once its finish is. It runs until it is
// killed.
//   ticketworkchild <data folder> <sqlite|postgresql> <database> <first ticket number>
// The PostgreSQL server is the test server of HALL_TEST_PG_HOST, _PORT and _USER.
#include "engine/db/database.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/workjournal.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// One line, written at once: the test reads what a killed run said up to its end.
void Say(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Say("s");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const QString data = args[1];
    hall::Clock &clock = hall::DefaultClock();
    QDir(data).mkpath(QStringLiteral("child"));
    hall::LogWriter log(QDir(data).filePath(QStringLiteral("child")), clock);
    hall::SetLogWriter(&log);
    hall::Database db(data, clock);
    hall::SqlLogin login;
    if (args[2] == QLatin1String("postgresql")) {
        login.SqlDriver = "postgresql";
        login.SqlServer = qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT");
        login.SqlMode = 1;
        login.SqlUser = qgetenv("HALL_TEST_PG_USER");
        login.SqlDatabase = args[3].toUtf8();
    } else {
        login.SqlDriver = "sqlite";
    }
    if (!db.OpenDatabase(login, nullptr)) {
        // The test says the run ended by itself; its log says why.
        QFile lines(log.LogFilePath());
        std::fprintf(stderr, "ticketworkchild: the database did not open:\n%s\n",
                     lines.open(QIODevice::ReadOnly) ? lines.readAll().constData() : "");
        return 2;
    }
    hall::PendingWork &pending = db.Pending();
    // The row IDs of new tickets, as the engine gives them to its tickets in memory.
    std::unordered_map<int32_t, int32_t> rows;
    pending.SetWrittenHook([&rows](const std::vector<std::pair<int32_t, int32_t>> &written) {
        for (const auto &[placeholder, row] : written)
            rows[placeholder] = row;
    });
    pending.UseJournal(QDir(data).filePath(QLatin1String(hall::kPendingJournalName)));
    Say("r");

    auto number = static_cast<int16_t>(args[4].toInt());
    int32_t open = 0; // the ticket to finish next, by its placeholder
    std::vector<std::pair<int32_t, int32_t>> written;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        hall::TicketEvent event;
        event.when = clock.Now();
        pending.Begin();
        if (open == 0) {
            Say("b " + QByteArray::number(number));
            event.ticket = pending.NewPlaceholder();
            event.ticketNo = number;
            event.serviceId = 1;
            event.text = ";01";
            pending.Add(event);
            if (pending.End(written)) {
                Say("a " + QByteArray::number(number));
                open = event.ticket;
            }
            ++number;
        } else {
            const auto row = rows.find(open);
            event.kind = hall::TicketEvent::Kind::Finish;
            event.ticket = row != rows.end() ? row->second : open;
            event.value = 7;
            pending.Add(event);
            if (pending.End(written))
                Say("f " + QByteArray::number(number - 1));
            open = 0;
        }
    });
    next.start(1);
    return QCoreApplication::exec();
}
