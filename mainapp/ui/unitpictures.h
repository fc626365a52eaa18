// The pictures of the main window, drawn by the program: one per kind of unit on the
// object map (67 x 105 pixels), the PC, the two state pictures of a dispenser, the link
// pictures of the status bar and the tray icon.
#pragma once

#include "mainapp/objectmap.h"

#include <QPixmap>

namespace hall {

// The unit picture of `kind`; Fixed is the empty picture a unit of no known kind keeps.
QPixmap UnitPixmap(UnitPicture kind);
// The PC at the top left of the map (97 x 165 pixels).
QPixmap PcPixmap();
// A dispenser's state: 1 ready, 2 its status reported a problem.
QPixmap DispenserStatePixmap(int image);
// The status bar's link picture: connected or not.
QPixmap LinkPixmap(bool connected);
// The tray icon's picture.
QPixmap TrayPixmap();

} // namespace hall
