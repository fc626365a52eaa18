// The two passes of the ticket form compiler and the form files.
#include "ticket/forms/formcompiler.h"

#include "engine/shared/filenames.h"
#include "engine/shared/savefile.h"
#include "engine/vni/univni.h"
#include "engine/vni/vnilookup.h"
#include "engine/vni/vnitables.h"

#include <QDir>
#include <QFileInfo>

namespace hall {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kGs = '\x1d';
constexpr char kFs = '\x1c';
// Every format command takes this many bytes, the colour slot included, so each command moves the
// position by 3.
constexpr int kFormatSize = 3;
constexpr char kLogoToken[] = "$BMP(";
// sizeof counts the terminating zero, so this is 5, the length of "$BMP(".
constexpr qsizetype kLogoTokenSize = sizeof kLogoToken - 1;
// A token is looked for only where at least 7 bytes remain: "$BMP(" and two more.
constexpr qsizetype kLogoTokenRoom = 6;
constexpr char kLogoTokenEnd = ')';
constexpr char kDefineLogos[] = {kFs, 'q'}; // FS q n: define n stored images
constexpr int kLogoBlockHead = 3;           // FS q n
constexpr char kPrintLogo[] = {kFs, 'p'};   // FS p k m: print stored image k
constexpr char kNormalMode = 0;
constexpr char kLogoLineSpacing[] = {kEsc, '3', 60}; // ESC 3 60
constexpr char kLineEnd[] = {'\r', '\n'};
constexpr char kPartialCut[] = {kEsc, 'm'};
constexpr char kDigitBase = '0'; // copies and digits go out as value + 48

QByteArray Bytes(const char *bytes, qsizetype n)
{
    return QByteArray(bytes, n);
}

// The state the form starts in and the formats last written.
struct Formats
{
    bool bold = false;
    uint8_t size = kNormalSize;
    QRgb colour = qRgb(0, 0, 0);
    LayoutAlignment alignment = LayoutAlignment::Left;
};

// Only the red, green and blue bits are compared, so two colours that differ in alpha alone count
// as the same and write no command.
bool SameColour(QRgb a, QRgb b)
{
    return (a & RGB_MASK) == (b & RGB_MASK);
}

// Writes the formats of `want` that differ from `last` (all of them when `all`), in the
// order bold, size, colour, alignment. False when they do not fit.
bool WriteFormats(Formats &last, const Formats &want, bool all, QByteArray &buffer,
                  int32_t &position)
{
    // Bold goes to SetMode as 0 or 1, which it writes as the digit '0' or '1'.
    if (all || want.bold != last.bold) {
        last.bold = want.bold;
        if (!SetMode(FormatKind::Bold, buffer, position, want.bold ? 1 : 0))
            return false;
    }
    if (all || want.size != last.size) {
        last.size = want.size;
        if (!SetMode(FormatKind::Size, buffer, position, want.size))
            return false;
    }
    // A colour change writes the colour slot: three bytes with no command in them, whatever the
    // colour.
    if (all || !SameColour(want.colour, last.colour)) {
        last.colour = want.colour;
        if (!SetMode(FormatKind::Colour, buffer, position, 0))
            return false;
    }
    if (all || want.alignment != last.alignment) {
        last.alignment = want.alignment;
        if (!SetMode(FormatKind::Alignment, buffer, position, int(want.alignment)))
            return false;
    }
    return true;
}

// Puts one text byte and refuses it once the position has reached the buffer's end; pass 1's
// buffer is the largest form, so a refused byte means the layout is too large.
bool PutByte(QByteArray &buffer, int32_t &position, char byte)
{
    if (position >= buffer.size())
        return false;
    buffer[position++] = byte;
    return true;
}

// A failed compile: ok stays false, the form stays empty and only the too-large text is set.
FormCompilation TooLarge()
{
    FormCompilation result;
    result.errorText = QString::fromLatin1(kFormTooLargeText);
    return result;
}

// Pass 1 into `buffer` (the largest form); false when the layout does not fit.
bool CompilePass1(const VniTables &tables, const FormInput &layout, const FormProfile &profile,
                  QByteArray &buffer, int32_t &position)
{
    // The first kFormChecksumSize bytes are left as the buffer's zeros for the checksum set after
    // pass 2; the head follows them.
    position = kFormChecksumSize;
    if (profile.head.size() > buffer.size() - position)
        return false;
    std::copy(profile.head.begin(), profile.head.end(), buffer.begin() + position);
    position += int32_t(profile.head.size());
    Formats last;
    // With `last` on both sides and all set, this writes the start state: bold off, normal size,
    // the colour slot and left, 4 commands of 3 bytes, 12 in all.
    if (!WriteFormats(last, last, true, buffer, position))
        return false;

    // Only code-table printing passes its printer type on to the glyph writer; bit-image printing
    // passes 0.
    const int32_t printerType = profile.glyphs == GlyphPrinting::CodeTable ? kCodeTablePrinting : 0;
    const qsizetype count = layout.size();
    qsizetype i = 0;
    while (i < count) {
        const FormChar &ch = layout.at(i);
        // The size in points becomes the profile's GS ! value, e.g. 14 points gives 0x11 with the
        // main program's steps; only formats that changed are written before the byte.
        const Formats want{ch.bold, profile.SizeCommand(ch.points), ch.colour, ch.alignment};
        if (!WriteFormats(last, want, false, buffer, position))
            return false;
        // A printer with a VNI font takes every byte as it is, and the glyph table is not
        // consulted.
        if (profile.glyphs == GlyphPrinting::None) {
            if (!PutByte(buffer, position, ch.byte))
                return false;
            ++i;
            continue;
        }
        // A letter of two bytes first (the second byte's format is not read), then one.
        if (i + 1 < count) {
            const char pair[2] = {ch.byte, layout.at(i + 1).byte};
            const int16_t glyph = FindVniGlyph(tables.glyphs, QByteArrayView(pair, 2));
            // A negative index means the pair is no known letter, and the first byte is then tried
            // alone.
            if (glyph >= 0) {
                if (!AppendVniGlyph(tables, printerType, glyph, buffer, position))
                    return false;
                i += 2;
                continue;
            }
        }
        // A byte with no glyph of its own goes out unchanged.
        const int16_t glyph = FindVniGlyph(tables.glyphs, QByteArrayView(&ch.byte, 1));
        const bool written = glyph >= 0
                                 ? AppendVniGlyph(tables, printerType, glyph, buffer, position)
                                 : PutByte(buffer, position, ch.byte);
        if (!written)
            return false;
        ++i;
    }
    return true;
}

// Turns a token's name bytes into the file name to look for: through the VNI table when one is
// given, otherwise byte for byte as Latin-1.
QString LogoName(QByteArrayView bytes, const FormOptions &options)
{
    if (options.names)
        return VniToUnicode(*options.names, bytes.toByteArray());
    return QString::fromLatin1(bytes);
}

// One line naming every file that failed, separated by commas.
QString UnwrittenText(const QStringList &files)
{
    return QStringLiteral("The form could not be saved to %1.")
        .arg(files.join(QStringLiteral(", ")));
}

} // namespace

