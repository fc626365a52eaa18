// The ticket designer's rules.
#include "ticket/design/ticketdesign.h"

#include "engine/queue/halltables.h"
#include "engine/shared/convert.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/ticketform.h"
#include "ticket/design/logoedit.h"
#include "ticket/forms/layoutdocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace hall {

namespace {

constexpr char kOptions[] = "options";
constexpr char kTicketCopiesKey[] = "TicketCopies";
constexpr char kTicketDigitsKey[] = "m_TicketDigits "; // the trailing blank is the key's
constexpr char kPrinterTypeKey[] = "PrinterType";
constexpr char kTicket[] = "Ticket";
constexpr char kLastFormKey[] = "LastForm";

// Reads one [options] integer. A missing key returns the fallback as it is, unclamped. A present
// value has its leading number rounded and clamped into [low, high], so a stored 12 for copies
// (range 1 to 9) loads as 9.
int16_t ReadSetting(const IniFile &corsys, const char *key, int fallback, int low, int high)
{
    QByteArray value;
    if (!corsys.ReadIni(kOptions, key, value))
        return static_cast<int16_t>(fallback);
    return static_cast<int16_t>(std::clamp(qRound(LeadingNumber(value)), low, high));
}

// One value of a format over the whole selection, or none when it changes.
struct Shared
{
    std::optional<int> value;
    bool mixed = false;

    // Once mixed is set, later values are ignored. So the values 1, 2, 1 end with no value rather
    // than settling back on 1.
    void Add(int v)
    {
        if (mixed)
            return;
        if (value && *value != v) {
            value.reset();
            mixed = true;
        } else {
            value = v;
        }
    }
};

} // namespace

QString PrinterErrorText(const QString &name)
{
    return QStringLiteral("Set ticket form to printer #%1 error!").arg(name);
}

DesignProfile MainDesignProfile(const ProgramProfile &program)
{
    DesignProfile profile;
    if (program.laterDesignerLists) {
        // The later build no longer offers "Time wait "; it names the second family's
        // second maker. Every index means what it means in the base.
        profile.lastFieldCaption.clear();
        profile.secondPrinterName = QStringLiteral("EPSON,CITIZEN");
    }
    // The logo limits come from the program profile for both builds.
    profile.logoLimits = ProgramLogoLimits(program);
    return profile;
}

DesignProfile CfgDesignProfile()
{
    // Fields not set here keep DesignProfile's defaults, such as "EPSON" as the second printer
    // name and the default logo limits.
    DesignProfile profile;
    profile.lastFieldCaption = QStringLiteral("Time/Service Ticket Number (7)");
    profile.printerFlags = true;
    profile.busDispensersOnly = true;
    profile.files = FormFileSet::FormOnly;
    profile.removeOwnForms = false;
    profile.pauseHubs = true;
    return profile;
}

QStringList TicketFieldCaptions(const DesignProfile &profile)
{
    QStringList captions{QStringLiteral("Service Name (0)"),    QStringLiteral("Service Desc (1)"),
                         QStringLiteral("Current Calling (2)"), QStringLiteral("Ticket Number (3)"),
                         QStringLiteral("Date Vietnam (4)"),    QStringLiteral("Time (5)"),
                         QStringLiteral("Date English (6)")};
    // The caption is appended only when it is set, so the list holds 7 or 8 entries and caption n
    // always sits at index n.
    if (!profile.lastFieldCaption.isEmpty())
        captions.append(profile.lastFieldCaption);
    return captions;
}

QString FieldToken(int number)
{
    return QStringLiteral("$VAR(%1)").arg(number);
}

QString LogoToken(const QString &fileName)
{
    return QStringLiteral("$BMP(%1)").arg(fileName);
}

