// The engine test fixture.
#include "tests/engine/qman/enginefixture.h"

#include "engine/db/sqllogin.h"
#include "engine/db/ticketprocs.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace hall::test {

void EngineFixture::SetUp()
{
    SetLogWriter(&m_log);
    SqlLogin login;
    login.SqlDriver = "sqlite";
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
    bool seeded = true;
    SeedHall([this, &seeded](const QString &sql, const QVariantList &values) {
        QSqlQuery query(m_db.Connection());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        if (!query.exec()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            seeded = false;
        }
    });
    ASSERT_TRUE(seeded);
    ASSERT_TRUE(LoadHall(m_db, *tables, options)) << LogText().toStdString();
    ASSERT_TRUE(emulator.IsOpen());
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    engine.seams.objectMap = &seams;
    engine.seams.network = &seams;
    engine.seams.announcer = &seams;
    run.QueueStarted = true;
}

void EngineFixture::TearDown()
{
    port.ClosePort();
    m_db.CloseDatabase();
    SetLogWriter(nullptr);
}

EmulatedUnit &EngineFixture::AddUnit(int address, UnitKind kind)
{
    return emulator.AddUnit(address, kind);
}

QList<ReceivedCommand> EngineFixture::Received(int address, char letter) const
{
    QList<ReceivedCommand> found;
    EmulatedUnit *unit = const_cast<BusEmulator &>(emulator).Unit(address);
    if (!unit)
        return found;
    for (const ReceivedCommand &c : unit->Received())
        if (c.letter == letter)
            found.append(c);
    return found;
}

TicketItem EngineFixture::Issue(int16_t s, int16_t number, float issueTime, bool emergency)
{
    QService &service = tables->QServices[s];
    TicketItem t;
    t.TicketNo = number;
    t.SvcIdx = s;
    t.IssueTime = issueTime;
    t.Emergency = emergency;
    t.Chain = service.q_Next;
    t.TicketDBID =
        AddTicket(m_db, number, static_cast<int16_t>(service.q_Id), 0, 0,
                  ";0" + QByteArray::number(service.q_Number) + service.q_Next, 0, emergency);
    EXPECT_NE(t.TicketDBID, 0);
    EXPECT_TRUE(RingEnqueue(t, emergency ? service.EmergencyQ : service.NormalQ));
    return t;
}

QVariant EngineFixture::Scalar(const char *sql, const QVariantList &values)
{
    return Scalar(QString::fromUtf8(sql), values);
}

QVariant EngineFixture::Scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db.Connection());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        ADD_FAILURE() << query.lastError().text().toStdString() << "\n" << sql.toStdString();
        return {};
    }
    return query.value(0);
}

QByteArray EngineFixture::LogText() const
{
    QFile file(m_log.LogFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace hall::test
