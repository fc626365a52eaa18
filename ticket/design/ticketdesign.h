// What the ticket designer decides, without its window: the field list and the tokens a
// drag carries, the logo files it lists, the swatches, sizes and alignments of its format
// buttons and what a selection shows on them, the ticket settings it keeps in Corsys.ini,
// the compile of the layout and the texts of the send.
#pragma once

#include "engine/shared/programprofile.h"
#include "ticket/forms/formcompiler.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace hall {

class IniFile;
struct HallTables;
struct SystemOptions;
struct UniVniTable;
struct VniTables;

namespace designtext {
inline const QString kCaption = QStringLiteral("Ticket Design");
inline const QString kFileFilter = QStringLiteral("Printer Form File (*.rtf)");
inline const QString kNotSaved = QStringLiteral("File not saved, exit anyway?");
inline const QString kSetDone = QStringLiteral("Set done.");
inline const QString kSendErrors = QStringLiteral("There're errors on setting ticket form.");
} // namespace designtext

// "Set ticket form to printer #" + name + " error!"
QString PrinterErrorText(const QString &name);

// The fields the program's list offers, in order: field n is the token "$VAR(n)".
QStringList TicketFieldCaptions(const ProgramProfile &profile = {});
QString FieldToken(int number);
// "$BMP(" + file name + ")": a logo picture of the data folder's Data.
QString LogoToken(const QString &fileName);

// The names of the "*.bmp" files of `folder`, whatever the case of ".bmp", sorted.
QStringList LogoFiles(const QString &folder);

// The printer kinds of the list, index = PrinterType.
QStringList PrinterTypeNames(const ProgramProfile &profile = {});

// The colour swatches (black, red, grey) and the font sizes (Normal, Double, Triple).
inline constexpr std::array<QRgb, 3> kSwatchColours{qRgb(0, 0, 0), qRgb(255, 0, 0),
                                                    qRgb(192, 192, 192)};
inline constexpr std::array<double, 3> kSizePoints{10, 16, 22};

// The first swatch of that colour, else 0 (black).
int GetColorIndex(QRgb colour);
// The size button of a font size: 2 above 20 points, 1 above 10, else 0.
int SizeIndex(double points);

// The buttons a selection sets: each of colour, bold (0 Normal, 1 Bold), size and
// alignment (0 left, 1 right, 2 centre) that has one value over the whole selection; for
// no selection those of the caret.
struct SelectionFormats
{
    std::optional<int> colour;
    std::optional<int> effect;
    std::optional<int> size;
    std::optional<int> alignment;
};
SelectionFormats GetCurrentFormats(const QTextCursor &cursor);

// The two settings that end every compiled form.
inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 9;
inline constexpr int kMinDigits = 1;
inline constexpr int kMaxDigits = 4;
struct TicketOptions
{
    int16_t TicketCopies = 1;
    int16_t TicketDigits = 4;
};

// [options] TicketCopies and "m_TicketDigits " (its trailing blank kept), each 1 and 4
// when missing and brought into its range.
TicketOptions LoadTicketOptions(const IniFile &corsys);
bool SaveTicketCopies(const IniFile &corsys, int copies);
bool SaveTicketDigits(const IniFile &corsys, int digits);
// PrinterType at once and in [options] PrinterType.
bool SavePrinterType(SystemOptions &options, const IniFile &corsys, int32_t printerType);
// [Ticket] LastForm: the layout file last loaded or saved, a full path.
QString ReadLastForm(const IniFile &corsys);
bool SaveLastForm(const IniFile &corsys, const QString &path);

// The designer's compile of the document (CompileForm): `name` "" for every dispenser
// (Ticket.bin), else a dispenser's d_Number. The logo block of the last compile is kept
// when the layout places no logo.
FormCompilation CompileDesign(const QString &name, const QString &dataPath, const VniTables &tables,
                              const UniVniTable &uniVni, const QTextDocument &document,
                              int32_t printerType, const TicketOptions &ticket,
                              const QByteArray &previousLogoBlock,
                              const LogoLimits &logoLimits = {});

// Logo names in the text that a printer of that kind cannot find: for the kinds that print
// Vietnamese letters as glyphs the compiler turns the letters of a name into glyph
// commands too, so only plain ASCII names reach the logo folder.
QStringList UnreachableLogoNames(const QString &text, int32_t printerType);
QString UnreachableLogoText(const QString &name);

// The dispenser entry of the list still names a loaded dispenser.
bool IsSendTarget(const HallTables &tables, int16_t index);
// After a send to every dispenser: each dispenser that took the form loses its own form
// file Ticket<d_Number>.bin, so a start-up never puts an older form back on it. False,
// logged, when a file could not be removed.
bool RemoveOwnForms(const QString &dataPath, const HallTables &tables,
                    const QList<int16_t> &uploaded);

} // namespace hall
