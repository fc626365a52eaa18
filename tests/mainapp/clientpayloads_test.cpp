// The client payloads on a small hall of three objects and two services, against bytes
// written out by hand from the field layouts.
#include "mainapp/clientpayloads.h"

#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using hall::DeviceType;

QByteArray Blanks(int n)
{
    return QByteArray(n, ' ');
}

// n UTF-16 blanks: "20 00" each.
QByteArray Utf16Blanks(int n)
{
    // Each space is the two bytes 0x20 0x00, so n blanks fill 2n bytes; the services record pads
    // its 128-byte name field with them, as in "Savings" (14 bytes) + 57 blanks = 128.
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(" \0", 2);
    return out;
}

// SetUp fills two services and three objects by hand; ServiceCount and QObjectCount set how many
// records each packet builder writes, as the sizes in the first test show.
class ClientPayloadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hall::HallTables &t = *m_tables;
        t.ServiceCount = 2;
        hall::QService &savings = t.QServices[0];
        savings.q_Id = 1234; // shows its last three digits
        savings.q_Number = 1;
        savings.q_Name = "Savings";
        savings.q_Description = "Open an account";
        hall::QService &loans = t.QServices[1];
        loans.q_Id = 2;
        loans.q_Number = 2;
        loans.q_Name = "Loans";

        t.QObjectCount = 3;
        hall::QObject &counter = t.QObjects[0];
        counter.d_id = 7;
        counter.d_Address = 5;
        counter.d_Number = 12;
        counter.d_Type = DeviceType::NetCounter;
        counter.d_name = "Counter 12";
        // The counter's record shows this id as "234", right after its number "012".
        counter.ServiceId = 1234;
        counter.SvcCount = 1;
        // SvcList holds indexes into QServices, so the counter serves Savings; its status record
        // shows that service's waiting count, normal and emergency rings together (3 + 2 = 5 gives
        // "0005").
        counter.SvcList[0] = 0;
        counter.Alive = true;
        counter.CurTicket.TicketNo = 27;
        hall::QObject &hub = t.QObjects[1];
        hub.d_id = 8;
        hub.d_Address = 120;
        hub.d_Number = 60;
        hub.d_Type = DeviceType::NetHub; // type 10 shows its last digit
        // The name field is 32 bytes: this name is cut to "A network hub with a name longer",
        // while "Counter 12" is padded with 22 blanks.
        hub.d_name = "A network hub with a name longer than thirty-two";
        hall::QObject &kiosk = t.QObjects[2];
        kiosk.d_id = 9;
        kiosk.d_Address = 1;
        kiosk.d_Number = 35;
        kiosk.d_Type = DeviceType::NetPrinterSilent;
        kiosk.d_name = "Kiosk";
    }

    // The ASSERT_TRUE only leaves this helper on a full ring; the calling test goes on, with the
    // failure recorded.
    void Enqueue(hall::TicketRing &ring, std::initializer_list<int16_t> numbers)
    {
        for (const int16_t n : numbers) {
            hall::TicketItem item;
            item.TicketNo = n;
            ASSERT_TRUE(hall::RingEnqueue(item, ring));
        }
    }

    std::unique_ptr<hall::HallTables> m_tables = std::make_unique<hall::HallTables>();
    hall::RunState m_run;
};

} // namespace

TEST_F(ClientPayloadsTest, StatusListsHaveTheirCountThenOneFixedRecordPerEntry)
{
    // Each packet is a three-digit count followed by fixed records of 54, 138, 9 and 4 bytes.
    EXPECT_EQ(hall::BuildCountersPacket(*m_tables).size(), 3 + 3 * 54);
    EXPECT_EQ(hall::BuildServicesPacket(*m_tables).size(), 3 + 2 * 138);
    EXPECT_EQ(hall::BuildCountersStatusPacket(*m_tables).size(), 3 + 3 * 9);
    EXPECT_EQ(hall::BuildServicesStatusPacket(*m_tables).size(), 3 + 2 * 4);
}

TEST_F(ClientPayloadsTest, CountersInformationRecords)
{
    // A service id of -1 still fills three characters, as "0-1"; the kiosk's record shows the same
    // value without it being set here.
    m_tables->QObjects[1].ServiceId = -1;
    const QByteArray f = hall::BuildCountersPacket(*m_tables);
    EXPECT_EQ(f.left(3), "003");
    // id, address, number, service id, type, reserved, ticket, alive, name.
    EXPECT_EQ(f.mid(3, 54), "007005012234"
                            "6"
                            "0000"
                            "0027"
                            "1"
                            "Counter 12" +
                                Blanks(22));
    EXPECT_EQ(f.mid(3 + 54, 54), "008120060"
                                 "0-1"
                                 "0"
                                 "0000"
                                 "0000"
                                 "0"
                                 "A network hub with a name longer");
    // Only the 22 bytes before the kiosk's name are compared; its type reads "7" and its ticket
    // "0000".
    EXPECT_EQ(f.mid(3 + 108, 22), "009001035"
                                  "0-1"
                                  "7"
                                  "0000"
                                  "0000"
                                  "0");
}

