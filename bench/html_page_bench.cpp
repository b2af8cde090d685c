// The hypertext listing's cost beside the text listing it renders: a whole run of one
// source with and without the capture, and the page rendered from a finished capture.
//
//   KALDO_BENCH_SOURCE=/path/BIG.PAS build/<dir>/bin/html_page_bench
//
// The source is listed as the hypertext tests list theirs (in full with a Comprehensive
// cross-reference at detail level 2, the procedure map and the code analysis, relative
// line numbers); its include files are found beside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "params/defaults.h"
#include "scanner/control/run.h"
#include "scanner/control/scan_session.h"
#include "scanner/listing/html_capture.h"
#include "scanner/listing/html_page.h"
#include "tests/scanner/listing/html_fixture.h"
#include "tests/support/headless_console.h"

namespace {

using namespace kaldo;

std::string Source() {
    const char* path = std::getenv("KALDO_BENCH_SOURCE");
    return path ? path : "";
}

// One run of the source; with `capture` the hypertext listing's material is gathered.
std::size_t RunOnce(const std::string& source, HtmlCapture* capture) {
    test::HeadlessConsole hc;
    ScanSession scan(hc.con);
    scan.Params = test::FullListingParams();
    scan.hooks.inputFile = source;
    scan.hooks.outputFile = "/dev/null";
    scan.hooks.html = capture;
    RunBatchFile(scan);
    if (capture) HtmlRunEnded(scan);
    return scan.run.errorsSeen ? 0 : 1;
}

void ChangeToSourceDirectory(const std::string& source) {
    const std::filesystem::path dir = std::filesystem::path(source).parent_path();
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) std::abort();
}

void BM_TextListing(benchmark::State& state) {
    const std::string source = Source();
    if (source.empty()) return state.SkipWithError("set KALDO_BENCH_SOURCE");
    ChangeToSourceDirectory(source);
    for (auto _ : state) benchmark::DoNotOptimize(RunOnce(source, nullptr));
}

void BM_TextListingWithCapture(benchmark::State& state) {
    const std::string source = Source();
    if (source.empty()) return state.SkipWithError("set KALDO_BENCH_SOURCE");
    ChangeToSourceDirectory(source);
    for (auto _ : state) {
        auto capture = std::make_unique<HtmlCapture>();
        benchmark::DoNotOptimize(RunOnce(source, capture.get()));
    }
}

void BM_RenderPage(benchmark::State& state) {
    const std::string source = Source();
    if (source.empty()) return state.SkipWithError("set KALDO_BENCH_SOURCE");
    ChangeToSourceDirectory(source);
    HtmlCapture capture;
    RunOnce(source, &capture);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        RenderHtmlPage(capture, {"BIG.PAS", "index.html"}, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

BENCHMARK(BM_TextListing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TextListingWithCapture)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
