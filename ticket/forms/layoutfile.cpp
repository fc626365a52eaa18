// Reading and writing the rich-text subset of layout files.
#include "ticket/forms/layoutfile.h"

#include "engine/db/livefiles.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"
#include "engine/vni/univni.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cctype>

namespace hall {

namespace {

// ParsePrinterFormFile checks only that the bytes begin with this prefix, so "{\rtf1" and any
// other word continuing it pass.
constexpr char kRtfStart[] = "{\\rtf";
// Control stops a control word after 32 letters; the letters past that are left in the input and
// the main loop reads them as text.
constexpr int kMaxWordLength = 32;
// Only the first 10 digits of a parameter go into the value, so the qint64 cannot overflow; later
// digits are consumed and ignored. Example: \fs99999999999 keeps 9999999999, which is clamped to
// INT32_MAX and then to kMaxHalfPoints.
constexpr int kMaxParamDigits = 10;
constexpr int kMaxHalfPoints = 32767;
constexpr int kMaxFallback = 16; // \ucN: bytes a \uN stands on in its fallback
// The layout font when a file is written: the VNI font the layouts were always drawn in.
constexpr char kLayoutFontName[] = "VNI-Aptima";

// Destinations whose text is not layout text.
constexpr std::array kSkippedDestinations = {
    "fonttbl",      "stylesheet", "info",      "pict",       "object",     "header",
    "headerl",      "headerr",    "headerf",   "footer",     "footerl",    "footerr",
    "footerf",      "fldinst",    "footnote",  "annotation", "listtable",  "listoverridetable",
    "revtbl",       "rsidtbl",    "generator", "xmlnstbl",   "themedata",  "colorschememapping",
    "latentstyles", "datastore",  "filetbl",   "pgdsctbl",   "nonshppict", "shp",
    "bkmkstart",    "bkmkend",    "mmathPr",   "template",
};

// Named characters, as the Unicode they stand for.
struct NamedChar
{
    const char *word;
    char16_t unicode;
};
constexpr NamedChar kNamedChars[] = {
    {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
    {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
};

enum class Destination { Text, Skip, ColourTable };

struct GroupState
{
    RunFormat format;
    LayoutAlignment alignment = LayoutAlignment::Left;
    int fallback = 1; // \ucN
    Destination destination = Destination::Text;
};

// Reads the bytes in one forward pass. Control words change m_state, text bytes are appended to
// m_paragraph, and \par finishes it into m_done; Read consumes the position, so each Reader is
// read once.
class Reader
{
public:
    Reader(QByteArrayView rtf, const UniVniTable &table) : m_rtf(rtf), m_table(table) {}

    Layout Read();

private:
    void OpenGroup();
    void CloseGroup();
    void Control();
    void ControlWord(QByteArrayView word, bool hasParam, int param);
    void Text(QByteArrayView bytes);
    void Unicode(char16_t unicode);
    void FlushUnicode();
    void EndParagraph();
    void SkipFallback();
    bool SkipOneFallbackItem();
    bool InText() const { return m_state.destination == Destination::Text; }
    QRgb Colour(int index) const;

    QByteArrayView m_rtf;
    const UniVniTable &m_table;
    qsizetype m_pos = 0;
    GroupState m_state;
    // The states of the enclosing groups. The list being empty after a '}' marks the end of the
    // outermost group.
    QList<GroupState> m_stack;
    bool m_groupStart = false; // the next control word is the group's first
    bool m_ended = false;      // the outermost group has closed

    // Colour table entries in file order; \cfN indexes this list directly from 0.
    QList<QRgb> m_colours;
    // An entry closed by ';' without any \red, \green or \blue is black, as is the empty entry a
    // file writes before its first ';'.
    bool m_colourHasValue = false;
    int m_red = 0, m_green = 0, m_blue = 0;

    QString m_pendingUnicode; // \uN characters not yet turned into VNI
    // The format shared by every pending character; a change of format flushes them first.
    RunFormat m_pendingFormat;

    QList<LayoutParagraph> m_done;
    // The paragraph being built; its alignment and mark follow the state at its latest text.
    LayoutParagraph m_paragraph;
};

Layout Reader::Read()
{
    // Reading stops at the end of the bytes or when the outermost group closes; anything after
    // that '}' is ignored.
    while (m_pos < m_rtf.size() && !m_ended) {
        const char c = m_rtf[m_pos];
        if (c == '{') {
            ++m_pos;
            OpenGroup();
        } else if (c == '}') {
            ++m_pos;
            CloseGroup();
        } else if (c == '\\') {
            Control();
        } else if (c == '\r' || c == '\n') {
            // Bare line breaks are not text; only a backslash before one ends a paragraph.
            ++m_pos;
        } else {
            ++m_pos;
            // Any plain byte means a following control word is no longer the group's first, so it
            // cannot name a destination.
            m_groupStart = false;
            // Only ';' matters in the colour table. Example: "\red255\green0\blue0;" appends
            // qRgb(255, 0, 0) and resets the components for the next entry.
            if (m_state.destination == Destination::ColourTable) {
                if (c == ';') {
                    m_colours.append(m_colourHasValue ? qRgb(m_red, m_green, m_blue)
                                                      : qRgb(0, 0, 0));
                    m_colourHasValue = false;
                    m_red = m_green = m_blue = 0;
                }
            } else {
                // In a skipped destination Text drops the byte.
                Text(QByteArrayView(&c, 1));
            }
        }
    }
    FlushUnicode();
    Layout layout;
    // A paragraph end at the very end of the file closes the last line; it opens none.
    if (!m_paragraph.runs.isEmpty() || m_done.isEmpty())
        m_done.append(m_paragraph);
    layout.paragraphs = m_done;
    return layout;
}

void Reader::OpenGroup()
{
    // Flushing here keeps characters on either side of a brace from being converted together. The
    // state pushed is the one the matching '}' restores.
    FlushUnicode();
    m_stack.append(m_state);
    m_groupStart = true;
}

void Reader::CloseGroup()
{
    FlushUnicode();
    m_groupStart = false;
    // A '}' with no open group ends reading. Example: in "{\rtf1 x}" the '{' pushes one state, and
    // its '}' pops it, empties the stack and ends the read.
    if (m_stack.isEmpty()) {
        m_ended = true;
        return;
    }
    m_state = m_stack.takeLast();
    if (m_stack.isEmpty())
        m_ended = true;
}

void Reader::Control()
{
    ++m_pos; // the backslash
    // A backslash as the file's last byte is dropped.
    if (m_pos >= m_rtf.size())
        return;
    const char c = m_rtf[m_pos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_pos;
        // Only \* uses this. The flag is cleared for every symbol, so the word after \* is not
        // checked as a destination.
        const bool wasGroupStart = m_groupStart;
        m_groupStart = false;
        switch (c) {
        case '\'': {
            // With fewer than two bytes left nothing more is consumed, and the main loop reads
            // what remains as text.
            if (m_pos + 2 > m_rtf.size())
                return;
            bool ok = false;
            // Example: \'e1 gives the single byte 0xE1, kept as a VNI byte. Digits that are not
            // hex are consumed and produce nothing.
            const int byte = m_rtf.sliced(m_pos, 2).toByteArray().toInt(&ok, 16);
            m_pos += 2;
            if (ok) {
                const char b = char(byte);
                Text(QByteArrayView(&b, 1));
            }
            return;
        }
        case '\\':
        case '{':
        case '}':
            Text(QByteArrayView(&c, 1));
            return;
        case '~': {
            // \~ becomes the byte 0xA0.
            const char nbsp = char(0xA0);
            Text(QByteArrayView(&nbsp, 1));
            return;
        }
        case '_':
            // \_ becomes a plain '-'.
            Text("-");
            return;
        case '*':
            // An optional destination: none of them is layout text.
            if (wasGroupStart)
                m_state.destination = Destination::Skip;
            return;
        case '\r':
        // A backslash followed by a line break ends the paragraph like \par.
        case '\n':
            if (InText())
                EndParagraph();
            return;
        default:
            return; // \- and other symbols
        }
    }
    const qsizetype wordStart = m_pos;
    while (m_pos < m_rtf.size() && m_pos - wordStart < kMaxWordLength &&
           std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])))
        ++m_pos;
    const QByteArrayView word = m_rtf.sliced(wordStart, m_pos - wordStart);
    // A '-' counts as a sign only when a digit follows it; otherwise it is left for the main loop
    // as text.
    bool negative = false;
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-' && m_pos + 1 < m_rtf.size() &&
        std::isdigit(static_cast<unsigned char>(m_rtf[m_pos + 1]))) {
        negative = true;
        ++m_pos;
    }
    bool hasParam = false;
    qint64 value = 0;
    for (int digits = 0;
         m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos]));
         ++digits, ++m_pos) {
        hasParam = true;
        if (digits < kMaxParamDigits)
            value = value * 10 + (m_rtf[m_pos] - '0');
    }
    // Only one space is consumed; a second space is text.
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
        ++m_pos; // the delimiter belongs to the word
    value = std::clamp<qint64>(negative ? -value : value, INT32_MIN, INT32_MAX);
    ControlWord(word, hasParam, int(value));
}

