// The letters put together from dot patterns. A font drawn into 8 dots and sampled loses
// the difference between marks (ă and â came out the same); patterns drawn for the grid
// keep every letter distinct, and give the same bytes on every run by construction.
#include "gen/vnigen/glyphrender.h"

#include "engine/vni/vnitables.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace hall::vnigen {

namespace {

constexpr int kDotsHigh = 8;

using Pattern = std::initializer_list<const char *>; // rows from the top, "#" a dot

// Base letters. Lower-case bodies start on row 3 (the horned ones on row 2, đ on row 0),
// capitals on row 2 (Ơ and Ư on row 1): every body ends on row 6, the baseline.
struct Base
{
    char16_t letter;
    int top;
    Pattern rows;
};

const Base kBases[] = {
    {u'a', 3, {".###.", "#..#.", "#..#.", ".####"}},
    {u'e', 3, {".###.", "#####", "#....", ".###."}},
    {u'i', 3, {".##..", "..#..", "..#..", ".###."}},
    {u'o', 3, {".###.", "#...#", "#...#", ".###."}},
    {u'u', 3, {"#...#", "#...#", "#...#", ".####"}},
    {u'y', 3, {"#...#", "#...#", ".####", "....#", ".###."}},
    {u'\u01A1', 2, {".....#", ".####.", "#...#.", "#...#.", ".###.."}},                     // ơ
    {u'\u01B0', 2, {".....#", "#...#.", "#...#.", "#...#.", ".####."}},                     // ư
    {u'\u0111', 0, {"....#.", "...###", "....#.", ".####.", "#...#.", "#...#.", ".####."}}, // đ
    {u'A', 2, {".###.", "#...#", "#####", "#...#", "#...#"}},
    {u'E', 2, {"#####", "#....", "####.", "#....", "#####"}},
    {u'I', 2, {".###.", "..#..", "..#..", "..#..", ".###."}},
    {u'O', 2, {".###.", "#...#", "#...#", "#...#", ".###."}},
    {u'U', 2, {"#...#", "#...#", "#...#", "#...#", ".###."}},
    {u'Y', 2, {"#...#", "#...#", ".#.#.", "..#..", ".###."}},
    {u'\u01A0', 1, {".....#", ".####.", "#...#.", "#...#.", "#...#.", ".###.."}}, // Ơ
    {u'\u01AF', 1, {".....#", "#...#.", "#...#.", "#...#.", "#...#.", ".###.."}}, // Ư
    {u'\u0110', 2, {".####.", ".#...#", "###..#", ".#...#", ".####."}},           // Đ
};

// ỵ: the dot below takes the left of the tail's row.
const Base kLowerYWithDot = {u'y', 3, {"#...#", "#...#", ".####", "....#", "#.##."}};

constexpr int kCentre = 2;     // the middle column of a 5-column body
constexpr int kBesideLeft = 5; // a tone beside a circumflex or breve starts here
constexpr int kDotRow = 7;

struct Mark
{
    char16_t combining;
    Pattern lower; // over a lower-case letter
    Pattern upper; // over a capital: two rows at most
};

const Mark kMarks[] = {
    {u'\u0301', {"..#", ".#."}, {"..#", ".#."}},      // acute
    {u'\u0300', {"#..", ".#."}, {"#..", ".#."}},      // grave
    {u'\u0309', {"##.", "..#", ".#."}, {"##", ".#"}}, // hook above
    {u'\u0303', {".##", "##."}, {".##", "##."}},      // tilde
    {u'\u0302', {".#.", "#.#"}, {".#.", "#.#"}},      // circumflex
    {u'\u0306', {"#..#", ".##."}, {"#..#", ".##."}},  // breve
};
constexpr char16_t kDotBelow = u'\u0323';
constexpr char16_t kHorn = u'\u031B';

int Width(Pattern p)
{
    int w = 0;
    for (const char *row : p)
        w = std::max(w, int(std::char_traits<char>::length(row)));
    return w;
}

class Grid
{
public:
    void Put(Pattern p, int top, int left)
    {
        int r = top;
        for (const char *row : p) {
            for (int c = 0; row[c] != '\0'; ++c) {
                if (row[c] != '#')
                    continue;
                if (r >= kDotsHigh || left + c >= kVniGlyphColumns)
                    m_spilled = true; // a pattern past the grid: the letter fails
                else
                    m_columns[left + c] |= uint8_t(0x80 >> r);
            }
            ++r;
        }
    }
    QByteArray Columns() const
    {
        int width = kVniGlyphColumns;
        while (width > 0 && m_columns[width - 1] == 0)
            --width;
        width = std::min(width + 1, kVniGlyphColumns); // the blank column between glyphs
        return QByteArray(reinterpret_cast<const char *>(m_columns.data()), width);
    }

