// The information table with a fixed line per counter ([System] MainStyle 1): counter k
// owns line k, counted from the end of the text, and keeps its latest call there; counters
// numbered above the line count are not shown. Plain logic, no I/O.
#pragma once

#include "engine/queue/infotable.h"

#include <vector>

namespace hall {

class clsInfTbl1 : public InfoTable
{
public:
    // n empty lines, row k - 1 for counter k (a count below 0 gives none).
    void Init(int16_t n) override;

    // Row n - 1 first, row 0 (counter 1) last: bit k of the mask marks the (k + 1)-th line
    // from the end, as in clsInfTbl.
    // Stored as shown (GetStrInfS).
    QByteArray GetStrInf(int16_t mainDisplayType) const override;

    // Counter c's call replaces row c - 1 and sets mask bit c - 1 (bit 15 never: counters
    // from 16 up leave the mask). A counter above n changes nothing, not even the changed
    // flag; one below 1 changes no row but marks the table changed.
    void AddItem(int16_t counterNo, int16_t ticket, int16_t direction) override;

    // The inverse of GetStrInf, group by group from the end of the text: the last group
    // fills row 0, whatever counter number it carries. Rows the text does not reach are
    // emptied; an empty text changes no row. The table is then changed with mask 0.
    void AddStringItems(const QByteArray &text) override;

    int16_t Numlines() const { return m_lineCount; }

private:
    std::vector<InfoRow> m_rows;
    int16_t m_lineCount = 0;
};

} // namespace hall