TEST_F(ClientPayloadsTest, ServicesInformationCarriesTheNameAsUtf16Bytes)
{
    Enqueue(m_tables->QServices[0].NormalQ, {3, 4});
    Enqueue(m_tables->QServices[0].EmergencyQ, {7});
    const QByteArray e = hall::BuildServicesPacket(*m_tables);
    EXPECT_EQ(e.left(3), "002");
    EXPECT_EQ(e.mid(3, 3), "234");
    EXPECT_EQ(e.mid(6, 128), QByteArray("S\0a\0v\0i\0n\0g\0s\0", 14) + Utf16Blanks(57));
    // After the 128 name bytes come "001" and "0003", which counts the two normal tickets and the
    // one emergency ticket; the next record begins at 3 + 138 = 141 with the loans id "002".
    EXPECT_EQ(e.mid(134, 7), "0010003");
    EXPECT_EQ(e.mid(141, 3), "002");
}

TEST_F(ClientPayloadsTest, CountersStatusShowsTheServiceWaitingTheTicketAndAlive)
{
    Enqueue(m_tables->QServices[0].NormalQ, {3, 4, 5});
    Enqueue(m_tables->QServices[0].EmergencyQ, {7, 12});
    const QByteArray h = hall::BuildCountersStatusPacket(*m_tables);
    // Counter record: "0005" waiting, "0027" current ticket, "1" alive; the hub and the kiosk have
    // no service and read as zeros.
    EXPECT_EQ(h, "003"
                 "000500271"
                 "000000000"
                 "000000000");

    m_tables->QObjects[0].Alive = false;
    m_tables->QObjects[0].CurTicket.TicketNo = 0;
    // With the counter dead and its ticket cleared, the waiting count still shows "0005"; the
    // ticket field reads "0000" and the alive digit "0".
    EXPECT_EQ(hall::BuildCountersStatusPacket(*m_tables).mid(3, 9), "000500000");
    EXPECT_EQ(hall::BuildServicesStatusPacket(*m_tables), "002"
                                                          "0005"
                                                          "0000");
}

TEST_F(ClientPayloadsTest, QueueListsRunEmergencyThenNormalOldestFirst)
{
    Enqueue(m_tables->QServices[0].EmergencyQ, {7, 12});
    Enqueue(m_tables->QServices[0].NormalQ, {3, 4, 5});
    Enqueue(m_tables->QObjects[2].NormalQ, {9});
    // Per service, emergency tickets come first, then ';', then normal tickets, each as four
    // decimal digits, oldest first, and each line ends with CRLF; an empty service is just
    // ";\r\n".
    EXPECT_EQ(hall::BuildServiceQueuesPacket(*m_tables), "002"
                                                         "00070012;000300040005\r\n"
                                                         ";\r\n");
    EXPECT_EQ(hall::BuildCounterQueuesPacket(*m_tables), "003"
                                                         ";\r\n"
                                                         ";\r\n"
                                                         ";0009\r\n");
}

