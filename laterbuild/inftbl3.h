// The information table with one recent call per counter ([System] MainStyle 2): the n
// latest calls, oldest first, but a counter that calls again has its earlier line taken
// out and the older lines close up. The ring keeps one hidden row more than it shows, and
// the stored text records the write position, so a restart brings the table back as it
// was. Plain logic, no I/O beyond one log line for a damaged stored text.
#pragma once

#include "engine/queue/infotable.h"

#include <vector>

namespace hall {

class clsInfTbl3 : public InfoTable
{
public:
    // A ring of n + 1 empty rows (a count below 0 is taken as 0), written from row 0.
    void Init(int16_t n) override;

    // The n rows before the write position, oldest first; the row at it is never shown.
    QByteArray GetStrInf(int16_t mainDisplayType) const override;
    // Every row in ring order, empty ones as six bytes 22 and one 27 whatever
    // `mainDisplayType` says, then ":" and the write position in decimal.
    QByteArray GetStrInfS(int16_t mainDisplayType) const override;

    // Adds the call as clsInfTbl does, then takes out the counter's earlier line among the
    // n - 1 newest lines before it.
    void AddItem(int16_t counterNo, int16_t ticket, int16_t direction) override;
    // Adds the call as clsInfTbl does, on the ring of n + 1 rows, taking nothing out.
    void AddItemDep(int16_t counterNo, int16_t ticket, int16_t direction);

    // Rows and write position from a text of GetStrInfS. A text not longer than the rows'
    // bytes fills no row (a text of another style); a position that is no row of the table
    // reads as 0 and is logged. The table is then changed with mask 0.
    void AddStringItems(const QByteArray &text) override;

private:
    int16_t PrevRow(int16_t row) const { return PrevRingRow(row, m_ringSize); }
    int16_t NextRow(int16_t row) const { return NextRingRow(row, m_ringSize); }
    void DeleteItem(int16_t counterNo, int16_t start);

    std::vector<InfoRow> m_rows = std::vector<InfoRow>(1);
    int16_t m_lineCount = 0;
    int16_t m_ringSize = 1;
    int16_t m_writePos = 0;
};

} // namespace hall
