// What a printer family needs of a compiled ticket form: the head after the checksum,
// the size commands, how Vietnamese letters print, the commands around stored logos and
// the largest logo. The main program's designer picks one by PrinterType; the
// configuration program builds its own from its printer flags.
#pragma once

#include "ticket/forms/logoimage.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace hall {

enum class GlyphPrinting {
    None,      // VNI bytes go out as they are: the printer holds a VNI font
    CodeTable, // ESC t and the TCVN3 code
    BitImage,  // ESC * and the glyph's dot columns
};

// GS ! n for a font size above `above` points; steps are tried in order.
struct SizeStep
{
    double above = 0;
    uint8_t command = 0;
};

inline constexpr uint8_t kNormalSize = 0x00;
inline constexpr uint8_t kDoubleSize = 0x11;
inline constexpr uint8_t kTripleSize = 0x22;
inline constexpr uint8_t kDoubleWidthSize = 0x10;

struct FormProfile
{
    QByteArray head;           // ESC @, ESC t 2
    QList<SizeStep> sizeSteps; // none matching: kNormalSize
    GlyphPrinting glyphs = GlyphPrinting::BitImage;
    bool lineSpacingAfterLogo = true;     // ESC 3 60 after each logo printed in the body
    bool lineEndAfterClosingLogo = false; // CR LF after the closing FS p 1 0
    LogoLimits logoLimits;

    // The GS ! value for a font size.
    uint8_t SizeCommand(double points) const;
};

// The main program's printer kinds: 0 bit images, 1 the TCVN3 code pages, 2 VNI text as
// it is; any other value as 0. Sizes above 20 points print triple, above 10 double.
FormProfile PrinterTypeProfile(int32_t printerType, const LogoLimits &logoLimits = {});

// The configuration program's printer flags (all off at its start).
struct PrinterFlags
{
    bool zr = false;   // prints VNI text with a font of its own; CR LF after the closing logo
    bool t81 = false;  // the TCVN3 code pages; no ESC 3 60 anywhere
    bool db25 = false; // on its DB25 port: ESC 3 60 at the head (unless t81)
};

// The configuration program's printers: no ESC @ / ESC t 2 with zr; sizes above 20
// points triple, above 12 double, above 10 double width only.
FormProfile PrinterFlagsProfile(const PrinterFlags &flags, const LogoLimits &logoLimits = {});

} // namespace hall
