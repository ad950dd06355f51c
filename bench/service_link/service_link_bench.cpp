// What a service call costs the workbench besides the service's own work: building the request,
// cutting frames out of the result stream, whole round trips over the real sockets, and whether
// the workbench's memory stays flat over many of them.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

#include "linked_service.h"
#include "resident_memory.h"
#include "service_link/frame_decoder.h"
#include "service_link/service_messages.h"

namespace {

using namespace std::chrono_literals;

void BM_BuildRequest(benchmark::State& state) {
    const s_pdf_to_other_request request{
        FORMAT_DOCX, "/home/user/文档/input.pdf", "/home/user/文档/input.docx", {2, 3, 9}, {}};
    int task = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_request(RPC_PDF_TO_OTHER, task++, request));
    }
}
BENCHMARK(BM_BuildRequest)->Unit(benchmark::kMicrosecond);

void BM_DecodeAndParseResults(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < 100; ++i) {
        stream += encode_frame(build_result(kFinalResult, 1000 + i, 100, 0, "转换失败: page 3"));
    }
    struct sink : IFrameSink {
        void on_frame(S_RPC_MESSAGE& message) override {
            benchmark::DoNotOptimize(parse_result(message));
        }
        void on_drop(frame_drop, std::int32_t) override {}
    } parsed;
    for (auto _ : state) {
        CFrameDecoder decoder;
        decoder.feed(stream, parsed);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DecodeAndParseResults)->Unit(benchmark::kMicrosecond);

// Page-count round trips (call, request frame, answer frame, parse, queue, dispatch, callback),
// each one timed, with the 50th and 99th percentile of their latencies.
void BM_ServiceRoundTrip(benchmark::State& state) {
    bench::linked_service link;
    if (!link.connected()) {
        state.SkipWithError("the stand-in never answered");
        return;
    }
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (!link.round_trip(10s)) {
            state.SkipWithError("a request was not answered");
            break;
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    if (latencies.empty()) {
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies[std::min(
            latencies.size() - 1,
            static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(latencies.size()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The workbench side's resident memory once linked, after 10,000 and after 100,000 page-count
// round trips (a request and a result each): it should stay flat. The stand-in shares the
// process, but its state is one decoder and one buffer, so any growth is the link's.
void BM_ServiceMemoryOver100kRoundTrips(benchmark::State& state) {
    bench::linked_service link;
    if (!link.connected()) {
        state.SkipWithError("the stand-in never answered");
        return;
    }
    const long at_start = bench::resident_kib();
    long after_10k = -1;
    long done = 0;
    for (auto _ : state) {
        if (!link.round_trip(10s)) {
            state.SkipWithError("a request was not answered");
            break;
        }
        if (++done == 10000) {
            after_10k = bench::resident_kib();
        }
    }
    const long after_100k = bench::resident_kib();
    state.counters["rss_start_kib"] = static_cast<double>(at_start);
    state.counters["rss_10k_kib"] = static_cast<double>(after_10k);
    state.counters["rss_100k_kib"] = static_cast<double>(after_100k);
    state.counters["round_trips"] = static_cast<double>(done);
}
BENCHMARK(BM_ServiceMemoryOver100kRoundTrips)
    ->Iterations(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