void Reader::ControlWord(QByteArrayView word, bool hasParam, int param)
{
    // Captured and cleared, so only the first word after a '{' can name a destination.
    const bool groupStart = m_groupStart;
    m_groupStart = false;
    if (word == "bin") {
        // Binary data: skipped whole, wherever it stands.
        const qsizetype n = std::clamp<qsizetype>(param, 0, m_rtf.size() - m_pos);
        m_pos += n;
        return;
    }
    // Destinations count only as a group's first word: "{\fonttbl" is skipped, while \fonttbl in
    // the middle of a group is ignored.
    if (groupStart) {
        if (word == "colortbl") {
            FlushUnicode();
            m_state.destination = Destination::ColourTable;
            // A second \colortbl replaces the first table.
            m_colours.clear();
            return;
        }
        for (const char *skipped : kSkippedDestinations) {
            if (word == skipped) {
                m_state.destination = Destination::Skip;
                return;
            }
        }
    }
    if (m_state.destination == Destination::ColourTable) {
        // Components are bounded to 0..255, so \red300 gives 255. Every other word inside the
        // table is ignored.
        const int component = qBound(0, param, 255);
        if (word == "red")
            m_red = component, m_colourHasValue = true;
        else if (word == "green")
            m_green = component, m_colourHasValue = true;
        else if (word == "blue")
            m_blue = component, m_colourHasValue = true;
        return;
    }
    if (word == "u") {
        // A signed 16-bit value: -10179 is U+D83D.
        Unicode(char16_t(param < 0 ? param + 65536 : param));
        // The fallback is skipped even when Unicode() dropped the character because the
        // destination is skipped.
        SkipFallback();
        return;
    }
    if (word == "uc") {
        m_state.fallback = qBound(0, param, kMaxFallback);
        return;
    }
    for (const NamedChar &named : kNamedChars) {
        if (word == named.word) {
            Unicode(named.unicode);
            return;
        }
    }
    // Every other control word, even an ignored one, ends the pending run. Characters separated by
    // a control word are therefore converted apart.
    FlushUnicode();
    // \line is read as a paragraph end too, so it starts a new paragraph.
    if (word == "par" || word == "line") {
        if (InText())
            EndParagraph();
    } else if (word == "pard") {
        m_state.alignment = LayoutAlignment::Left;
    } else if (word == "ql" || word == "qj") {
        m_state.alignment = LayoutAlignment::Left;
    } else if (word == "qr") {
        m_state.alignment = LayoutAlignment::Right;
    } else if (word == "qc") {
        m_state.alignment = LayoutAlignment::Center;
    } else if (word == "plain") {
        m_state.format = RunFormat{};
    } else if (word == "b") {
        // \b and \b1 turn bold on; \b0 turns it off.
        m_state.format.bold = !hasParam || param != 0;
    } else if (word == "fs") {
        // \fs0, \fs-2 or a bare \fs leave the size unchanged. \fs24 gives 24 half points.
        if (hasParam && param > 0)
            m_state.format.halfPoints = qMin(param, kMaxHalfPoints);
    } else if (word == "cf") {
        // The colour is looked up when \cf is read, so the table must come before it. A bare \cf
        // uses entry 0.
        m_state.format.colour = Colour(hasParam ? param : 0);
    } else if (word == "tab") {
        Text("\t");
    }
    // An alignment word applies at once to the paragraph under way, before any of its text:
    // "\pard\qc\par" gives a centred empty paragraph.
    if (InText() &&
        (word == "pard" || word == "ql" || word == "qj" || word == "qr" || word == "qc"))
        m_paragraph.alignment = m_state.alignment;
}