QStringList LogoFiles(const QString &folder)
{
    QStringList names;
    // The suffix test ignores case itself, so ".BMP" and ".Bmp" files are listed on any file
    // system. The order comes from entryList's case-insensitive name sort.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QStringList PrinterTypeNames(const DesignProfile &profile)
{
    // Only index 1 varies by profile; indexes 0 and 2 are fixed, and each index is the PrinterType
    // value saved.
    return {QStringLiteral("BIRCH, BIXOLON"), profile.secondPrinterName,
            QStringLiteral("ZONERICH")};
}

int GetColorIndex(QRgb colour)
{
    for (size_t k = 0; k < kSwatchColours.size(); ++k) {
        // Alpha is masked off on both sides, so a colour with any alpha still matches its swatch.
        // An unknown colour falls through to 0, the same as black.
        if ((kSwatchColours[k] & RGB_MASK) == (colour & RGB_MASK))
            return static_cast<int>(k);
    }
    return 0;
}

int SizeIndex(double points, const FormProfile &printer)
{
    // The printer family decides which command a point size maps to. Any command without a button
    // of its own falls to 0 (Normal).
    switch (printer.SizeCommand(points)) {
    case kTripleSize:
        return 2;
    case kDoubleSize:
        return 1;
    case kDoubleWidthSize:
        return kDoubleWidthButton;
    default:
        return 0;
    }
}

bool HasDoubleWidth(const FormProfile &printer)
{
    return std::any_of(printer.sizeSteps.begin(), printer.sizeSteps.end(),
                       [](const SizeStep &step) { return step.command == kDoubleWidthSize; });
}

SelectionFormats GetCurrentFormats(const QTextCursor &cursor, const FormProfile &printer)
{
    SelectionFormats shown;
    const QTextDocument *document = cursor.document();
    // With no selection, or with no document to walk, the caret's character format and block
    // alignment give every field a value.
    if (!cursor.hasSelection() || document == nullptr) {
        const RunFormat run = RunFormatOf(cursor.charFormat());
        shown.colour = GetColorIndex(run.colour);
        shown.effect = run.bold ? 1 : 0;
        // halfPoints / 2.0 converts to points; for example, 32 half-points become 16 points before
        // SizeIndex.
        shown.size = SizeIndex(run.halfPoints / 2.0, printer);
        shown.alignment = int(LayoutAlignmentOf(cursor.blockFormat().alignment()));
        return shown;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    Shared colour, effect, size, alignment;
    // Walks the blocks from the one holding start, for as long as a block begins before end. Each
    // block adds its alignment once, even when the selection only touches it.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        alignment.Add(int(LayoutAlignmentOf(block.blockFormat().alignment())));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment wholly before start, or beginning at or after end, is skipped. A fragment
            // partly inside the selection counts with its whole format.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const RunFormat run = RunFormatOf(fragment.charFormat());
            colour.Add(GetColorIndex(run.colour));
            effect.Add(run.bold ? 1 : 0);
            size.Add(SizeIndex(run.halfPoints / 2.0, printer));
        }
    }
    // A field that saw mixed values, or no fragment at all, stays empty, so its button shows no
    // value.
    shown.colour = colour.value;
    shown.effect = effect.value;
    shown.size = size.value;
    shown.alignment = alignment.value;
    return shown;
}

TicketOptions LoadTicketOptions(const IniFile &corsys)
{
    TicketOptions o;
    // The struct's defaults (1 copy, 4 digits) serve as the fallbacks for missing keys.
    o.TicketCopies = ReadSetting(corsys, kTicketCopiesKey, o.TicketCopies, kMinCopies, kMaxCopies);
    o.TicketDigits = ReadSetting(corsys, kTicketDigitsKey, o.TicketDigits, kMinDigits, kMaxDigits);
    return o;
}

bool SaveTicketCopies(const IniFile &corsys, int copies)
{
    // The value is written as given, without clamping; LoadTicketOptions clamps it on the next
    // read.
    return corsys.WriteIni(kOptions, kTicketCopiesKey, QByteArray::number(copies));
}

bool SaveTicketDigits(const IniFile &corsys, int digits)
{
    return corsys.WriteIni(kOptions, kTicketDigitsKey, QByteArray::number(digits));
}

