// Grid painting with the generated half-million-record database open: one
// full screen, and a jump to the last row with its paint. Run offscreen.
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "BenchDatabase.h"
#include "VIPU.h"
#include "norrith.h"

namespace {

// Resident set size of this process in bytes, from /proc.
long ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// The window with the database open, made once; the memory that opening it
// added is kept for the report.
struct TOpenWindow {
    TForm1 Form;
    long FileBytes = 0;
    long AddedBytes = 0;
    bool Loaded = false;

    TOpenWindow()
    {
        const std::string& path = bench::BenchDatabasePath();
        FileBytes = long(bench::BenchDatabaseBytes().size());
        Form.show();
        Form.Grid->Repaint();
        // Hand the generator's freed memory back first: the load could reuse
        // those pages, and its own cost would not show.
        malloc_trim(0);
        const long before = ResidentBytes();
        Loaded = LoadQQWry(path.c_str());
        Form.Grid->SetRowCount(GetIPCount() + 1);
        QImage screen(Form.Grid->size(), QImage::Format_ARGB32_Premultiplied);
        Form.Grid->RenderScreen(screen);
        AddedBytes = ResidentBytes() - before;
    }
};

TOpenWindow& Window()
{
    static TOpenWindow window;
    return window;
}

// The open window's grid, or null after marking the benchmark failed.
TStringGrid* LoadedGrid(benchmark::State& state)
{
    TOpenWindow& window = Window();
    if (!window.Loaded) {
        state.SkipWithError("the generated database did not load");
        return nullptr;
    }
    return window.Form.Grid;
}

void BM_PaintFullScreen(benchmark::State& state)
{
    TStringGrid* grid = LoadedGrid(state);
    if (grid == nullptr)
        return;
    grid->SetRow(250000);
    QImage screen(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid->RenderScreen(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = grid->VisibleRowCount();
}

void BM_ScrollToLastRowAndPaint(benchmark::State& state)
{
    TStringGrid* grid = LoadedGrid(state);
    if (grid == nullptr)
        return;
    const int last = grid->RowCount() - 1;
    QImage screen(grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // From the top each time, so every iteration really scrolls.
        state.PauseTiming();
        grid->SetRow(1);
        grid->RenderScreen(screen);
        state.ResumeTiming();
        grid->SetRow(last);
        grid->RenderScreen(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_MemoryAddedByOpening(benchmark::State& state)
{
    TOpenWindow& window = Window();
    for (auto _ : state)
        benchmark::DoNotOptimize(window.AddedBytes);
    state.counters["file_MB"] = double(window.FileBytes) / 1e6;
    state.counters["added_MB"] = double(window.AddedBytes) / 1e6;
    state.counters["budget_MB"] = double(window.FileBytes + 5000000) / 1e6;
    if (window.AddedBytes > window.FileBytes + 5000000)
        state.SkipWithError("opening the database added more than its size plus 5 MB");
}

} // namespace

BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToLastRowAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAddedByOpening)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The memory is measured first, before the paints have warmed anything.
    Window();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