QRgb Reader::Colour(int index) const
{
    // An index outside the table gives black. Example: \cf5 with three entries is black.
    return index >= 0 && index < m_colours.size() ? m_colours.at(index) : qRgb(0, 0, 0);
}

void Reader::Text(QByteArrayView bytes)
{
    FlushUnicode();
    if (!InText())
        return;
    m_paragraph.Append(bytes, m_state.format);
    m_paragraph.alignment = m_state.alignment;
    // The mark follows the format of the latest text.
    m_paragraph.mark = m_state.format;
}

void Reader::Unicode(char16_t unicode)
{
    if (!InText())
        return;
    // A change of format flushes first, so each converted batch has a single format.
    if (!m_pendingUnicode.isEmpty() && !(m_pendingFormat == m_state.format))
        FlushUnicode();
    m_pendingUnicode.append(QChar(unicode));
    m_pendingFormat = m_state.format;
}

void Reader::FlushUnicode()
{
    if (m_pendingUnicode.isEmpty())
        return;
    // Converted together, so a letter and a combining mark written apart become one.
    const QByteArray vni = UnicodeToVni(m_table, m_pendingUnicode);
    m_pendingUnicode.clear();
    m_paragraph.Append(vni, m_pendingFormat);
    m_paragraph.alignment = m_state.alignment;
    m_paragraph.mark = m_pendingFormat;
}