bool SavePrinterType(SystemOptions &options, const IniFile &corsys, int32_t printerType)
{
    // The in-memory type is set before the write, so `options` holds the new type even when the
    // write returns false.
    options.PrinterType = printerType;
    return corsys.WriteIni(kOptions, kPrinterTypeKey, QByteArray::number(printerType));
}

QString ReadLastForm(const IniFile &corsys)
{
    QByteArray value;
    corsys.ReadIni(kTicket, kLastFormKey, value);
    // decodeName turns the stored bytes back into a path using the local file-name encoding that
    // SaveLastForm's encodeName wrote with.
    return QFile::decodeName(value);
}

bool SaveLastForm(const IniFile &corsys, const QString &path)
{
    return corsys.WriteIni(kTicket, kLastFormKey, QFile::encodeName(path));
}

FormCompilation CompileDesign(const QString &name, const QString &dataPath, const VniTables &tables,
                              const UniVniTable &uniVni, const QTextDocument &document,
                              const FormProfile &printer, FormFileSet files,
                              const TicketOptions &ticket, const QByteArray &previousLogoBlock)
{
    // Gathers the printer profile, the two ticket settings, the layout folder as the logo source,
    // and the last logo block into FormOptions. The `names` member points at the caller's uniVni.
    FormOptions options;
    options.profile = printer;
    options.ticketCopies = ticket.TicketCopies;
    options.ticketDigits = ticket.TicketDigits;
    options.logoFolder = LayoutFolder(dataPath);
    options.previousLogoBlock = previousLogoBlock;
    options.names = &uniVni;
    return CompileForm(name, dataPath, tables, DocumentFormInput(document, uniVni), options, files);
}

QStringList UnreachableLogoNames(const QString &text, const FormProfile &printer)
{
    QStringList names;
    // A printer that does not print glyphs takes any logo name, so it gets an empty list.
    if (printer.glyphs == GlyphPrinting::None)
        return names;
    // Group 1 captures everything between "$BMP(" and the first ")". Being static, the expression
    // is compiled once.
    static const QRegularExpression token(QStringLiteral(R"(\$BMP\(([^)]*)\))"));
    for (const QRegularExpressionMatch &m : token.globalMatch(text)) {
        const QString name = m.captured(1);
        // Only printable ASCII from 0x20 to 0x7E passes. "logo 1.bmp" is reachable, a name with a
        // Vietnamese letter is not, and an empty name passes.
        const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F;
        });
        // Each unreachable name is listed once, in the order it first appears.
        if (!ascii && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString UnreachableLogoText(const QString &name)
{
    return QStringLiteral("Logo \"%1\": this printer finds logo files by plain ASCII names only. "
                          "Rename the file.")
        .arg(name);
}

bool IsSendTarget(const HallTables &tables, int16_t index)
{
    // The index is checked as a loaded object before QObjects is read at it.
    return IsLoadedObject(tables, index) && IsDispenserType(tables.QObjects[index].d_Type);
}

bool RemoveOwnForms(const QString &dataPath, const HallTables &tables,
                    const QList<int16_t> &uploaded)
{
    bool ok = true;
    for (const int16_t i : uploaded) {
        // An entry that no longer names a loaded object is skipped before QObjects is indexed.
        if (!IsLoadedObject(tables, i))
            continue;
        const QString name = TicketFormFileName(QString::number(tables.QObjects[i].d_Number));
        // FindFileNoCase finds the form file whatever the letter case of its name on disk.
        QFile file(FindFileNoCase(dataPath, name));
        // A file that is already gone counts as removed. Only a failed remove is logged and clears
        // `ok`, and the loop still goes on to the rest.
        if (!file.exists() || file.remove())
            continue;
        AddLog("Could not remove " + QFile::encodeName(file.fileName()) + ": " +
               file.errorString().toUtf8());
        ok = false;
    }
    return ok;
}

} // namespace hall
