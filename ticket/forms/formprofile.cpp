// The printer families of the main program's designer.
#include "ticket/forms/formprofile.h"

#include "engine/vni/vnilookup.h"

namespace hall {

namespace {

constexpr int32_t kPrinterVniText = 2;           // prints VNI bytes with a font of its own
const char kFormHead[] = "\x1b\x40\x1b\x74\x02"; // ESC @ (initialise), ESC t 2
const char kLineSpacing[] = "\x1b\x33\x3c";      // ESC 3 60

} // namespace

// Steps are tried in list order and the first threshold the size exceeds wins, so they must run
// from the largest down. With {20, 10}, 14 points gives kDoubleSize and exactly 10 points gives
// kNormalSize.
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
    profile.sizeSteps = {{20, kTripleSize}, {10, kDoubleSize}};
    // Any printer type other than code-table or VNI text falls back to bit images.
    profile.glyphs = printerType == kCodeTablePrinting ? GlyphPrinting::CodeTable
                     : printerType == kPrinterVniText  ? GlyphPrinting::None
                                                       : GlyphPrinting::BitImage;
    profile.lineSpacingAfterLogo = printerType != kCodeTablePrinting;
    profile.lineEndAfterClosingLogo = printerType == kPrinterVniText;
    profile.logoLimits = logoLimits;
    return profile;
}

FormProfile PrinterFlagsProfile(const PrinterFlags &flags, const LogoLimits &logoLimits)
{
    FormProfile profile;
    if (!flags.zr)
        profile.head = QByteArray(kFormHead, sizeof kFormHead - 1);
    if (flags.db25 && !flags.t81)
        profile.head.append(kLineSpacing, sizeof kLineSpacing - 1);
    // For example, 11 points gives kDoubleWidthSize, 12 points still gives only that, and 13
    // points gives kDoubleSize.
    profile.sizeSteps = {{20, kTripleSize}, {12, kDoubleSize}, {10, kDoubleWidthSize}};
    // zr is checked before t81, so with both set the printer gets VNI bytes unchanged and its head
    // stays empty.
    profile.glyphs = flags.zr    ? GlyphPrinting::None
                     : flags.t81 ? GlyphPrinting::CodeTable
                                 : GlyphPrinting::BitImage;
    profile.lineSpacingAfterLogo = !flags.t81;
    profile.lineEndAfterClosingLogo = flags.zr;
    profile.logoLimits = logoLimits;
    return profile;
}

} // namespace hall
