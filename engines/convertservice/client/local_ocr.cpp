#include "convertservice/client/local_ocr.h"

#include <algorithm>
#include <cctype>
#include <poll.h>
#include <system_error>

#include "common/engine_args.h"
#include "platform/child_process.h"
#include "platform/encoding.h"

namespace convertservice {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Waits for the child's end at most `timeout`; false when it is still running then.
bool ended_within(const platform::child_process& child, std::chrono::milliseconds timeout) {
    if (child.exit_fd() < 0)
        return true; // no descriptor to wait on: wait() alone, without a limit
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{child.exit_fd(), POLLIN, 0};
        const int ready =
            ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // cannot wait with a limit: wait() without one
    }
}

} // namespace

bool is_page_image(const fs::path& file) {
    const auto ext = lower(file.extension().string());
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

std::vector<fs::path> page_images_in(const fs::path& folder) {
    std::vector<std::pair<int, fs::path>> numbered;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto number = engine::parse_int(entry.path().stem().string());
        if (number && entry.path().extension() == ".jpg")
            numbered.emplace_back(*number, entry.path());
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<fs::path> pages;
    for (auto& [number, path] : numbered)
        pages.push_back(std::move(path));
    return pages;
}

OcrRun run_ocrdoc(const fs::path& program, const std::string& kind, const fs::path& output,
                  bool one_sheet, const std::vector<fs::path>& pages,
                  std::chrono::milliseconds timeout) {
    OcrRun run;
    std::vector<std::string> arguments{kind, platform::gbk_path(output), one_sheet ? "1" : "0"};
    for (const auto& page : pages)
        arguments.push_back(platform::gbk_path(page));
    try {
        const auto child = platform::child_process::start(platform::gbk_path(program), arguments);
        if (!ended_within(*child, timeout)) {
            child->terminate();
            run.timed_out = true;
        }
        const auto exit = child->wait();
        run.crashed = exit.signalled && !run.timed_out;
        run.exit_code = exit.signalled ? -1 : exit.code;
    } catch (const std::system_error& e) {
        run.started = false;
        run.error = e.code().message();
    } catch (const std::exception& e) {
        run.started = false;
        run.error = e.what();
    }
    return run;
}

std::string ocr_failure_words(const OcrRun& run) {
    if (!run.started)
        return "the recognition helper ocrdoc.exe cannot be started (" + run.error + ")";
    if (run.timed_out)
        return "the recognition took too long and was stopped";
    if (run.crashed)
        return "the recognition stopped unexpectedly on this document";
    switch (run.exit_code) {
    case 0:
        return {};
    case 2:
        return "a page image cannot be read, or is too large";
    case 3:
        return "text recognition is not installed here (Tesseract and its language data)";
    case 4:
        return "the text recognition failed on a page";
    case 5:
        return "the result cannot be written";
    default:
        return "the recognition failed (ocrdoc.exe ended with code " +
               std::to_string(run.exit_code) + ")";
    }
}

} // namespace convertservice