void Reader::SkipFallback()
{
    for (int n = m_state.fallback; n > 0; --n) {
        if (!SkipOneFallbackItem())
            return;
    }
}

// Skips one character of a \uN fallback: a byte, \'xx, or a control word or symbol. A
// brace ends the fallback.
bool Reader::SkipOneFallbackItem()
{
    // Line breaks are passed over and do not count as fallback items.
    while (m_pos < m_rtf.size() && (m_rtf[m_pos] == '\r' || m_rtf[m_pos] == '\n'))
        ++m_pos;
    // The brace is not consumed, so the main loop still opens or closes its group.
    if (m_pos >= m_rtf.size() || m_rtf[m_pos] == '{' || m_rtf[m_pos] == '}')
        return false;
    if (m_rtf[m_pos] != '\\') {
        ++m_pos;
        return true;
    }
    ++m_pos;
    if (m_pos >= m_rtf.size())
        return false;
    const char c = m_rtf[m_pos];
    if (c == '\'') {
        // m_pos is on the quote; +3 passes the quote and the two hex digits, cut at the end of the
        // input.
        m_pos = qMin(m_pos + 3, m_rtf.size());
        return true;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_pos;
        return true;
    }
    // A whole control word with its sign, digits and one space counts as a single item. There is
    // no length limit here.
    while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])))
        ++m_pos;
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-')
        ++m_pos;
    while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])))
        ++m_pos;
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
        ++m_pos;
    return true;
}

void Reader::EndParagraph()
{
    // The stored paragraph takes the current alignment and format as its mark. The next paragraph
    // starts with the same alignment, so a \qc carries on until \pard or another alignment word.
    FlushUnicode();
    m_paragraph.alignment = m_state.alignment;
    m_paragraph.mark = m_state.format;
    m_done.append(m_paragraph);
    m_paragraph = LayoutParagraph{};
    m_paragraph.alignment = m_state.alignment;
}

// --- writing ---

QByteArray AlignmentWord(LayoutAlignment alignment)
{
    // Left, and any value the switch does not name, gives \ql.
    switch (alignment) {
    case LayoutAlignment::Right:
        return "\\qr";
    case LayoutAlignment::Center:
        return "\\qc";
    case LayoutAlignment::Left:
        break;
    }
    return "\\ql";
}

// Each byte below 0x20 or from 0x7F up becomes \'xx in lowercase hex, so the output is ASCII.
// Example: the VNI byte 0xE1 is written as \'e1 and a tab as \'09; the reader turns both back into
// the same bytes.
void AppendEscaped(QByteArray &out, QByteArrayView text)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out.append('\\');
            out.append(c);
        } else if (u < 0x20 || u >= 0x7F) {
            out.append("\\'");
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        } else {
            out.append(c);
        }
    }
}

// Builds all of its output in the constructor; Bytes returns the result.
class Writer
{
public:
    explicit Writer(const Layout &layout);
    QByteArray Bytes() const { return m_out; }

private:
    // The control words that change the format from the one last written.
    void Format(const RunFormat &format);

