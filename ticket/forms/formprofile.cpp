// The printer families of the main program's designer.
#include "ticket/forms/formprofile.h"

#include "engine/vni/vnilookup.h"

namespace hall {

namespace {

constexpr int32_t kPrinterVniText = 2;           // prints VNI bytes with a font of its own
const char kFormHead[] = "\x1b\x40\x1b\x74\x02"; // ESC @ (initialise), ESC t 2

} // namespace

uint8_t FormProfile::SizeCommand(double points) const
{
    for (const SizeStep &step : sizeSteps) {
        if (points > step.above)
            return step.command;
    }
    return kNormalSize;
}

FormProfile PrinterTypeProfile(int32_t printerType, const LogoLimits &logoLimits)
{
    FormProfile profile;
    profile.head = QByteArray(kFormHead, sizeof kFormHead - 1);
    profile.sizeSteps = {{20, 0x22}, {10, 0x11}};
    profile.glyphs = printerType == kCodeTablePrinting ? GlyphPrinting::CodeTable
                     : printerType == kPrinterVniText  ? GlyphPrinting::None
                                                       : GlyphPrinting::BitImage;
    profile.lineSpacingAfterLogo = printerType != kCodeTablePrinting;
    profile.lineEndAfterClosingLogo = printerType == kPrinterVniText;
    profile.logoLimits = logoLimits;
    return profile;
}

} // namespace hall
