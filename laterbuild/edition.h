// Orvinsql, the later build of the main program: its profile of the shared start routine
// and engine, and the information-table styles it offers ([System] MainStyle).
#pragma once

#include "engine/shared/programprofile.h"

#include <cstdint>
#include <memory>

namespace hall {

class InfoTable;

// The table of a main display for [System] MainStyle: 2 clsInfTbl3, 1 clsInfTbl1, any
// other value clsInfTbl.
std::shared_ptr<InfoTable> MakeStyledInfoTable(int16_t mainStyle);

// Orvinsql's profile: MakeProgramProfile(Program::Orvinsql) with the styled tables.
ProgramProfile MakeOrvinsqlProfile();

} // namespace hall