    QList<QRgb> m_colours; // \cf index - 1
    // The format last emitted starts as RunFormat{}, the same format the reader starts with. The
    // first run therefore writes only what differs from that default.
    RunFormat m_written;
    QByteArray m_out;
};

Writer::Writer(const Layout &layout)
{
    // Distinct colours are collected in the order they are first used, from marks and runs alike.
    for (const LayoutParagraph &paragraph : layout.paragraphs) {
        if (!m_colours.contains(paragraph.mark.colour))
            m_colours.append(paragraph.mark.colour);
        for (const LayoutRun &run : paragraph.runs) {
            if (!m_colours.contains(run.format.colour))
                m_colours.append(run.format.colour);
        }
    }
    // One font is declared with code page 1252, but the text bytes are VNI and are always written
    // escaped.
    m_out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    m_out += kLayoutFontName;
    // The leading ';' is the empty entry 0, which the reader reads as black. m_colours[i]
    // therefore becomes \cf i + 1.
    m_out += ";}}\r\n{\\colortbl ;";
    for (const QRgb colour : m_colours) {
        m_out += "\\red" + QByteArray::number(qRed(colour)) + "\\green" +
                 QByteArray::number(qGreen(colour)) + "\\blue" + QByteArray::number(qBlue(colour)) +
                 ";";
    }
    m_out += "}\r\n\\viewkind4\\uc1";
    for (const LayoutParagraph &paragraph : layout.paragraphs) {
        // Each paragraph restates its alignment. Its format is not restated, because the reader's
        // \pard keeps it too, which matches m_written carrying on.
        m_out += "\\pard" + AlignmentWord(paragraph.alignment);
        for (const LayoutRun &run : paragraph.runs) {
            Format(run.format);
            m_out += ' ';
            AppendEscaped(m_out, run.text);
        }
        // The mark's format is written just before \par, where the reader's EndParagraph takes it
        // as the mark.
        Format(paragraph.mark);
        m_out += "\\par\r\n";
    }
    m_out += "}\r\n";
}

void Writer::Format(const RunFormat &format)
{
    if (format.bold != m_written.bold)
        m_out += format.bold ? "\\b" : "\\b0";
    if (format.halfPoints != m_written.halfPoints)
        m_out += "\\fs" + QByteArray::number(format.halfPoints);
    // Every colour was collected in the constructor, so indexOf is never -1. Example: with colours
    // [black, red], a red run writes \cf2.
    if (format.colour != m_written.colour)
        m_out += "\\cf" + QByteArray::number(m_colours.indexOf(format.colour) + 1);
    m_written = format;
}

} // namespace

bool ParsePrinterFormFile(QByteArrayView rtf, const UniVniTable &table, Layout &layout,
                          QString *error)
{
    // On refusal `layout` is left untouched; any bytes after the prefix are accepted.
    if (!rtf.startsWith(kRtfStart)) {
        if (error)
            *error = QStringLiteral("Not a rich-text layout file");
        return false;
    }
    layout = Reader(rtf, table).Read();
    return true;
}

bool ReadPrinterFormFile(const QString &path, const UniVniTable &table, Layout &layout,
                         QString *error)
{
    // Opening and closing the program's live database would end its SQLite locks.
    if (!LiveDatabaseOf(path).isEmpty()) {
        if (error)
            *error = LiveDatabaseText(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The size is checked before anything is read, so no oversized file is loaded into memory.
    if (file.size() > kMaxLayoutFileSize) {
        if (error)
            *error = QStringLiteral("The layout file is too large");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no failure of its own, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return ParsePrinterFormFile(bytes, table, layout, error);
}

QByteArray PrinterFormFileBytes(const Layout &layout)
{
    return Writer(layout).Bytes();
}

bool WritePrinterFormFile(const QString &path, const Layout &layout)
{
    if (!LiveDatabaseOf(path).isEmpty()) {
        AddLog("WritePrinterFormFile: " + QFile::encodeName(LiveDatabaseText(path)),
               LogStyle::Error);
        return false;
    }
    // Reached only when `path` is not a file of the live database.
    return SaveFileAtomically(path, PrinterFormFileBytes(layout));
}

} // namespace hall
