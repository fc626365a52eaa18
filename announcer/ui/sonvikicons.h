// Sonvik's two pictures, drawn here: the loudspeaker of the tray and the window (normal),
// and the same loudspeaker struck through in red (the sound is off).
#pragma once

#include <QIcon>

namespace hall {

QIcon SonvikIcon(bool warning);

} // namespace hall
