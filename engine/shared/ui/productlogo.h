// The product's look, drawn by the program (no picture file): its logo, a ticket with a
// number on it, and its title set twice, the second copy behind the first as its shadow.
// The about box and the splash show them.
#pragma once

#include <QPixmap>

class QLabel;

namespace hall {

// The logo in a square of `size` pixels (drawn for 64 and scaled).
QPixmap ProductLogoPixmap(int size = 64);

// Dresses two labels holding the same title, laid over each other in one cell, as the
// title and its shadow, bold at `pointSize`.
void ShowShadowTitle(QLabel *title, QLabel *shadow, int pointSize);

} // namespace hall
