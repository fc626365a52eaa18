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

// Where one program's designer differs from the main program's.
struct DesignProfile
{
    // The eighth field, "$VAR(7)"; empty: the list offers seven fields (a layout holding
    // the token still compiles).
    QString lastFieldCaption = QStringLiteral("Time wait ");
    // The caption of printer family 1 in the PrinterType list.
    QString secondPrinterName = QStringLiteral("EPSON");
    // The largest logo the program's printers take: the editor's pictures and the compile.
    LogoLimits logoLimits;
    // The printer family: the PrinterType list of the window (the main program), or the
    // printer flags of the run (RunState::PrinterZR, PrinterT81, PortDB25), read at each
    // compile, with no list.
    bool printerFlags = false;
    // The dispenser list: every dispenser (d_Type 1 or 5) as name (address), or only those
    // of d_Type 1 by name alone.
    bool busDispensersOnly = false;
    // Ticket<name>.bin alone, or with p2.bin and logo.bin.
    FormFileSet files = FormFileSet::FormAndWorkFiles;
    // After a send to all, each dispenser that took the form loses its own form file.
    bool removeOwnForms = true;
    // The hub in front of each dispenser stops polling during its upload.
    bool pauseHubs = false;
};

// The main program's designer, by its profile (the later build: seven fields,
// "EPSON,CITIZEN", 640-dot logos), and the configuration program's: "Time/Service Ticket
// Number (7)", the printer flags, type-1 dispensers by name, Ticket<name>.bin alone, the
// hubs paused around each upload.
DesignProfile MainDesignProfile(const ProgramProfile &program = {});
DesignProfile CfgDesignProfile();

// The fields the program's list offers, in order: field n is the token "$VAR(n)".
QStringList TicketFieldCaptions(const DesignProfile &profile = {});
QString FieldToken(int number);
// "$BMP(" + file name + ")": a logo picture of the data folder's Data.
QString LogoToken(const QString &fileName);

// The names of the "*.bmp" files of `folder`, whatever the case of ".bmp", sorted.
QStringList LogoFiles(const QString &folder);

// The printer kinds of the list, index = PrinterType.
QStringList PrinterTypeNames(const DesignProfile &profile = {});

// The colour swatches (black, red, grey) and the font sizes (Normal, Double, Triple,
// D-Width); the last button is shown only for printers with a double-width size.
inline constexpr std::array<QRgb, 3> kSwatchColours{qRgb(0, 0, 0), qRgb(255, 0, 0),
                                                    qRgb(192, 192, 192)};
inline constexpr std::array<double, 4> kSizePoints{10, 16, 22, 12};
inline constexpr int kDoubleWidthButton = 3;

// The first swatch of that colour, else 0 (black).
int GetColorIndex(QRgb colour);
// The size button of a font size, by the size command the printer family gives it: 2
// triple, 1 double, 3 double width, else 0. The main program's family: 2 above 20 points,
// 1 above 10, else 0.
int SizeIndex(double points, const FormProfile &printer = PrinterTypeProfile(0));
// The family has a double-width size (the "D-Width" button).
bool HasDoubleWidth(const FormProfile &printer);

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
SelectionFormats GetCurrentFormats(const QTextCursor &cursor,
                                   const FormProfile &printer = PrinterTypeProfile(0));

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
// (Ticket.bin), else a dispenser's d_Number; for the printer family `printer`, writing
// `files` into `dataPath`. The logo block of the last compile is kept when the layout
// places no logo.
FormCompilation CompileDesign(const QString &name, const QString &dataPath, const VniTables &tables,
                              const UniVniTable &uniVni, const QTextDocument &document,
                              const FormProfile &printer, FormFileSet files,
                              const TicketOptions &ticket, const QByteArray &previousLogoBlock);

// Logo names in the text that a printer of that kind cannot find: for the kinds that print
// Vietnamese letters as glyphs the compiler turns the letters of a name into glyph
// commands too, so only plain ASCII names reach the logo folder.
QStringList UnreachableLogoNames(const QString &text, const FormProfile &printer);
QString UnreachableLogoText(const QString &name);

// The dispenser entry of the list still names a loaded dispenser.
bool IsSendTarget(const HallTables &tables, int16_t index);
// After a send to every dispenser: each dispenser that took the form loses its own form
// file Ticket<d_Number>.bin, so a start-up never puts an older form back on it. False,
// logged, when a file could not be removed.
bool RemoveOwnForms(const QString &dataPath, const HallTables &tables,
                    const QList<int16_t> &uploaded);

} // namespace hall
