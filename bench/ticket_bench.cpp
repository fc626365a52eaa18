// Cost of the ticket designer's work: compiling a form that fills the printer's 4096
// bytes, reading a layout file, and turning the largest logo into its printer record.
#include "engine/vni/univni.h"
#include "engine/vni/vnitables.h"
#include "ticket/forms/formcompiler.h"
#include "ticket/forms/layout.h"
#include "ticket/forms/layoutfile.h"
#include "ticket/forms/logoimage.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The generated tables beside the benchmark in the program folder.
const hall::VniTables &Tables()
{
    static const hall::VniTables tables = [] {
        hall::VniTables loaded;
        if (!hall::LoadVniTables(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(),
                                 loaded))
            std::fputs("ticket_bench: the VNI tables beside the program did not load\n", stderr);
        return loaded;
    }();
    return tables;
}

// Vietnamese lines in alternating formats: "Số thứ tự: $VAR(3)" and "Ngân hàng".
hall::Layout BusyLayout(int lines)
{
    hall::Layout layout;
    layout.paragraphs.clear();
    for (int k = 0; k < lines; ++k) {
        hall::LayoutParagraph p;
        p.alignment = hall::LayoutAlignment(k % 3);
        p.Append("So\xe1 th\xf6\xf9 t\xf6\xef: ", {k % 2 == 0, 20 + 12 * (k % 2), qRgb(255, 0, 0)});
        p.Append("$VAR(3) Nga\xe2n ha\xf8ng", {});
        layout.paragraphs.append(p);
    }
    return layout;
}

void BM_CompileFullForm(benchmark::State &state)
{
    // Bit-image glyphs make the form nearly 4 KB (3,982 bytes) with 40 lines.
    const hall::FormInput input = hall::LayoutFormInput(BusyLayout(40));
    hall::FormOptions options;
    int64_t bytes = 0;
    for (auto _ : state) {
        const hall::FormCompilation result = hall::CompileTicketForm(Tables(), input, options);
        if (!result.ok) {
            state.SkipWithError("the layout does not fit");
            return;
        }
        bytes = result.form.TicketFormLen();
        benchmark::DoNotOptimize(result.form.TicketFormBuffer.data());
    }
    state.counters["form_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompileFullForm)->Unit(benchmark::kMicrosecond);

void BM_ReadLayoutFile(benchmark::State &state)
{
    const hall::UniVniTable table;
    const QByteArray file = hall::PrinterFormFileBytes(BusyLayout(60));
    for (auto _ : state) {
        hall::Layout layout;
        hall::ParsePrinterFormFile(file, table, layout);
        benchmark::DoNotOptimize(layout.paragraphs.data());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadLayoutFile)->Unit(benchmark::kMicrosecond);

void BM_LargestLogoRecord(benchmark::State &state)
{
    hall::Bitmap24 picture;
    picture.width = 576;
    picture.height = 128;
    picture.rowBytes = hall::BitmapRowBytes(picture.width);
    picture.pixels = QByteArray(picture.height * picture.rowBytes, '\x7f');
    for (auto _ : state) {
        const QByteArray record = hall::LogoImageRecord(picture);
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_LargestLogoRecord)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
