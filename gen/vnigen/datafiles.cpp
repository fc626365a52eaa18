// Building the VNI data files; UniVni.zdb is written by the database layer.
#include "gen/vnigen/datafiles.h"

#include "engine/db/univnidb.h"
#include "engine/vni/vnitables.h"

#include <QMap>

namespace hall::vnigen {

namespace {

// Each printer-table record begins with this escape byte, and so does the closing record.
constexpr char kEsc = '\x1b';
constexpr int kGraveAccentCode = 96;
constexpr int kFirstAsciiCode = 32, kLastAsciiCode = 126;
constexpr int kLastSentCode = 255;
constexpr int kUserDotsHigh = 24; // the 12 x 24 cell of the printers' standard font
// A 24-dot column is sent as 3 bytes, and each of the 8 glyph dot rows becomes kVerticalScale = 3
// output rows, so 8 rows fill exactly 24.
constexpr int kUserBytesHigh = kUserDotsHigh / 8;
constexpr int kVerticalScale = kUserDotsHigh / 8;

bool IsAsciiCode(int code)
{
    // Code 96 falls inside the printable range but counts as free, so a letter can take it.
    return code >= kFirstAsciiCode && code <= kLastAsciiCode && code != kGraveAccentCode;
}

} // namespace

QByteArray BuildGlyphFile(const QList<VniLetter> &letters, const QList<QByteArray> &columns)
{
    QByteArray file;
    // `columns` must hold one entry per letter, in the same order. The replace swaps an
    // equal-length range, so each record stays kVniRecordSize bytes, and a glyph of up to 8
    // columns fits after the two key bytes and the width byte.
    for (int k = 0; k < letters.size(); ++k) {
        const QByteArray &vni = letters.at(k).vni;
        QByteArray record(kVniRecordSize, 0);
        record[0] = vni.size() == 2 ? vni.at(0) : '\0';
        record[1] = vni.back();
        const QByteArray &glyph = columns.at(k);
        record[2] = char(glyph.size());
        record.replace(3, glyph.size(), glyph);
        file.append(record);
    }
    return file;
}

int DisplayCodeOfLetter(int index)
{
    // Each pass steps past the ASCII codes to the next free code. With the first code at 28,
    // indices 0 to 3 give 28 to 31, index 4 skips 32 to 95 and lands on 96, and index 5 gives 127.
    int code = kFirstDeviceCode - 1;
    for (int k = 0; k <= index; ++k) {
        do {
            ++code;
        } while (IsAsciiCode(code));
    }
    return code;
}

QByteArray BuildCodeFile(const QList<VniLetter> &letters)
{
    // Slot n always stands for code kFirstDeviceCode + n, so a code that is neither ASCII nor a
    // letter's still takes a line, an empty one.
    QList<QByteArray> lines(kLastSentCode - kFirstDeviceCode + 1);
    for (int code = kFirstDeviceCode; code <= kLastSentCode; ++code) {
        if (IsAsciiCode(code))
            lines[code - kFirstDeviceCode] = QByteArray(1, char(code));
    }
    for (int k = 0; k < letters.size(); ++k) {
        const int code = DisplayCodeOfLetter(k);
        // A letter whose code would pass 255 gets no line.
        if (code <= kLastSentCode)
            lines[code - kFirstDeviceCode] = letters.at(k).vni;
    }
    QByteArray file;
    for (const QByteArray &line : lines)
        file.append(line).append("\r\n");
    return file;
}

QByteArray BuildPrinterCodeTable(const QList<VniLetter> &letters, const QList<QByteArray> &columns,
                                 const QList<QByteArray> &marks)
{
    // The last byte of each letter's VNI form: the letter itself when it is one byte, else
    // its mark, drawn as on the first letter that carries it.
    QMap<int, QByteArray> byCode;
    for (int k = 0; k < letters.size(); ++k) {
        const QByteArray &vni = letters.at(k).vni;
        const int code = uint8_t(vni.back());
        // When several letters share a last byte, the first one in table order draws the shape.
        if (!byCode.contains(code))
            byCode.insert(code, vni.size() == 1 ? columns.at(k) : marks.at(k));
    }

    QByteArray file;
    // QMap iterates its keys in ascending order, which gives the rising code order.
    for (auto it = byCode.cbegin(); it != byCode.cend(); ++it) {
        const int code = it.key();
        const QByteArray &source = it.value();
        const int width = int(source.size());
        // The width is scaled by 1.5 and rounded half up: 6 columns become 9, 8 become 12, 5
        // become 8. A width of 0 gives 0, so no column is read.
        const int scaled = (width * 3 + 1) / 2;
        file.append(kEsc).append('&').append(char(kUserBytesHigh));
        file.append(char(code)).append(char(code)).append(char(scaled));
        for (int x = 0; x < scaled; ++x) {
            // Each output column copies the source column at or before its scaled position.
            const uchar dots = uchar(source.at(x * width / scaled));
            quint32 tall = 0; // 24 dots, the top one in bit 23
            for (int r = 0; r < 8; ++r) {
                // Dot row r sets three bits from bit 23 - 3r downward. Row 0 fills bits 23 to 21,
                // and row 7 fills bits 2 to 0.
                if (dots & (0x80 >> r))
                    tall |= ((1u << kVerticalScale) - 1)
                            << (kUserDotsHigh - kVerticalScale * (r + 1));
            }
            for (int b = kUserBytesHigh - 1; b >= 0; --b)
                file.append(char((tall >> (8 * b)) & 0xff));
        }
    }
    file.append(kEsc).append('%').append('\x01');
    return file;
}

QString BuildUnicodeVowels(const QList<VniLetter> &letters)
{
    QString vowels;
    for (const VniLetter &letter : letters)
        vowels.append(letter.unicode);
    return vowels;
}

QByteArray BuildVniVowels(const QList<VniLetter> &letters)
{
    QList<QByteArray> lines{QByteArrayLiteral("VNI Pos")};
    // Positions stay k + 1, the letter's table index, even though the lines are reordered. For
    // example, a two-byte letter at k = 2 gives its two bytes, two blanks, and then "003".
    for (int length : {2, 1}) {
        for (int k = 0; k < letters.size(); ++k) {
            const QByteArray &vni = letters.at(k).vni;
            if (vni.size() == length)
                lines.append(vni.leftJustified(3, ' ') + ' ' +
                             QByteArray::number(k + 1).rightJustified(3, '0'));
        }
    }
    // The lines are joined without a CR LF after the last one.
    return lines.join("\r\n");
}

bool WriteUniVniFile(const QString &path, const QList<VniLetter> &letters, QString &error)
{
    return hall::WriteUniVniFile(path, BuildUnicodeVowels(letters), BuildVniVowels(letters), error);
}

} // namespace hall::vnigen
