// The paced keypad hall of the benchmarks.
#include "bench/pacedhall.h"

#include "bench/benchsupport.h"
#include "engine/shared/clock.h"

namespace hall::bench {

// Opens the hall's database in its temporary folder with a copy of the login, adds the keypads to
// the tables and emulator, paces replies at 9600 baud, then opens the port; `opened` stays true
// only when both open.
PacedKeypadHall::PacedKeypadHall(int16_t units, const SqlLogin &login)
    : db(dir.path(), DefaultClock())
{
    SqlLogin opening = login;
    opened = db.OpenDatabase(opening, nullptr);
    AddKeypadHall(*tables, run, emulator, units);
    emulator.SetPacing(9600);
    opened = opened && port.OpenPort({emulator.DevicePath(), "9600"});
}

} // namespace hall::bench
