// The information table of a main display: the last calls (counter, ticket, direction), a
// mask of the lines added since the display was last sent, and the fixed-width text sent
// to the display and kept in Display.LastInfo. `InfoTable` is what every user of a table
// calls; `clsInfTbl` is the main program's style, the others build on the line helpers
// here. Plain logic, no I/O.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace hall {

// Bytes of one line of the information text.
inline constexpr qsizetype kInfoItemSize = 4 + 2 + 1; // ticket, counter, direction

// One call on a main display; a ticket of 0 is an empty line.
struct InfoRow
{
    int16_t counterNo = 0;
    int16_t ticket = 0;
    int16_t direction = 0;
};

// The 7 bytes of a row: ticket (4 digits), counter (2), direction (1), each cut to its
// last digits. An empty row is ";<<<;<;" with `mainDisplayType` 0, else six bytes 22 and
// one 27.
QByteArray InfoLineText(const InfoRow &row, int16_t mainDisplayType);
// A row read back from one 7-byte group: each field its leading number, 0 when it has
// none (so the empty-line codes and missing bytes read as 0); a number that does not fit
// 16 bits keeps the field of `keep`.
InfoRow ReadInfoLine(const QByteArray &item, const InfoRow &keep);

// Ring stepping over `size` rows.
inline int16_t PrevRingRow(int16_t row, int16_t size)
{
    return row < 1 ? static_cast<int16_t>(size - 1) : static_cast<int16_t>(row - 1);
}
inline int16_t NextRingRow(int16_t row, int16_t size)
{
    return row >= size - 1 ? int16_t{0} : static_cast<int16_t>(row + 1);
}

// What the loader, the restore, the counter keys and the display refreshes use of a
// table, whatever its style ([System] MainStyle). The mask, the changed flag and the name
// behave alike in every style.
class InfoTable
{
public:
    InfoTable() = default;
    virtual ~InfoTable() = default;

    // An empty table of n lines.
    virtual void Init(int16_t n) = 0;
    // The display text: n lines of kInfoItemSize bytes, never separated.
    virtual QByteArray GetStrInf(int16_t mainDisplayType) const = 0;
    // The text kept in Display.LastInfo and read back by AddStringItems; the display text
    // unless a style keeps more.
    virtual QByteArray GetStrInfS(int16_t mainDisplayType) const
    {
        return GetStrInf(mainDisplayType);
    }
    // Records a call.
    virtual void AddItem(int16_t counterNo, int16_t ticket, int16_t direction) = 0;
    // Rebuilds the lines from a stored text; the table is then changed with no new lines.
    virtual void AddStringItems(const QByteArray &text) = 0;

    // The lines changed since the last ClrDirty, bit 0 the last line of the text.
    int16_t InfNewRows() const { return m_newRows; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    void ClrDirty();

    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name) { m_name = name; }

protected:
    InfoTable(const InfoTable &) = default;
    InfoTable &operator=(const InfoTable &) = default;

    // The mask of a ring style: shifted one up with bit 0 set, kept below bit 15.
    void MarkNewestRow();
    // After a restore: changed, no new lines.
    void MarkRestored();

    int16_t m_newRows = 0;
    bool m_dirty = false;
    QByteArray m_name;
};

// The main program's table: a ring of n lines, the oldest overwritten by each call.
class clsInfTbl : public InfoTable
{
public:
    // n empty lines (a count below 1 gives one line); the current line goes to the first.
    // The mask and the changed flag are left as they are.
    void Init(int16_t n) override;

    // n items of 7 bytes, oldest line first.
    QByteArray GetStrInf(int16_t mainDisplayType) const override;

    // Overwrites the oldest line with a call and marks it new; at most 15 lines are marked.
    void AddItem(int16_t counterNo, int16_t ticket, int16_t direction) override;

    // Restores the lines from a text of GetStrInf; text that is short or not numeric
    // leaves empty lines. Marks the table changed with no new lines.
    void AddStringItems(const QByteArray &text) override;

    int16_t RowCount() const { return static_cast<int16_t>(m_rows.size()); }

private:
    std::vector<InfoRow> m_rows = std::vector<InfoRow>(1);
    int16_t m_currentRow = 0;
};

} // namespace hall
