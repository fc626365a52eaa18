// The information table of a main display: a small ring of the last calls (counter, ticket,
// direction), a mask of the lines added since the display was last sent, and the
// fixed-width text sent to the display and kept in Display.LastInfo. Plain logic, no I/O.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace hall {

class clsInfTbl
{
public:
    // n empty lines (a count below 1 gives one line); the current line goes to the first.
    // The mask and the changed flag are left as they are.
    void Init(int16_t n);

    // n items of 7 bytes, oldest line first: ticket (4 digits), counter (2), direction (1).
    // An empty line is ";<<<;<;" with `mainDisplayType` 0, else six bytes 22 and one 27.
    QByteArray GetStrInf(int16_t mainDisplayType) const;

    // Overwrites the oldest line with a call and marks it new.
    void AddItem(int16_t counterNo, int16_t ticket, int16_t direction);

    // Bit 0 the newest line, bit 1 the one before, ...; at most 15 lines are marked.
    int16_t InfNewRows() const { return m_newRows; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    void ClrDirty();

    // Restores the lines from a text of GetStrInf; text that is short or not numeric
    // leaves empty lines. Marks the table changed with no new lines.
    void AddStringItems(const QByteArray &text);

    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name) { m_name = name; }

    int16_t RowCount() const { return static_cast<int16_t>(m_rows.size()); }

private:
    struct Row
    {
        int16_t counterNo = 0;
        int16_t ticket = 0; // 0: empty line
        int16_t direction = 0;
    };

    int16_t PrevRow(int16_t row) const;
    int16_t NextRow(int16_t row) const;

    std::vector<Row> m_rows = std::vector<Row>(1);
    int16_t m_currentRow = 0;
    int16_t m_newRows = 0;
    bool m_dirty = false;
    QByteArray m_name;
};

// Bytes of one line of the information text.
inline constexpr qsizetype kInfoItemSize = 4 + 2 + 1; // ticket, counter, direction

} // namespace hall
