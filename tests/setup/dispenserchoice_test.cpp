// Which dispensers "Select Printer" lists, and when the menu asks.
#include "setup/dispenserchoice.h"
#include "tests/support/programfolder.h"

#include "engine/db/univnidb.h"
#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"

#include <gtest/gtest.h>

#include <memory>

using hall::DeviceType;

namespace {

// Fills the next free slot of the object table and raises QObjectCount. DispenserCount is raised
// only for types IsDispenserType accepts, the same rule the loader uses.
void Add(hall::HallTables &tables, DeviceType type, const QByteArray &name, uint8_t address)
{
    hall::QObject &object = tables.QObjects[tables.QObjectCount++];
    object.d_Type = type;
    object.d_name = name;
    object.d_Address = address;
    // As the loader counts them.
    if (hall::IsDispenserType(type))
        ++tables.DispenserCount;
}

} // namespace

// With no devices the list holds only "All", and no question is asked. Later only the two bus
// dispenser kinds are listed, as "name (address)". Their number is the slot in the object table:
// the counter is slot 0, so the dispenser is 1, and the two network printers at 2 and 3 push the
// asking dispenser to 4.
TEST(DispenserChoice, AllComesFirstThenTheDispensersOfBothKindsInTableOrder)
{
    hall::UniVniTable uniVni;
    ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
    auto tables = std::make_unique<hall::HallTables>();

    std::vector<hall::PrinterChoice> choices = hall::PrinterChoices(*tables, uniVni);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].text, QStringLiteral("All"));
    EXPECT_EQ(choices[0].number, hall::kAllPrinters);
    EXPECT_FALSE(hall::AskForPrinter(*tables));

    Add(*tables, DeviceType::BusCounter, "Counter", 1);
    // The name is stored in VNI bytes, and the list text shows it converted through the loaded
    // UniVni table.
    Add(*tables, DeviceType::BusDispenser, "Qua\xE0y 1", 32); // "Quầy 1" in VNI
    Add(*tables, DeviceType::NetPrinter, "Kiosk", 90);
    Add(*tables, DeviceType::NetPrinterSilent, "Kiosk 2", 91);
    EXPECT_FALSE(hall::AskForPrinter(*tables)) << "network kiosks are not listed, so not counted";
    Add(*tables, DeviceType::BusDispenserAsking, "Asking", 33);
    EXPECT_TRUE(hall::AskForPrinter(*tables));

    choices = hall::PrinterChoices(*tables, uniVni);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1].text, QStringLiteral(u"Qu\u1EA7y 1 (32)"));
    EXPECT_EQ(choices[1].number, 1);
    EXPECT_EQ(choices[2].text, QStringLiteral("Asking (33)"));
    EXPECT_EQ(choices[2].number, 4);
}