// tooMany is checked first, so a logo past the limit is reported as too many whatever its status;
// any status not named below reads as a file error.
QString LogoWarning::Text() const
{
    QString reason;
    if (tooMany)
        reason = QStringLiteral("a form holds at most %1 logos").arg(kMaxLogoCount);
    else if (status == LogoStatus::TooLarge)
        reason = LogoTooLargeText(limits);
    else if (status == LogoStatus::Missing)
        reason = BitmapStatusText(BitmapStatus::Missing);
    else if (status == LogoStatus::NotBitmap)
        reason = BitmapStatusText(BitmapStatus::NotBitmap);
    else if (status == LogoStatus::ColourTable)
        reason = BitmapStatusText(BitmapStatus::ColourTable);
    else if (status == LogoStatus::BadSize)
        reason = BitmapStatusText(BitmapStatus::BadSize);
    else
        reason = BitmapStatusText(BitmapStatus::FileError);
    return QStringLiteral("Logo \"%1\" left out: %2").arg(name, reason);
}

// The too-large error and logo warnings can appear together, because a form that overflows after
// pass 2 keeps its warnings.
QStringList FormCompilation::Messages() const
{
    QStringList messages;
    if (!errorText.isEmpty())
        messages.append(errorText);
    for (const LogoWarning &warning : logoWarnings)
        messages.append(warning.Text());
    if (!unwrittenFiles.isEmpty())
        messages.append(UnwrittenText(unwrittenFiles));
    return messages;
}