    bool Spilled() const { return m_spilled; }

private:
    std::array<uint8_t, kVniGlyphColumns> m_columns{};
    bool m_spilled = false;
};

const Base *FindBase(char16_t letter, bool dotBelow)
{
    if (letter == u'y' && dotBelow)
        return &kLowerYWithDot;
    for (const Base &b : kBases) {
        if (b.letter == letter)
            return &b;
    }
    return nullptr;
}

const Mark *FindMark(char16_t combining)
{
    for (const Mark &m : kMarks) {
        if (m.combining == combining)
            return &m;
    }
    return nullptr;
}

bool Compose(const QString &letter, bool withBase, QByteArray &columns)
{
    // The horn stays with its letter (ơ, ư are bases here); the rest come apart.
    QString parts = letter.normalized(QString::NormalizationForm_D);
    if (parts.size() >= 2 && parts.at(1) == QChar(kHorn)) {
        parts.replace(
            0, 2,
            QString(parts.at(0)).append(QChar(kHorn)).normalized(QString::NormalizationForm_C));
    }
    if (parts.isEmpty())
        return false;
    const bool dotBelow = parts.contains(QChar(kDotBelow));
    const Base *base = FindBase(parts.at(0).unicode(), dotBelow);
    if (!base)
        return false;
    const bool upper = parts.at(0).isUpper();
    const Mark *vowelMark = nullptr, *tone = nullptr;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const char16_t c = parts.at(i).unicode();
        if (c == kDotBelow)
            continue;
        const Mark *m = FindMark(c);
        if (!m)
            return false;
        (c == u'\u0302' || c == u'\u0306' ? vowelMark : tone) = m;
    }

    Grid grid;
    if (withBase)
        grid.Put(base->rows, base->top, 0);
    // Marks sit on row 2 over a lower-case body, on row 1 over a capital.
    const int markBottom = upper ? 1 : 2;
    auto centred = [](Pattern p) { return kCentre - (Width(p) - 1) / 2; };
    if (vowelMark) {
        const Pattern p = upper ? vowelMark->upper : vowelMark->lower;
        grid.Put(p, markBottom + 1 - int(p.size()), centred(p));
    }
    if (tone) {
        const Pattern p = upper ? tone->upper : tone->lower;
        if (vowelMark)
            grid.Put(p, 0, kBesideLeft);
        else
            grid.Put(p, markBottom + 1 - int(p.size()), centred(p));
    }
    if (dotBelow)
        grid.Put({"#"}, kDotRow, base == &kLowerYWithDot ? 0 : kCentre);
    columns = grid.Columns();
    return !grid.Spilled();
}

bool RenderAll(const QList<QString> &letters, bool withBase, QList<QByteArray> &columns,
               QString &error)
{
    columns.clear();
    for (const QString &letter : letters) {
        QByteArray glyph;
        if (!Compose(letter, withBase, glyph)) {
            error = QStringLiteral("no dot pattern that fits for ") + letter;
            return false;
        }
        columns.append(glyph);
    }
    return true;
}

} // namespace

bool RenderVniGlyphs(const QList<QString> &letters, QList<QByteArray> &columns, QString &error)
{
    return RenderAll(letters, true, columns, error);
}

bool RenderVniMarks(const QList<QString> &letters, QList<QByteArray> &marks, QString &error)
{
    return RenderAll(letters, false, marks, error);
}

QByteArray GlyphPicture(const QByteArray &columns)
{
    QByteArray picture;
    for (int r = 0; r < kDotsHigh; ++r) {
        for (const char c : columns)
            picture.append((uchar(c) & (0x80 >> r)) ? '#' : '.');
        picture.append('\n');
    }
    return picture;
}

} // namespace hall::vnigen
