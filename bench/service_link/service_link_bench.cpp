// What a service call costs the workbench besides the service's own work: building the request,
// cutting frames out of the result stream, and a whole round trip (call, request frame, answer
// frame, parse, queue, dispatch, callback) over the real sockets.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include <json/json.h>

#include "platform/named_semaphore.h"
#include "platform/unix_socket.h"
#include "service_link/aspose_service.h"
#include "service_link/frame_decoder.h"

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

// Answers every request at once with a final result, like a service with nothing to do.
void echo_service(const std::filesystem::path& results_path,
                  const std::filesystem::path& requests_path) {
    int error = 0;
    auto results = platform::unix_stream::connect(results_path, error);
    auto requests = platform::unix_stream::connect(requests_path, error);
    if (!results || !requests) {
        return;
    }
    struct answerer : IFrameSink {
        platform::unix_stream* out = nullptr;
        void on_frame(S_RPC_MESSAGE& request) override {
            Json::Value root;
            std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
            reader->parse(request.body.data(), request.body.data() + request.body.size(), &root,
                          nullptr);
            const auto frame = encode_frame(build_result(kFinalResult, root["iTaskID"].asInt(),
                                                         root["iFuncID"].asInt(), 0, ""));
            int e = 0;
            out->write_all(frame.data(), frame.size(), e);
        }
        void on_drop(frame_drop, std::int32_t) override {}
    } sink;
    sink.out = results.get();
    CFrameDecoder decoder;
    std::string buffer(65536, '\0');
    for (;;) {
        const long n = requests->read_some(buffer.data(), buffer.size(), error);
        if (n <= 0) {
            return;
        }
        decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), sink);
    }
}

void BM_ServiceRoundTrip(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "kalpora-bench-XXXXXX").native();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    s_service_config config;
    config.result_pipe = folder + "/SR";
    config.request_pipe = folder + "/SW";
    config.ready_event = "/kalpora-bench-" + std::to_string(::getpid());
    config.service_path = folder + "/none.exe"; // the stand-in runs in this process
    config.ready_timeout = 0ms;
    std::vector<double> latencies;
    std::thread stand_in;
    {
        CAsposeService service(config);
        std::mutex mutex;
        std::condition_variable answered;
        int last_answer = 0;
        int owner = 0;
        service.register_listener(&owner, [&](S_RPC_RESULT& result) {
            const std::lock_guard lock(mutex);
            last_answer = result.iTaskID;
            answered.notify_one();
        });
        service.init();
        stand_in = std::thread(echo_service, config.result_pipe, config.request_pipe);
        // Round trip until one comes back: the first requests may go out before the request
        // socket has accepted the stand-in.
        const auto round_trip = [&](std::chrono::milliseconds wait) {
            const int task = service.pdf_to_other(FORMAT_TXT, "a.pdf", "a.txt", {}, {}, 0, &owner);
            std::unique_lock lock(mutex);
            return answered.wait_for(lock, wait, [&] { return last_answer == task; });
        };
        int tries = 0;
        while (!round_trip(100ms)) {
            if (++tries == 50) {
                state.SkipWithError("the stand-in never answered");
                break;
            }
        }
        for (auto _ : state) {
            if (tries == 50) {
                break;
            }
            const auto begin = std::chrono::steady_clock::now();
            round_trip(10s);
            latencies.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                    .count());
        }
    }
    // The controller has closed the sockets, which ends the stand-in.
    stand_in.join();
    platform::named_semaphore::remove(config.ready_event);
    std::filesystem::remove_all(folder);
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
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
