// Any bytes as the stored text of a main display's information table, read by each style
// at several line counts: no crash, nothing touched outside the rows (ASan), and the texts
// keep their fixed lengths afterwards, whatever was read.
#include "engine/queue/infotable.h"
#include "laterbuild/edition.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (int16_t style : {0, 1, 2}) {
        for (int16_t lines : {-1, 0, 1, 3, 16}) {
            const std::shared_ptr<hall::InfoTable> table = hall::MakeStyledInfoTable(style);
            table->Init(lines);
            table->AddStringItems(text);
            const qsizetype shown = table->GetStrInf(0).size();
            table->GetStrInfS(1);
            // A call after the restore goes to a row of the table.
            table->AddItem(static_cast<int16_t>(size % 20 - 2), 7, 1);
            table->AddItem(1, 8, 2);
            Check(table->GetStrInf(1).size() == shown);
            Check(shown % hall::kInfoItemSize == 0);
            Check(table->InfNewRows() >= 0);
        }
    }
    return 0;
}
