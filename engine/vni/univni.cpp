// VNI <-> Unicode through the pairs of UniVni.zdb. No database access here.
#include "engine/vni/univni.h"

namespace hall {

namespace {

constexpr int kSequenceChars = 3; // characters 1-3 of a line
constexpr int kPositionChars = 3; // the last three characters
constexpr char kUnknown = '?';

// Windows-1252 characters of bytes 0x80..0x9F; the five bytes it leaves undefined keep
// their Latin-1 control characters so that every byte has a character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// VNI uses no byte below 0xC0 for a letter or a mark, so the signs there mean themselves.
constexpr uint8_t kFirstVniLetterByte = 0xC0;
// A byte from 0xC0 up that no pair covers (a mark without its letter, a stray byte) has no
// character of its own: its Windows-1252 character would come back as a Vietnamese letter
// or "?". It is shown as the private-use character U+F000 + byte (where symbol fonts put
// their bytes), which comes back as the same byte, so an edit never changes a byte it did
// not touch.
constexpr char16_t kRawByteBase = 0xF000;

QChar UncoveredChar(uint8_t byte)
{
    if (byte >= kFirstVniLetterByte)
        return QChar(char16_t(kRawByteBase + byte));
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(char16_t(byte));
}

// The byte standing for a character that is not a Vietnamese letter, or -1.
int PlainByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < kFirstVniLetterByte))
        return c;
    if (c >= kRawByteBase && c <= kRawByteBase + 0xFF)
        return c - kRawByteBase;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

UniVniTable ParseUniVni(const QString &uvowels, const QByteArray &vnivowels, QList<int> *dropped)
{
    UniVniTable table;
    table.UnicodeVowels = uvowels;
    const QList<QByteArray> lines = vnivowels.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // Lines end in CR LF; the split at LF leaves the CR on every line but the last.
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        QByteArray vni = line.left(kSequenceChars);
        while (vni.endsWith(' '))
            vni.chop(1);
        const QByteArray digits = line.right(kPositionChars);
        bool ok = false;
        const int position = digits.toInt(&ok);
        if (vni.isEmpty() || !ok || position < 1 || position > uvowels.size()) {
            // The empty line after a final CR LF is no pair and not worth a report.
            if (dropped && !line.isEmpty())
                dropped->append(i);
            continue;
        }
        const int index = int(table.UniVniPairs.size());
        table.UniVniPairs.append({vni, position});
        table.byFirstByte[uint8_t(vni.at(0))].append(index);
        const char16_t unicode = uvowels.at(position - 1).unicode();
        if (!table.unicodeToVni.contains(unicode))
            table.unicodeToVni.insert(unicode, vni);
    }
    return table;
}

QString VniToUnicode(const UniVniTable &table, const QByteArray &vni)
{
    QString out;
    out.reserve(vni.size());
    qsizetype pos = 0;
    while (pos < vni.size()) {
        const uint8_t first = uint8_t(vni.at(pos));
        const UniVniPair *hit = nullptr;
        for (int index : table.byFirstByte[first]) {
            const UniVniPair &pair = table.UniVniPairs.at(index);
            if (QByteArrayView(vni).sliced(pos).startsWith(pair.vni)) {
                hit = &pair;
                break;
            }
        }
        if (hit) {
            out.append(table.UnicodeVowels.at(hit->position - 1));
            pos += hit->vni.size();
        } else {
            out.append(UncoveredChar(first));
            ++pos;
        }
    }
    return out.normalized(QString::NormalizationForm_C);
}

QByteArray UnicodeToVni(const UniVniTable &table, const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(composed.size() * 2);
    for (const QChar c : composed) {
        const auto it = table.unicodeToVni.constFind(c.unicode());
        if (it != table.unicodeToVni.cend()) {
            out.append(*it);
            continue;
        }
        const int byte = PlainByte(c.unicode());
        out.append(byte < 0 ? kUnknown : char(byte));
    }
    return out;
}

} // namespace hall