// The room check comes before any write, so a failed call leaves both the buffer and the position
// as they were.
bool SetMode(FormatKind kind, QByteArray &buffer, int32_t &position, int value)
{
    if (position < 0 || buffer.size() - position < kFormatSize)
        return false;
    char *out = buffer.data() + position;
    switch (kind) {
    case FormatKind::Bold:
        out[0] = kEsc;
        out[1] = 'E';
        out[2] = value ? '1' : '0';
        break;
    case FormatKind::Size:
        out[0] = kGs;
        out[1] = '!';
        out[2] = char(value);
        break;
    case FormatKind::Colour:
        break; // no colour command: the slot keeps its zeros
    case FormatKind::Alignment:
        // ESC a takes "0" left, "1" centre, "2" right.
        out[0] = kEsc;
        out[1] = 'a';
        // For example, LayoutAlignment::Right, numbered 1, goes out as '2', and Center, numbered
        // 2, goes out as '1'; any other value gives '0'.
        out[2] = value == int(LayoutAlignment::Right)    ? '2'
                 : value == int(LayoutAlignment::Center) ? '1'
                                                         : '0';
        break;
    }
    position += kFormatSize;
    return true;
}

// Names with a slash, a backslash, ".." or a control character are refused before any lookup, so a
// token can only name an entry directly in the folder.
QString FindLogoFile(const QString &logoFolder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return {};
    }
    const QString path = FindFileNoCase(logoFolder, name);
    const QFileInfo info(path);
    // Only an existing file is checked against the folder; a path that does not exist is returned
    // as found.
    if (info.exists()) {
        // A link may lead elsewhere: the file itself must lie in the folder.
        const QString folder = QFileInfo(logoFolder).canonicalFilePath();
        // The added slash keeps a sibling folder whose name starts the same, such as Data2 beside
        // Data, from passing; a folder whose canonical path is empty refuses every logo.
        if (folder.isEmpty() || !info.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
            return {};
    }
    return path;
}