TEST_F(ClientPayloadsTest, TicketRequestAnswer)
{
    hall::QService &s = m_tables->QServices[0];
    s.CurTicket.TicketNo = 17;
    s.q_Limit = 100;
    Enqueue(s.NormalQ, {5, 6, 7});
    struct Case
    {
        const char *name;
        int16_t offered;
        int16_t countTicket;
        QByteArray expected;
    };
    // Fields are in hex: 42 gives "002A", -1 gives "FFFF", and the current ticket 17 gives "0011";
    // the last field reads 3, the ring's count, with CountTicket 0, and 9 when CountTicket is 9.
    const Case cases[] = {
        {"a number offered", 42, 0, "002A00110003"},
        {"none offered", -1, 0, "FFFF00110003"},
        {"today's count exceeds the rings", 42, 9, "002A00110009"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.CountTicket = c.countTicket;
        QByteArray u;
        ASSERT_TRUE(hall::BuildTicketDispensePacket(*m_tables, 0, c.offered, u));
        EXPECT_EQ(u, c.expected);
    }
    // With CountTicket at its 16-bit maximum and CountTicketServ at -1 the builder refuses and
    // leaves the output buffer as it was.
    s.CountTicket = 32767;
    s.CountTicketServ = -1;
    QByteArray u = "untouched";
    EXPECT_FALSE(hall::BuildTicketDispensePacket(*m_tables, 0, 42, u));
    EXPECT_EQ(u, "untouched");
}

TEST_F(ClientPayloadsTest, KioskServicesInUnicodeHex)
{
    // One pair: "a1" is U+00E1. The first line of the pairs is a caption.
    const hall::UniVniTable uni =
        hall::ParseUniVni(QStringLiteral(u"\u00e1"), "caption\r\na1 001\r\n");
    m_tables->QServices[1].q_Name = "Ta1";
    hall::QObject &kiosk = m_tables->QObjects[2];

    // The kiosk serves nothing yet, so only the count "000" is sent.
    EXPECT_EQ(hall::BuildTDTServicesPacket(*m_tables, uni, 2), "000");

    kiosk.SvcCount = 1;
    kiosk.SvcList[0] = 1;
    const QByteArray s = hall::BuildTDTServicesPacket(*m_tables, uni, 2);
    // Each record is 519 characters: id "002" (3), "00" (2), number "02" (2), then two
    // 256-character fields of four hex digits per UTF-16 unit.
    ASSERT_EQ(s.size(), 3 + 519);
    EXPECT_EQ(s.left(10), "001"
                          "002"
                          "00"
                          "02");
    // "Ta1" becomes 'T' and U+00E1 through the pair table, "5400E100", then 62 blanks as "2000" to
    // fill 64 units.
    EXPECT_EQ(s.mid(10, 256), "5400E100" + QByteArray("2000").repeated(62));
    EXPECT_EQ(s.mid(266, 256), QByteArray("2000").repeated(64));

    // No queue object: every service.
    const QByteArray all = hall::BuildTDTServicesPacket(*m_tables, uni, -1);
    // Passing -1 lists both services, Savings first with its id's last three digits "234".
    ASSERT_EQ(all.size(), 3 + 2 * 519);
    EXPECT_EQ(all.left(10), "002"
                            "234"
                            "00"
                            "01");
    EXPECT_EQ(all.mid(10, 16), "5300610076006900"); // "Savi"
}

TEST_F(ClientPayloadsTest, KioskLayoutRowsAreSeparatedBySixteenAndEndedBySeventeen)
{
    hall::PrinterItemRow first;
    const QVariant values[] = {
        1, 10, 20,         100, 50, QStringLiteral("Hi"), QStringLiteral("Arial"), 12, 1, 0, 255,
        0, 1,  QVariant(), 3,   30};
    // The row's 16 columns take these values in order; the null column becomes an empty field.
    std::copy(std::begin(values), std::end(values), first.begin());
    hall::PrinterItemRow second; // every column null
    // Only the text content is hex-encoded UTF-16 ("Hi" gives "48006900"); the font name stays
    // plain. A row of nulls is 15 separators of 0x10 and then the end byte 0x11.
    EXPECT_EQ(hall::BuildTicketItemsPacket({first, second}), QByteArray("1\x10"
                                                                        "10\x10"
                                                                        "20\x10"
                                                                        "100\x10"
                                                                        "50\x10"
                                                                        "48006900\x10"
                                                                        "Arial\x10"
                                                                        "12\x10"
                                                                        "1\x10"
                                                                        "0\x10"
                                                                        "255\x10"
                                                                        "0\x10"
                                                                        "1\x10"
                                                                        "\x10"
                                                                        "3\x10"
                                                                        "30\x11") +
                                                                 QByteArray(15, '\x10') + '\x11');
    // With no rows the packet is empty, with no end byte.
    EXPECT_EQ(hall::BuildTicketItemsPacket({}), "");
}

TEST_F(ClientPayloadsTest, SmallMessages)
{
    // The scheduler state is "Y" while issuing is allowed and "N" once it is inhibited.
    EXPECT_EQ(hall::BuildSchedulerPacket(m_run), "Y");
    m_run.IssuingInhibited = true;
    EXPECT_EQ(hall::BuildSchedulerPacket(m_run), "N");

    Enqueue(m_tables->QServices[0].NormalQ, {3, 4, 5});
    // "0003" is Savings' waiting count and "0027" the counter's ticket; a ticket of 0 is sent as
    // "----".
    EXPECT_EQ(hall::BuildCounterStatePacket(*m_tables, 0), "00030027");
    m_tables->QObjects[0].CurTicket.TicketNo = 0;
    EXPECT_EQ(hall::BuildCounterStatePacket(*m_tables, 0), "0003----");

    hall::clsInfTbl info;
    info.Init(2);
    info.AddItem(3, 27, 2);
    // The main display packet is "0001" followed by the table's first text as GetStrInf returns
    // it.
    EXPECT_EQ(hall::BuildMainDisplayPacket(info, 0), "0001" + info.GetStrInf(0));
}
