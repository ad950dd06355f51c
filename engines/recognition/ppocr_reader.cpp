#include "recognition/ppocr_reader.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "recognition/page_image.h"
#include "recognition/reading_order.h"
#include "recognition/recogniser_lookup.h"
#include "recognition/recogniser_protocol.h"

namespace recognition {
namespace {

namespace fs = std::filesystem;

// The detection model finds the lines of 7 to 11 point text at 100 dpi as well as at 150 or 300
// (bench/ocr), for a ninth of the work at 300; lines are read from the page at full size. A probe
// only needs to find a few lines.
constexpr double kDetectionDpi = 100;
constexpr double kProbeDpi = 75;
// Detection's memory grows with the pixels it is given (a recogniser holds about 400 MB after an
// A4 page at 100 dpi, 900 MB at 150): a photograph that claims 72 dpi is searched at this longest
// side at most.
constexpr double kLongestDetectionSide = 2048;
constexpr int kProbeLines = 6;
constexpr std::chrono::seconds kStartTimeout{60};

double scale_for(const GrayImage& page, double dpi) {
    const double longest = std::max(page.width, page.height);
    return std::min({1.0, page.dpi > 0 ? dpi / page.dpi : 1.0, kLongestDetectionSide / longest});
}

std::optional<fs::path> make_private_folder() {
    std::error_code error;
    auto pattern = (fs::temp_directory_path(error) / "kalpora-ocr-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return fs::path(pattern);
}

// ONNX Runtime touches hundreds of megabytes afresh on a page's first run; on transparent huge
// pages that costs a thirtieth of the page faults and half the time of the first page.
std::string recogniser_tunables() {
    std::string value = "glibc.malloc.hugetlb=1";
    if (const char* own = std::getenv("GLIBC_TUNABLES"); own && *own)
        value = std::string(own) + ":" + value;
    return "GLIBC_TUNABLES=" + value;
}

ReadFailure failed(std::string message) {
    return ReadFailure{FailureKind::engine_failed, std::move(message)};
}

} // namespace

PpocrReader::PpocrReader(const ReaderOptions& options) : options_(options) {}

PpocrReader::~PpocrReader() {
    process_.reset();
    std::error_code error;
    if (!folder_.empty())
        fs::remove_all(folder_, error);
}

std::optional<ReadFailure> PpocrReader::ensure_started() {
    if (missing_)
        return missing_;
    if (process_ && process_->alive())
        return std::nullopt;
    process_.reset();
    std::string why;
    const auto install = find_recogniser(options_.program_folder, why);
    if (!install) {
        missing_ = ReadFailure{FailureKind::engine_missing, why};
        return missing_;
    }
    const auto threads = std::to_string(std::max(1, options_.threads));
    auto process = RecogniserProcess::start(
        install->node, {install->program.string(), install->modules.string(), threads},
        {recogniser_tunables()}, why);
    if (!process)
        return failed(why);
    const auto ready = process->ask("", kStartTimeout, why);
    if (!ready)
        return failed(why);
    if (!read_ready(*ready, why))
        return failed(why);
    process_.emplace(std::move(*process));
    return std::nullopt;
}

std::optional<ReadFailure> PpocrReader::begin_page(const GrayImage& page) {
    if (folder_.empty()) {
        auto folder = make_private_folder();
        if (!folder)
            return failed("cannot make a temporary folder for the recogniser");
        folder_ = *folder;
    }
    std::error_code error;
    if (!page_file_.empty())
        fs::remove(page_file_, error);
    // A new name for every page: the recogniser keeps the last page it read by its name.
    page_file_ = folder_ / ("page-" + std::to_string(++pages_) + ".pgm");
    if (!write_pgm(page, page_file_))
        return failed("cannot write the page for the recogniser");
    page_scale_ = scale_for(page, kDetectionDpi);
    probe_scale_ = scale_for(page, kProbeDpi);
    return std::nullopt;
}

std::variant<std::string, ReadFailure> PpocrReader::ask(const std::string& request) {
    if (auto failure = ensure_started())
        return *failure;
    std::string why;
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(options_.page_timeout);
    auto reply = process_->ask(request, timeout, why);
    if (!reply)
        return failed(why);
    return std::move(*reply);
}

std::variant<std::string, ReadFailure> PpocrReader::probe() {
    auto reply = ask(probe_request(page_file_, probe_scale_, kProbeLines));
    if (auto* failure = std::get_if<ReadFailure>(&reply))
        return *failure;
    std::string why;
    if (auto text = read_probe_reply(std::get<std::string>(reply), why))
        return std::move(*text);
    return failed(why);
}

ReadResult PpocrReader::read(const GrayImage& page) {
    auto reply = ask(page_request(page_file_, page_scale_));
    if (auto* failure = std::get_if<ReadFailure>(&reply))
        return *failure;
    auto result = read_page_reply(std::get<std::string>(reply));
    if (result)
        put_in_reading_order(result.value().lines, find_rules(page));
    return result;
}

} // namespace recognition