FormCompilation P2CompileNew(QByteArrayView source, qsizetype length, const FormOptions &options)
{
    const FormProfile &profile = options.profile;
    // A negative length becomes 0 and a length past the source becomes its size, so every index
    // below stays inside the source.
    length = qBound<qsizetype>(0, length, source.size());
    FormCompilation result;
    QByteArray out;
    out.reserve(length + 16);
    // Logos are written into a copy of the previous block, from byte 3 on after the FS q n head;
    // the head is rewritten only when a logo is placed.
    QByteArray block = options.previousLogoBlock;
    int32_t blockPosition = kLogoBlockHead;
    int16_t logoCount = 0;

    qsizetype i = 0;
    while (i < length) {
        // The room check keeps sliced in range: a "$BMP(" within the last 6 bytes is copied as
        // text.
        if (i < length - kLogoTokenRoom && source.sliced(i, kLogoTokenSize) == kLogoToken) {
            qsizetype j = i + kLogoTokenSize;
            const qsizetype nameStart = j;
            // Without a closing ")", the name runs to the end of the source and the scan stops
            // after it.
            while (j < length && source[j] != kLogoTokenEnd)
                ++j;
            LogoWarning warning;
            warning.name = LogoName(source.sliced(nameStart, j - nameStart), options);
            warning.limits = profile.logoLimits;
            // Once kMaxLogoCount logos are placed, later tokens are not looked up at all.
            if (logoCount >= kMaxLogoCount) {
                warning.tooMany = true;
            } else {
                const QString path = FindLogoFile(options.logoFolder, warning.name);
                warning.status = path.isEmpty()
                                     ? LogoStatus::Missing
                                     : putBmpNew(path, block, blockPosition, profile.logoLimits);
            }
            if (!warning.tooMany && warning.status == LogoStatus::Placed) {
                // The first placed logo prints nothing here, since it prints as logo 1 at the end.
                // The second prints FS p 2 0 here and the third FS p 3 0, as k is the count so far
                // plus one.
                if (logoCount > 0) {
                    out.append(Bytes(kPrintLogo, 2));
                    out.append(char(logoCount + 1));
                    out.append(kNormalMode);
                    if (profile.lineSpacingAfterLogo)
                        out.append(Bytes(kLogoLineSpacing, 3));
                }
                ++logoCount;
            } else {
                // Every token that placed nothing is dropped from the text and leaves one warning.
                result.logoWarnings.append(warning);
            }
            i = j + 1; // the token, its ")" included, leaves no text
            continue;
        }
        out.append(source[i]);
        ++i;
    }

    // The block head is written only now, when the count is known: FS q followed by n = logoCount.
    if (logoCount > 0) {
        block[0] = kDefineLogos[0];
        block[1] = kDefineLogos[1];
        block[2] = char(logoCount);
        out.append(Bytes(kPrintLogo, 2));
        out.append('\x01');
        out.append(kNormalMode);
        if (profile.lineEndAfterClosingLogo)
            out.append(Bytes(kLineEnd, 2));
    }
    // The closing sequence follows the text, and any closing logo, in every form.
    out.append(Bytes(kPartialCut, 2));
    out.append(Bytes(kLineEnd, 2));
    out.append(Bytes(kLineEnd, 2));
    // Copies and digits go out as characters: 2 copies become '2', byte 50.
    out.append(char(options.ticketCopies + kDigitBase));
    out.append(char(options.ticketDigits + kDigitBase));

    // The limit is checked on the finished form; an overflow drops the form but keeps the logo
    // warnings so they are still shown.
    if (out.size() > kMaxTicketFormLen) {
        FormCompilation tooLarge = TooLarge();
        tooLarge.logoWarnings = result.logoWarnings;
        return tooLarge;
    }
    // Only a form that fits gets its checksum and has ok set.
    SetTicketFormChecksum(out);
    result.ok = true;
    result.form.TicketFormBuffer = out;
    result.form.LogoDefinitionBlock = block;
    result.form.LogoCount = logoCount;
    return result;
}

FormCompilation CompileTicketForm(const VniTables &tables, const FormInput &layout,
                                  const FormOptions &options)
{
    // Pass 1 writes into a zeroed buffer of the largest form size, so the checksum bytes and
    // colour slots it skips stay zero; `length` receives how far it wrote.
    QByteArray pass1(kMaxTicketFormLen, '\0');
    int32_t length = 0;
    if (!CompilePass1(tables, layout, options.profile, pass1, length))
        return TooLarge();
    return P2CompileNew(pass1, length, options);
}

QString LayoutFolder(const QString &dataPath)
{
    return FindFileNoCase(dataPath, QStringLiteral("Data"));
}

FormCompilation CompileForm(const QString &name, const QString &folder, const VniTables &tables,
                            const FormInput &layout, const FormOptions &options, FormFileSet files)
{
    FormCompilation result = CompileTicketForm(tables, layout, options);
    if (!result.ok)
        return result;
    // work marks p2.bin and logo.bin, which FormOnly leaves out; the named form file is written in
    // both cases.
    const struct
    {
        QString file;
        QByteArray bytes;
        bool work;
    } outputs[] = {
        {QStringLiteral("p2.bin"), result.form.TicketFormBuffer, true},
        {QStringLiteral("logo.bin"), result.form.LogoDefinitionBlock, true},
        {TicketFormFileName(name), TicketFormFileBytes(result.form), false},
    };
    for (const auto &f : outputs) {
        if (f.work && files == FormFileSet::FormOnly)
            continue;
        // Each file is looked up whatever its case, so an existing file named in another case is
        // replaced; a failure adds the bare name to unwrittenFiles and leaves ok true.
        if (!SaveFileAtomically(FindFileNoCase(folder, f.file), f.bytes))
            result.unwrittenFiles.append(f.file);
    }
    return result;
}

} // namespace hall
