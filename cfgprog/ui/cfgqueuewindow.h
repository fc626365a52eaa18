// The configuration program's queue configuration window: the main program's frmQueue with
// this program's rules (four tabs, the bus devices only), its later tabs over the program's
// engine, the device test with its log box, the refresh buttons that read the engine's
// tables again, and the Commands menu of the sends, the port, the hub options and the
// ticket designer.
#pragma once

#include <memory>

namespace hall {

class CfgCommands;
class CfgProgram;
class CommStatusView;
class frmQueue;

// Makes the window, hidden. `program`, `commands` and `view` (the main window's link
// display, which "&Set COM Port" tells) must outlive it. The menus and the test button are
// disabled while a run of the program's UnitRunner lasts.
std::unique_ptr<frmQueue> MakeCfgQueueWindow(CfgProgram &program, CfgCommands &commands,
                                             CommStatusView &view);

} // namespace hall
