// What the form compiler reads of a layout: one VNI byte at a time with its format.
#pragma once

#include <QList>
#include <QRgb>

namespace hall {

// Paragraph alignment, numbered as the designer's alignment buttons.
enum class LayoutAlignment : uint8_t { Left = 0, Right = 1, Center = 2 };

inline constexpr double kLayoutDefaultPoints = 10.0; // a size the layout leaves unset

struct FormChar
{
    char byte = 0; // a VNI byte; a paragraph end is CR then LF
    bool bold = false;
    double points = kLayoutDefaultPoints;
    QRgb colour = qRgb(0, 0, 0);
    LayoutAlignment alignment = LayoutAlignment::Left;
};

using FormInput = QList<FormChar>;

} // namespace hall
