// Orvinsql's profile and its table styles.
#include "laterbuild/edition.h"

#include "engine/queue/infotable.h"
#include "laterbuild/inftbl1.h"
#include "laterbuild/inftbl3.h"

namespace hall {

std::shared_ptr<InfoTable> MakeStyledInfoTable(int16_t mainStyle)
{
    // Styles 1 and 2 pick the styled tables; 0, negatives and every other value give the plain
    // clsInfTbl.
    switch (mainStyle) {
    case 1:
        return std::make_shared<clsInfTbl1>();
    case 2:
        return std::make_shared<clsInfTbl3>();
    default:
        return std::make_shared<clsInfTbl>();
    }
}

ProgramProfile MakeOrvinsqlProfile()
{
    // The profile differs from the generic one only in its table factory.
    ProgramProfile profile = MakeProgramProfile(Program::Orvinsql);
    profile.makeInfoTable = &MakeStyledInfoTable;
    return profile;
}

} // namespace hall
